#pragma once

#include "foundation/Error.h"

#include <string_view>

namespace geo {

// Errors of the location manager and the geocoder, in the platform's location error domain.
namespace LocationError {
inline constexpr std::string_view domain = "kCLErrorDomain";
enum Code : long {
    locationUnknown = 0,
    denied = 1,
    network = 2,
    headingFailure = 3,
    regionMonitoringDenied = 4,
    regionMonitoringFailure = 5,
    regionMonitoringSetupDelayed = 6,
    regionMonitoringResponseDelayed = 7,
    geocodeFoundNoResult = 8,
    geocodeCanceled = 9,
    geocodeFoundPartialResult = 10,
    deferredFailed = 11,
};
fnd::Error make(long code);
} // namespace LocationError

} // namespace geo
