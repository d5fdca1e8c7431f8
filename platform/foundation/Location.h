#pragma once

#include "foundation/Boxed.h"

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

} // namespace fnd
