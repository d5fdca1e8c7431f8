#pragma once

#include "geo/GeocodingService.h"

#include <functional>
#include <memory>
#include <string>

namespace geo {

// Turns addresses into places and positions into named places through the process-wide GeocodingService.
// Completions run on the main queue, once each; a request keeps going (and its completion alive) when the geocoder
// that started it is released.
class Geocoder {
public:
    using Completion = std::function<void(const GeocodingResult& result)>;

    static std::shared_ptr<Geocoder> create();
    Geocoder();

    void geocodeAddressString(std::string address, Completion completion);
    void reverseGeocodeLocation(const fnd::Location& location, Completion completion);
    // Every request still waiting answers LocationError::geocodeCanceled.
    void cancelGeocode();
    // Until the last completion has run.
    bool isGeocoding() const;

private:
    struct State;
    void start(GeocodingRequest request, Completion completion);

    std::shared_ptr<State> state_;
};

} // namespace geo
