#pragma once

#include "foundation/Error.h"
#include "foundation/JsonFwd.h"

#include <expected>
#include <string>

namespace brivant {

// One field a network list can be sorted by, with the orders it offers.
struct SortFieldItem {
    std::string listItemId;
    // Shown in the sort sheet and handed to its handlers.
    std::string name;
    bool ascending = false;
    bool descending = false;

    // From a "sortFieldItems" object: "listItemId" and "name" strings, "ascending" and "descending" Booleans, all
    // required (invalidStepData "Mandatory sortFieldItem property not found." otherwise).
    static std::expected<SortFieldItem, fnd::Error> fromDictionary(const fnd::Json& dictionary);

    bool operator==(const SortFieldItem&) const = default;
};

// The chosen sort of a network list: a field name and its order.
class SortField {
public:
    enum class Order { ascending, descending };

    static SortField ascending(std::string name) { return SortField(Order::ascending, std::move(name)); }
    static SortField descending(std::string name) { return SortField(Order::descending, std::move(name)); }

    Order order() const { return order_; }
    const std::string& name() const { return name_; }

    bool operator==(const SortField&) const = default;

private:
    SortField(Order order, std::string name) : order_(order), name_(std::move(name)) {}

    Order order_;
    std::string name_;
};

} // namespace brivant
