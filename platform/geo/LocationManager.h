#pragma once

#include "dispatch/Queue.h"
#include "foundation/Error.h"
#include "foundation/Location.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace geo {

class LocationManager;

// Whether the app may learn where the device is.
enum class AuthorizationStatus { notDetermined, restricted, denied, authorizedAlways, authorizedWhenInUse };

bool isAuthorized(AuthorizationStatus status);

// Told on the queue that made the manager. Every call is optional.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // New fixes, oldest first.
    virtual void locationManagerDidUpdateLocations(LocationManager& manager,
                                                   const std::vector<fnd::Location>& locations);
    virtual void locationManagerDidFailWithError(LocationManager& manager, const fnd::Error& error);
    virtual void locationManagerDidChangeAuthorization(LocationManager& manager, AuthorizationStatus status);
};

// The device's location manager, standing in: what the device knows and what the user allows come from the
// process-wide LocationScript. Monitoring is per manager; stopping one leaves the others on.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    // Made on the calling queue (the main queue outside any queue's work), which then hears the delegate calls.
    static std::shared_ptr<LocationManager> create();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    std::shared_ptr<LocationManagerDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate);

    // One status for the whole app, so the class and every instance answer the same.
    static AuthorizationStatus authorizationStatus();
    // Only while the status is not determined: the user's scripted answer becomes the status and every manager
    // hears of the change.
    void requestWhenInUseAuthorization();

    static bool significantLocationChangeMonitoringAvailable();
    // Starting while the app is denied (or restricted) fails with LocationError::denied.
    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isMonitoringSignificantLocationChanges() const;

private:
    friend class LocationScript;
    using Call = std::function<void(LocationManagerDelegate&, LocationManager&)>;

    explicit LocationManager(dispatch::Queue queue) : queue_(std::move(queue)) {}
    // Hands the call to the manager's queue; a call for monitors only is dropped when monitoring stopped meanwhile.
    void post(Call call, bool monitorsOnly);

    dispatch::Queue queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool monitoring_ = false;
};

} // namespace geo
