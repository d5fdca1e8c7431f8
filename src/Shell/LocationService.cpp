/*
 * Feeds the lists and errors that a location manager reports to its delegate into one subject,
 * whose shared publisher goes out to subscribers. The stored flag decides whether monitoring runs:
 * the setter writes it, and applySwitch() reads it back to start or stop the manager. A failure
 * from the manager, or a device that cannot monitor, completes the subject.
 */
#include "Shell/LocationService.h"

#include "Configuration/Localizations.h"

namespace brivant {

std::string LocationServiceError::errorDescription() const {
    return localizations::locationService::significantLocationChangeMonitoringUnavailableError();
}

fnd::Error LocationServiceError::toError() const {
    return fnd::errorFromEnumeration("LocationServiceError", static_cast<long>(kind), errorDescription());
}

std::shared_ptr<LocationService> LocationService::create(std::shared_ptr<fnd::UserDefaults> userDefaults) {
    // Plain new is used because std::make_shared cannot reach the protected constructor.
    std::shared_ptr<LocationService> service(new LocationService(std::move(userDefaults)));
    // The delegate is a shared pointer to the service, which does not exist until construction is
    // over, so the constructor cannot do this. It comes before applySwitch() so that the manager
    // has its delegate when monitoring starts.
    service->locationManager_->setDelegate(service);
    service->applySwitch();
    return service;
}

// The header declares the subject before the shared publisher, and members initialize in that
// order, so share() is called on a finished subject.
LocationService::LocationService(std::shared_ptr<fnd::UserDefaults> userDefaults)
    : locationManager_(geo::LocationManager::create()),
      sharedRecentLocationsPublisher_(recentLocationsSubject_.share()), userDefaults_(std::move(userDefaults)) {}

bool LocationService::isSignificantLocationChangesEnabled() const {
    return storedFlag(isSignificantLocationChangesEnabledKey, *userDefaults_).value_or(false);
}

void LocationService::setIsSignificantLocationChangesEnabled(bool enabled) {
    if (!geo::LocationManager::significantLocationChangeMonitoringAvailable()) {
        userDefaults_->set(isSignificantLocationChangesEnabledKey, fnd::Json(false));
        recentLocationsSubject_.sendCompletion(rx::Completion<fnd::Error>::failed(
            LocationServiceError::significantLocationChangeMonitoringUnavailable().toError()));
        return;
    }
    userDefaults_->set(isSignificantLocationChangesEnabledKey, fnd::Json(enabled));
    // Must follow the store, since applySwitch() takes no argument and acts on the stored value.
    applySwitch();
}

void LocationService::applySwitch() {
    if (isSignificantLocationChangesEnabled()) {
        locationManager_->startMonitoringSignificantLocationChanges();
    } else {
        locationManager_->stopMonitoringSignificantLocationChanges();
    }
}

LocationService::LocationsPublisher LocationService::significantLocationChangesPublisher() {
    setIsSignificantLocationChangesEnabled(true);
    return sharedRecentLocationsPublisher_;
}

void LocationService::locationManagerDidUpdateLocations(geo::LocationManager&, const Locations& locations) {
    recentLocationsSubject_.send(locations);
}

void LocationService::locationManagerDidFailWithError(geo::LocationManager&, const fnd::Error& error) {
    recentLocationsSubject_.sendCompletion(rx::Completion<fnd::Error>::failed(error));
}

std::optional<bool> storedFlag(const std::string& key, const fnd::UserDefaults& userDefaults) {
    return userDefaults.boolForKey(key);
}

} // namespace brivant
