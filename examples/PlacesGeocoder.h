#pragma once

#include "geo/GeocodingService.h"

namespace example {

// The phone's map service for a machine without one: a few places around the example harbour. A position is named
// by the nearest of them (within 25 km), an address finds the places whose name or street holds it.
class PlacesGeocoder final : public geo::GeocodingService {
public:
    void geocode(const geo::GeocodingRequest& request, Answer answer) override;
};

} // namespace example
