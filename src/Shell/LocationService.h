#pragma once

#include "foundation/Error.h"
#include "foundation/Location.h"
#include "foundation/UserDefaults.h"
#include "geo/LocationManager.h"
#include "reactive/CurrentValueSubject.h"
#include "reactive/Publisher.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The device cannot monitor significant location changes.
struct LocationServiceError {
    enum class Kind { significantLocationChangeMonitoringUnavailable };
    Kind kind = Kind::significantLocationChangeMonitoringUnavailable;

    static LocationServiceError significantLocationChangeMonitoringUnavailable() { return {}; }

    // "locationService.significantLocationChangeMonitoringUnavailableError".
    std::string errorDescription() const;
    fnd::Error toError() const;

    bool operator==(const LocationServiceError&) const = default;
};

// Turns the significant location changes of one location manager into a stream of location lists that every
// subscriber shares. Whether monitoring runs is a switch kept in user defaults, so it resumes with the next
// instance. Main thread only; the lists arrive there.
class LocationService : public geo::LocationManagerDelegate, public std::enable_shared_from_this<LocationService> {
public:
    using Locations = std::vector<fnd::Location>;
    using LocationsPublisher = rx::AnyPublisher<Locations, fnd::Error>;

    static constexpr const char* isSignificantLocationChangesEnabledKey =
        "locationService.isSignificantLocationChangesEnabled";

    // Starts or stops monitoring as the stored switch says.
    static std::shared_ptr<LocationService> create(std::shared_ptr<fnd::UserDefaults> userDefaults);
    virtual ~LocationService() = default;

    // The stored switch; anything but a stored truth value reads false.
    virtual bool isSignificantLocationChangesEnabled() const;
    // Stores the switch and starts or stops monitoring; where the device cannot monitor, stores false and ends
    // the stream with the unavailable error.
    virtual void setIsSignificantLocationChangesEnabled(bool enabled);
    // Switches monitoring on and answers the shared stream: no replay for late subscribers, and once ended it
    // stays ended for this instance.
    virtual LocationsPublisher significantLocationChangesPublisher();

    const std::shared_ptr<geo::LocationManager>& locationManager() const { return locationManager_; }

    void locationManagerDidUpdateLocations(geo::LocationManager& manager, const Locations& locations) override;
    void locationManagerDidFailWithError(geo::LocationManager& manager, const fnd::Error& error) override;

protected:
    explicit LocationService(std::shared_ptr<fnd::UserDefaults> userDefaults);

private:
    void applySwitch();

    std::shared_ptr<geo::LocationManager> locationManager_;
    rx::CurrentValueSubject<Locations, fnd::Error> recentLocationsSubject_{Locations{}};
    LocationsPublisher sharedRecentLocationsPublisher_;
    std::shared_ptr<fnd::UserDefaults> userDefaults_;
};

// The truth value stored under the key; absent when nothing or something else is stored there.
std::optional<bool> storedFlag(const std::string& key, const fnd::UserDefaults& userDefaults);

} // namespace brivant
