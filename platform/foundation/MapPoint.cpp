#include "foundation/MapPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fnd {

MapPoint mapPointForCoordinate(const Coordinate& coordinate) {
    // The latitude whose Mercator y is exactly the square's edge; the poles themselves would be infinitely far.
    static const double edgeLatitude = std::atan(std::sinh(std::numbers::pi)) * 180 / std::numbers::pi;
    const double latitude = std::clamp(coordinate.latitude, -edgeLatitude, edgeLatitude) * std::numbers::pi / 180;
    const double x = (coordinate.longitude + 180) / 360 * mapWorldSize;
    const double y =
        (0.5 - std::log(std::tan(std::numbers::pi / 4 + latitude / 2)) / (2 * std::numbers::pi)) * mapWorldSize;
    return {x, std::clamp(y, 0.0, mapWorldSize)};
}

Coordinate coordinateForMapPoint(const MapPoint& point) {
    const double longitude = point.x / mapWorldSize * 360 - 180;
    const double latitude = std::atan(std::sinh((0.5 - point.y / mapWorldSize) * 2 * std::numbers::pi));
    return {latitude * 180 / std::numbers::pi, longitude};
}

} // namespace fnd
