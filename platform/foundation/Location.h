#pragma once

#include "foundation/Boxed.h"
#include "foundation/Date.h"

#include <string>

namespace fnd {

// A place on the earth in degrees.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// A circle around a centre, in metres, with the identifier it was made with.
struct CircularRegion {
    Coordinate center{};
    double radius = 0;
    std::string identifier{};
    bool operator==(const CircularRegion&) const = default;
};

// A fix of the device's position: where, how high (metres above sea level), how sure (metres; a negative
// accuracy means the value is unknown) and when.
struct Location {
    Coordinate coordinate{};
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = -1;
    Date timestamp{};
    bool operator==(const Location&) const = default;
};

// Key-value coding reads "latitude" and "longitude".
template <> struct ValueTraits<Coordinate> {
    static constexpr std::string_view className = "Coordinate";
    static std::size_t hash(const Coordinate& value);
    // "latitude,longitude" in the shortest texts that read back.
    static std::string description(const Coordinate& value);
    static void encode(const Coordinate& value, KeyedArchiver& coder);
    static std::optional<Coordinate> decode(KeyedUnarchiver& coder);
    static void properties(ClassBuilder<Boxed<Coordinate>>& builder);
};

template <> struct ValueTraits<CircularRegion> {
    static constexpr std::string_view className = "CircularRegion";
    static std::size_t hash(const CircularRegion& value);
    static std::string description(const CircularRegion& value);
    static void encode(const CircularRegion& value, KeyedArchiver& coder);
    static std::optional<CircularRegion> decode(KeyedUnarchiver& coder);
};

// Archived and read by key-value coding under the field names, the coordinate as "latitude" and "longitude".
template <> struct ValueTraits<Location> {
    static constexpr std::string_view className = "Location";
    static std::size_t hash(const Location& value);
    // "<latitude,longitude> +/- 5m (alt 30 +/- 10m) @ 2001-01-01 00:00:00 +0000"
    static std::string description(const Location& value);
    static void encode(const Location& value, KeyedArchiver& coder);
    static std::optional<Location> decode(KeyedUnarchiver& coder);
    static void properties(ClassBuilder<Boxed<Location>>& builder);
};

} // namespace fnd
