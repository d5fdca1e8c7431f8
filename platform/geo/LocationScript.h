#pragma once

#include "foundation/Error.h"
#include "foundation/Location.h"
#include "geo/LocationManager.h"

#include <memory>
#include <optional>
#include <vector>

namespace geo {

class MapView;

// What the device knows of its position and what the user allows, for the whole process: tests and hosts set it.
// Until set, the app is authorised when in use (and a request for authorisation is answered so), significant-change
// monitoring is available and no position is known. Callable from any thread.
class LocationScript {
public:
    LocationScript() = delete;

    // Every manager hears of a change; monitoring managers then fail with LocationError::denied when the app is
    // denied or restricted, and maps showing the user hear the same.
    static void setAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to a request while the status is not determined.
    static void setAuthorizationRequestAnswer(AuthorizationStatus status);
    static void setSignificantLocationChangeMonitoringAvailable(bool available);

    // While the app is authorised: the fixes (ordered oldest first) reach every monitoring manager, and the newest
    // reaches every map showing the user's location. The newest is remembered as the device's position either way.
    static void deliverLocations(std::vector<fnd::Location> locations);
    // While the app is authorised: monitoring managers fail with the error, and maps showing the user fail to
    // locate them.
    static void deliverFailure(const fnd::Error& error);

    // The newest fix delivered, if any.
    static std::optional<fnd::Location> currentLocation();

    // Back to the defaults; managers and maps stay attached.
    static void reset();

private:
    friend class LocationManager;
    friend class MapView;

    static AuthorizationStatus authorizationStatus();
    static AuthorizationStatus authorizationRequestAnswer();
    static bool significantLocationChangeMonitoringAvailable();
    static void attach(const std::shared_ptr<LocationManager>& manager);
    // A map showing the user's location; it gets the known position at once while the app is authorised.
    static void attach(const std::shared_ptr<MapView>& map);
    static void detach(const MapView& map);
};

} // namespace geo
