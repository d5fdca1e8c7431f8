#pragma once

#include "foundation/Location.h"
#include "foundation/MapPoint.h"

namespace geo {

// How much of the map a region shows, in degrees.
struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

// A part of the map around a centre.
struct CoordinateRegion {
    fnd::Coordinate center{};
    CoordinateSpan span{};
    bool operator==(const CoordinateRegion&) const = default;

    // The region spanning the distances (metres) north–south and east–west of its centre on the earth's sphere;
    // spans beyond the whole world are cut to it.
    static CoordinateRegion withDistance(const fnd::Coordinate& center, double latitudinalMeters,
                                         double longitudinalMeters);
    // All of the flat map.
    static CoordinateRegion world();

    // A centre on the earth and spans that are finite, not negative and within the whole world.
    bool isValid() const;
};

// The flat map's vertical measure of a latitude (the Mercator ordinate in radians: 0 at the equator, pi at the map's
// top edge, where latitudes beyond it stay), and back.
double mercatorOrdinate(double latitude);
double latitudeForMercatorOrdinate(double ordinate);

} // namespace geo
