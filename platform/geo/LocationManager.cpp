/*
 * Keeps a delegate and a monitoring flag for each manager, and takes authorization and
 * availability from the process-wide LocationScript. Delegate calls made here go through post(),
 * which queues them and looks up manager, flag and delegate when the work runs. The mutex guards
 * the flag and the delegate and is not held while the delegate is called.
 */
#include "geo/LocationManager.h"

#include "geo/LocationError.h"
#include "geo/LocationScript.h"

namespace geo {

bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::authorizedAlways || status == AuthorizationStatus::authorizedWhenInUse;
}

void LocationManagerDelegate::locationManagerDidUpdateLocations(LocationManager& manager,
                                                                const std::vector<fnd::Location>& locations) {
    (void)manager;
    (void)locations;
}

void LocationManagerDelegate::locationManagerDidFailWithError(LocationManager& manager, const fnd::Error& error) {
    (void)manager;
    (void)error;
}

void LocationManagerDelegate::locationManagerDidChangeAuthorization(LocationManager& manager,
                                                                    AuthorizationStatus status) {
    (void)manager;
    (void)status;
}

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, which rules out std::make_shared. The shared_ptr must exist
    // before anything is posted, since post() relies on weak_from_this().
    std::shared_ptr<LocationManager> manager(
        new LocationManager(dispatch::Queue::current().value_or(dispatch::Queue::main())));
    LocationScript::attach(manager);
    return manager;
}

std::shared_ptr<LocationManagerDelegate> LocationManager::delegate() const {
    std::lock_guard lock(mutex_);
    // Null once the delegate has been destroyed, as the manager does not own it.
    return delegate_.lock();
}

void LocationManager::setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return LocationScript::authorizationStatus();
}

void LocationManager::requestWhenInUseAuthorization() {
    // Once a status is set, denied included, asking again changes nothing.
    if (authorizationStatus() == AuthorizationStatus::notDetermined) {
        LocationScript::setAuthorizationStatus(LocationScript::authorizationRequestAnswer());
    }
}

bool LocationManager::significantLocationChangeMonitoringAvailable() {
    return LocationScript::significantLocationChangeMonitoringAvailable();
}

void LocationManager::startMonitoringSignificantLocationChanges() {
    {
        std::lock_guard lock(mutex_);
        // Raised even when access is denied: the error below is posted for monitors only and would
        // be dropped if the flag were still down. The lock ends here because post()'s work takes
        // it again.
        monitoring_ = true;
    }
    auto status = authorizationStatus();
    // An undetermined status reports no error; monitoring simply stays on.
    if (status == AuthorizationStatus::denied || status == AuthorizationStatus::restricted) {
        post(
            [](LocationManagerDelegate& delegate, LocationManager& manager) {
                delegate.locationManagerDidFailWithError(manager, LocationError::make(LocationError::denied));
            },
            true);
    }
}

void LocationManager::stopMonitoringSignificantLocationChanges() {
    std::lock_guard lock(mutex_);
    monitoring_ = false;
}

bool LocationManager::isMonitoringSignificantLocationChanges() const {
    std::lock_guard lock(mutex_);
    return monitoring_;
}

void LocationManager::post(Call call, bool monitorsOnly) {
    // The weak reference keeps queued work from prolonging the manager's life.
    queue_.async([weak = weak_from_this(), call = std::move(call), monitorsOnly] {
        auto manager = weak.lock();
        // Tested when the work runs, not when it is posted, so stopping in between drops a waiting
        // monitors-only call.
        if (!manager || (monitorsOnly && !manager->isMonitoringSignificantLocationChanges())) {
            return;
        }
        // The strong reference keeps the delegate alive through the call, even if it replaces
        // itself with setDelegate() meanwhile.
        if (auto delegate = manager->delegate()) {
            call(*delegate, *manager);
        }
    });
}

} // namespace geo
