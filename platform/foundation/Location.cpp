#include "foundation/Location.h"

#include <fmt/format.h>

namespace fnd {

std::size_t ValueTraits<Coordinate>::hash(const Coordinate& value) {
    return detail::hashDouble(value.latitude) * 31 + detail::hashDouble(value.longitude);
}

std::string ValueTraits<Coordinate>::description(const Coordinate& value) {
    return fmt::format("{},{}", value.latitude, value.longitude);
}

void ValueTraits<Coordinate>::encode(const Coordinate& value, KeyedArchiver& coder) {
    coder.encodeDouble("latitude", value.latitude);
    coder.encodeDouble("longitude", value.longitude);
}

std::optional<Coordinate> ValueTraits<Coordinate>::decode(KeyedUnarchiver& coder) {
    return Coordinate{coder.decodeDouble("latitude"), coder.decodeDouble("longitude")};
}

void ValueTraits<Coordinate>::properties(ClassBuilder<Boxed<Coordinate>>& builder) {
    builder.readOnly("latitude", [](const Boxed<Coordinate>& boxed) { return boxed.value().latitude; })
        .readOnly("longitude", [](const Boxed<Coordinate>& boxed) { return boxed.value().longitude; });
}

std::size_t ValueTraits<CircularRegion>::hash(const CircularRegion& value) {
    return ValueTraits<Coordinate>::hash(value.center) ^ std::hash<std::string>()(value.identifier);
}

std::string ValueTraits<CircularRegion>::description(const CircularRegion& value) {
    return fmt::format("CircularRegion {} ({}) radius {}", value.identifier,
                       ValueTraits<Coordinate>::description(value.center), value.radius);
}

void ValueTraits<CircularRegion>::encode(const CircularRegion& value, KeyedArchiver& coder) {
    ValueTraits<Coordinate>::encode(value.center, coder);
    coder.encodeDouble("radius", value.radius);
    coder.encodeString("identifier", value.identifier);
}

std::optional<CircularRegion> ValueTraits<CircularRegion>::decode(KeyedUnarchiver& coder) {
    return CircularRegion{*ValueTraits<Coordinate>::decode(coder), coder.decodeDouble("radius"),
                          coder.decodeString("identifier").value_or("")};
}

} // namespace fnd
