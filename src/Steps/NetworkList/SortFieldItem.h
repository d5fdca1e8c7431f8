#pragma once

#include <string>

namespace brivant {

// One field a network list can be sorted by, with the orders it offers.
struct SortFieldItem {
    std::string listItemId;
    // Shown in the sort sheet and handed to its handlers.
    std::string name;
    bool ascending = false;
    bool descending = false;

    bool operator==(const SortFieldItem&) const = default;
};

} // namespace brivant
