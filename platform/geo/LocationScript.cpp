/*
 * Keeps one process-wide record of the authorisation status and the last known position, and
 * passes changes on to the attached managers and maps. A notifying call updates or reads the
 * record under the mutex, copies out what it needs, releases the lock and then posts, so the lock
 * is not held while the posts are made. Managers are reached through their own post, maps through
 * onMap and the main queue, so a map may have died or stopped showing the user by the time its
 * work runs. The lists hold weak pointers, so being attached keeps nothing alive.
 */
#include "geo/LocationScript.h"

#include "dispatch/Queue.h"
#include "geo/LocationError.h"
#include "geo/MapView.h"

#include <algorithm>
#include <mutex>

namespace geo {

namespace {

struct Script {
    std::mutex mutex;
    AuthorizationStatus status = AuthorizationStatus::authorizedWhenInUse;
    AuthorizationStatus requestAnswer = AuthorizationStatus::authorizedWhenInUse;
    bool significantChangesAvailable = true;
    std::optional<fnd::Location> currentLocation;
    std::vector<std::weak_ptr<LocationManager>> managers;
    std::vector<std::weak_ptr<MapView>> maps;

    // The live managers and maps; forgets the dead ones. Called with the mutex held.
    std::vector<std::shared_ptr<LocationManager>> liveManagers() {
        // Each weak pointer is locked once and the result kept, so a manager counted as live
        // cannot die before the caller posts to it.
        std::vector<std::shared_ptr<LocationManager>> live;
        std::erase_if(managers, [&](const auto& weak) {
            if (auto manager = weak.lock()) {
                live.push_back(std::move(manager));
                return false;
            }
            return true;
        });
        return live;
    }
    // Gives out weak pointers, unlike liveManagers: a strong one held by a calling thread could
    // become the last, and the view would then be destroyed away from the main queue.
    std::vector<std::weak_ptr<MapView>> liveMaps() {
        std::erase_if(maps, [](const auto& weak) { return weak.expired(); });
        return maps;
    }
};

// The instance is never deleted, so a map destroyed while the process shuts down can still detach.
// Local statics are initialised thread-safely, so the first call may come from any thread.
Script& script() {
    static auto* instance = new Script();
    return *instance;
}

// Not the opposite of isAuthorized: callers test both, and a status that fits neither sends the
// maps nothing.
bool deniesAccess(AuthorizationStatus status) {
    return status == AuthorizationStatus::denied || status == AuthorizationStatus::restricted;
}

// Maps are touched on the main queue only.
void onMap(const std::weak_ptr<MapView>& weak, std::function<void(MapView&)> work) {
    // Waiting in the queue does not prolong the map's life; if it is gone when its turn comes, the
    // work is dropped. The strong pointer taken then lasts until the work returns, even if a
    // delegate lets go of the map meanwhile.
    dispatch::Queue::main().async([weak, work = std::move(work)] {
        if (auto map = weak.lock()) {
            work(*map);
        }
    });
}

} // namespace

void LocationScript::setAuthorizationStatus(AuthorizationStatus status) {
    auto& s = script();
    std::vector<std::shared_ptr<LocationManager>> managers;
    std::vector<std::weak_ptr<MapView>> maps;
    std::optional<fnd::Location> current;
    {
        std::lock_guard lock(s.mutex);
        // Setting the status already held notifies nobody. Setting authorizedWhenInUse on a fresh
        // script, for instance, returns here.
        if (s.status == status) {
            return;
        }
        s.status = status;
        managers = s.liveManagers();
        maps = s.liveMaps();
        current = s.currentLocation;
    }
    const auto denied = LocationError::make(LocationError::denied);
    for (const auto& manager : managers) {
        // The last argument separates the two posts: the change is for every manager (false), the
        // failure for monitoring ones (true). The change is posted first.
        manager->post([status](LocationManagerDelegate& delegate,
                               LocationManager& m) { delegate.locationManagerDidChangeAuthorization(m, status); },
                      false);
        if (deniesAccess(status)) {
            manager->post([denied](LocationManagerDelegate& delegate,
                                   LocationManager& m) { delegate.locationManagerDidFailWithError(m, denied); },
                          true);
        }
    }
    for (const auto& map : maps) {
        if (deniesAccess(status)) {
            onMap(map, [denied](MapView& m) { m.userLocationDidFail(denied); });
        } else if (isAuthorized(status) && current) {
            onMap(map, [fix = *current](MapView& m) { m.userLocationDidUpdate(fix); });
        }
    }
}

void LocationScript::setAuthorizationRequestAnswer(AuthorizationStatus status) {
    std::lock_guard lock(script().mutex);
    script().requestAnswer = status;
}

void LocationScript::setSignificantLocationChangeMonitoringAvailable(bool available) {
    std::lock_guard lock(script().mutex);
    script().significantChangesAvailable = available;
}

void LocationScript::deliverLocations(std::vector<fnd::Location> locations) {
    // Stable, so fixes with equal timestamps keep the order given. Times 30, 10, 30 become 10, 30,
    // 30, and back() is the 30 that was passed last.
    std::ranges::stable_sort(locations, {},
                             [](const fnd::Location& fix) { return fix.timestamp.timeIntervalSinceReferenceDate(); });
    auto& s = script();
    std::vector<std::shared_ptr<LocationManager>> managers;
    std::vector<std::weak_ptr<MapView>> maps;
    {
        std::lock_guard lock(s.mutex);
        // Stored ahead of the authorisation check, so a fix that arrives while access is refused
        // still reaches the maps when setAuthorizationStatus later grants it.
        if (!locations.empty()) {
            s.currentLocation = locations.back();
        }
        if (!isAuthorized(s.status)) {
            return;
        }
        managers = s.liveManagers();
        maps = s.liveMaps();
    }
    for (const auto& manager : managers) {
        manager->post([locations](LocationManagerDelegate& delegate,
                                  LocationManager& m) { delegate.locationManagerDidUpdateLocations(m, locations); },
                      true);
    }
    // back() on an empty vector is undefined, so an empty delivery skips the maps; it also left
    // the remembered position as it was.
    if (!locations.empty()) {
        for (const auto& map : maps) {
            onMap(map, [fix = locations.back()](MapView& m) { m.userLocationDidUpdate(fix); });
        }
    }
}

// A failure does not clear currentLocation, so a map attached afterwards still gets the last fix.
void LocationScript::deliverFailure(const fnd::Error& error) {
    auto& s = script();
    std::vector<std::shared_ptr<LocationManager>> managers;
    std::vector<std::weak_ptr<MapView>> maps;
    {
        std::lock_guard lock(s.mutex);
        if (!isAuthorized(s.status)) {
            return;
        }
        managers = s.liveManagers();
        maps = s.liveMaps();
    }
    for (const auto& manager : managers) {
        manager->post([error](LocationManagerDelegate& delegate,
                              LocationManager& m) { delegate.locationManagerDidFailWithError(m, error); },
                      true);
    }
    for (const auto& map : maps) {
        onMap(map, [error](MapView& m) { m.userLocationDidFail(error); });
    }
}

std::optional<fnd::Location> LocationScript::currentLocation() {
    std::lock_guard lock(script().mutex);
    return script().currentLocation;
}

// Posts nothing. A following setAuthorizationStatus(authorizedWhenInUse) finds no change and stays
// silent too.
void LocationScript::reset() {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    s.status = AuthorizationStatus::authorizedWhenInUse;
    s.requestAnswer = AuthorizationStatus::authorizedWhenInUse;
    s.significantChangesAvailable = true;
    s.currentLocation.reset();
}

AuthorizationStatus LocationScript::authorizationStatus() {
    std::lock_guard lock(script().mutex);
    return script().status;
}

AuthorizationStatus LocationScript::authorizationRequestAnswer() {
    std::lock_guard lock(script().mutex);
    return script().requestAnswer;
}

bool LocationScript::significantLocationChangeMonitoringAvailable() {
    std::lock_guard lock(script().mutex);
    return script().significantChangesAvailable;
}

void LocationScript::attach(const std::shared_ptr<LocationManager>& manager) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    // Called for its pruning; the returned list is dropped. Without it dead entries would pile up
    // between notifications.
    s.liveManagers();
    s.managers.push_back(manager);
}

void LocationScript::attach(const std::shared_ptr<MapView>& map) {
    auto& s = script();
    AuthorizationStatus status;
    std::optional<fnd::Location> current;
    {
        // The map is listed and the state read under one lock, so a concurrent status change
        // either finds the map in the list or is already in the values read here. Two separate
        // locks would leave a gap in which the map could miss it.
        std::lock_guard lock(s.mutex);
        s.liveMaps();
        s.maps.push_back(map);
        status = s.status;
        current = s.currentLocation;
    }
    if (deniesAccess(status)) {
        onMap(map, [](MapView& m) { m.userLocationDidFail(LocationError::make(LocationError::denied)); });
    } else if (isAuthorized(status) && current) {
        onMap(map, [fix = *current](MapView& m) { m.userLocationDidUpdate(fix); });
    }
}

void LocationScript::detach(const MapView& map) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    // When ~MapView calls this, the weak pointer to that map has already expired and lock() gives
    // null, so the first test removes it. The address comparison serves a living map that stops
    // showing the user.
    std::erase_if(s.maps, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live.get() == &map;
    });
}

} // namespace geo
