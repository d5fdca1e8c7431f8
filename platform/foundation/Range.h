#pragma once

#include <cstddef>
#include <limits>

namespace fnd {

// A span of text in UTF-16 code units, as the platform counts text.
struct Range {
    static constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();

    std::size_t location = notFound;
    std::size_t length = 0;

    constexpr std::size_t end() const { return location + length; }
    constexpr bool found() const { return location != notFound; }
    constexpr bool operator==(const Range&) const = default;
};

} // namespace fnd
