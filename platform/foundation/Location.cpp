/*
 * Gives coordinates, circular regions and locations their hashing, text form, archiving and, for
 * coordinates and locations, key-value properties. The region and location versions build on the
 * coordinate's functions, so its two numbers are written straight into the entry of the enclosing
 * value, not as an object of their own. Encode and decode must therefore agree on one flat set of
 * keys per type.
 */
#include "foundation/Location.h"

#include "foundation/ValueObjects.h"

#include <fmt/format.h>

namespace fnd {

// The factor makes order count, so latitude 1, longitude 2 and the swapped pair normally hash
// differently. Overflow just wraps, as the type is unsigned.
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

// Always returns a value; the region and location decoders dereference it unchecked and depend on
// that. A missing key reads as 0, and a failed read is recorded in the coder, not signalled by an
// empty optional.
std::optional<Coordinate> ValueTraits<Coordinate>::decode(KeyedUnarchiver& coder) {
    return Coordinate{coder.decodeDouble("latitude"), coder.decodeDouble("longitude")};
}

void ValueTraits<Coordinate>::properties(ClassBuilder<Boxed<Coordinate>>& builder) {
    builder.readOnly("latitude", [](const Boxed<Coordinate>& boxed) { return boxed.value().latitude; })
        .readOnly("longitude", [](const Boxed<Coordinate>& boxed) { return boxed.value().longitude; });
}

// The radius is left out: equal regions still hash alike, and two that differ only in radius share
// a hash until equality separates them.
std::size_t ValueTraits<CircularRegion>::hash(const CircularRegion& value) {
    return ValueTraits<Coordinate>::hash(value.center) ^ std::hash<std::string>()(value.identifier);
}

std::string ValueTraits<CircularRegion>::description(const CircularRegion& value) {
    return fmt::format("CircularRegion {} ({}) radius {}", value.identifier,
                       ValueTraits<Coordinate>::description(value.center), value.radius);
}

void ValueTraits<CircularRegion>::encode(const CircularRegion& value, KeyedArchiver& coder) {
    // Adds "latitude" and "longitude" beside the region's own keys, so a new field here must not
    // reuse either name.
    ValueTraits<Coordinate>::encode(value.center, coder);
    coder.encodeDouble("radius", value.radius);
    coder.encodeString("identifier", value.identifier);
}

std::optional<CircularRegion> ValueTraits<CircularRegion>::decode(KeyedUnarchiver& coder) {
    // A missing identifier becomes empty text, so it can't be told from one archived empty.
    return CircularRegion{*ValueTraits<Coordinate>::decode(coder), coder.decodeDouble("radius"),
                          coder.decodeString("identifier").value_or("")};
}

// Only place and time take part. Fixes that differ just in altitude or accuracy collide, which
// equality, comparing all fields, then resolves.
std::size_t ValueTraits<Location>::hash(const Location& value) {
    return ValueTraits<Coordinate>::hash(value.coordinate) * 31 +
           detail::hashDouble(value.timestamp.timeIntervalSinceReferenceDate());
}

std::string ValueTraits<Location>::description(const Location& value) {
    return fmt::format("<{}> +/- {}m (alt {} +/- {}m) @ {}", ValueTraits<Coordinate>::description(value.coordinate),
                       value.horizontalAccuracy, value.altitude, value.verticalAccuracy,
                       ValueTraits<Date>::description(value.timestamp));
}

void ValueTraits<Location>::encode(const Location& value, KeyedArchiver& coder) {
    ValueTraits<Coordinate>::encode(value.coordinate, coder);
    coder.encodeDouble("altitude", value.altitude);
    coder.encodeDouble("horizontalAccuracy", value.horizontalAccuracy);
    coder.encodeDouble("verticalAccuracy", value.verticalAccuracy);
    // Stored as a plain number of seconds from the reference date; decode must rebuild the date
    // from that same origin. A date one minute after it is written as 60.
    coder.encodeDouble("timestamp", value.timestamp.timeIntervalSinceReferenceDate());
}

std::optional<Location> ValueTraits<Location>::decode(KeyedUnarchiver& coder) {
    Location value;
    value.coordinate = *ValueTraits<Coordinate>::decode(coder);
    value.altitude = coder.decodeDouble("altitude");
    value.horizontalAccuracy = coder.decodeDouble("horizontalAccuracy");
    value.verticalAccuracy = coder.decodeDouble("verticalAccuracy");
    value.timestamp = Date(coder.decodeDouble("timestamp"));
    return value;
}

// Exposes the coordinate's parts directly under the location, matching the archive keys. The
// timestamp is the exception in form: here it is read as a Date, while the archive holds a number.
void ValueTraits<Location>::properties(ClassBuilder<Boxed<Location>>& builder) {
    builder.readOnly("latitude", [](const Boxed<Location>& boxed) { return boxed.value().coordinate.latitude; })
        .readOnly("longitude", [](const Boxed<Location>& boxed) { return boxed.value().coordinate.longitude; })
        .readOnly("altitude", [](const Boxed<Location>& boxed) { return boxed.value().altitude; })
        .readOnly("horizontalAccuracy", [](const Boxed<Location>& boxed) { return boxed.value().horizontalAccuracy; })
        .readOnly("verticalAccuracy", [](const Boxed<Location>& boxed) { return boxed.value().verticalAccuracy; })
        .readOnly("timestamp", [](const Boxed<Location>& boxed) { return boxed.value().timestamp; });
}

} // namespace fnd
