#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>

namespace brivant {

// The element at `index` when the index lies in the collection's range, otherwise nothing; never fails.
template <std::ranges::random_access_range Collection>
auto subscriptSafe(const Collection& collection, std::ptrdiff_t index)
    -> std::optional<std::ranges::range_value_t<Collection>> {
    if (index < 0 || index >= std::ranges::ssize(collection)) {
        return std::nullopt;
    }
    return std::ranges::begin(collection)[index];
}

} // namespace brivant
