/*
 * Converts distances in metres to degree spans, and latitudes to the flat map's vertical measure
 * and back. The world region and the ordinate's clamp share one cached edge latitude, taken from
 * the map point projection, so they agree on where the map ends.
 */
#include "geo/CoordinateRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo {

namespace {

// The equatorial radius of the earth, as the flat map's projection takes it.
constexpr double earthRadius = 6378137.0;
// About 111,319 m.
constexpr double metersPerDegree = earthRadius * std::numbers::pi / 180;

double edgeLatitude() {
    static const double latitude = fnd::coordinateForMapPoint({0, 0}).latitude;
    return latitude;
}

} // namespace

CoordinateRegion CoordinateRegion::withDistance(const fnd::Coordinate& center, double latitudinalMeters,
                                                double longitudinalMeters) {
    const double latitudeDelta = std::min(latitudinalMeters / metersPerDegree, 180.0);
    // Parallels shrink with the cosine of the latitude: at 60 degrees one degree of longitude is
    // about 55,660 m, so the same distance spans twice the degrees it does at the equator.
    const double parallel = metersPerDegree * std::cos(center.latitude * std::numbers::pi / 180);
    const double longitudeDelta = parallel > 0 ? std::min(longitudinalMeters / parallel, 360.0) : 360.0;
    return {center, {latitudeDelta, longitudeDelta}};
}

CoordinateRegion CoordinateRegion::world() {
    return {{0, 0}, {2 * edgeLatitude(), 360}};
}

bool CoordinateRegion::isValid() const {
    auto finite = [](double value) { return std::isfinite(value); };
    return finite(center.latitude) && finite(center.longitude) && finite(span.latitudeDelta) &&
           finite(span.longitudeDelta) && std::abs(center.latitude) <= 90 && std::abs(center.longitude) <= 180 &&
           span.latitudeDelta >= 0 && span.latitudeDelta <= 180 && span.longitudeDelta >= 0 &&
           span.longitudeDelta <= 360;
}

double mercatorOrdinate(double latitude) {
    // Without the clamp the ordinate would grow without bound towards the poles.
    const double clamped = std::clamp(latitude, -edgeLatitude(), edgeLatitude());
    return std::asinh(std::tan(clamped * std::numbers::pi / 180));
}

double latitudeForMercatorOrdinate(double ordinate) {
    return std::atan(std::sinh(ordinate)) * 180 / std::numbers::pi;
}

} // namespace geo
