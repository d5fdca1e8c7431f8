#pragma once

#include "foundation/Location.h"
#include "foundation/PostalAddress.h"

#include <optional>
#include <string>

namespace fnd {

// What a geocoder tells about a place: where it is, its name, the region it covers (only circular regions are
// kept) and its postal address. Any part may be unknown.
struct Placemark {
    std::optional<Coordinate> coordinate{};
    std::optional<std::string> name{};
    std::optional<CircularRegion> region{};
    std::optional<PostalAddress> postalAddress{};
    bool operator==(const Placemark&) const = default;
};

} // namespace fnd
