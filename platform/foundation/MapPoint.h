#pragma once

#include "foundation/Location.h"

namespace fnd {

// A point on the flat world map: spherical Mercator on a square of 2^28 points a side, x growing east from
// longitude -180 and y growing south from the top edge.
struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

inline constexpr double mapWorldSize = 268435456.0;

// Latitudes beyond the square's edges (about 85.05 degrees) land on the edge.
MapPoint mapPointForCoordinate(const Coordinate& coordinate);
// The inverse; points beyond the square's edges keep going (longitudes past 180, latitudes towards the poles).
Coordinate coordinateForMapPoint(const MapPoint& point);

} // namespace fnd
