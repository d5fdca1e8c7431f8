/*
 * Holds the process-wide geocoding service behind a mutex, and implements a scripted service that
 * stores requests until they are released or cancelled. Both release forms build a GeocodingResult
 * and meet in one private overload, which removes the request before calling its answer.
 */
#include "geo/GeocodingService.h"

#include "geo/LocationError.h"

#include <algorithm>

namespace geo {

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<GeocodingService> service;
};

// Allocated on first use and not freed, so it stays usable while other static objects are
// destroyed at exit.
Shared& shared() {
    static auto* instance = new Shared();
    return *instance;
}

} // namespace

void GeocodingService::cancel(std::uint64_t identifier) {
    (void)identifier;
}

std::shared_ptr<GeocodingService> GeocodingService::shared() {
    // The geo:: prefix is needed: inside the class, plain shared() would name this very method.
    std::lock_guard lock(geo::shared().mutex);
    return geo::shared().service;
}

// Requests already started keep their own pointer to the former service.
void GeocodingService::setShared(std::shared_ptr<GeocodingService> service) {
    std::lock_guard lock(geo::shared().mutex);
    geo::shared().service = std::move(service);
}

void ScriptedGeocodingService::geocode(const GeocodingRequest& request, Answer answer) {
    std::lock_guard lock(mutex_);
    pending_.push_back({request, std::move(answer)});
}

void ScriptedGeocodingService::cancel(std::uint64_t identifier) {
    std::lock_guard lock(mutex_);
    // The stored answer is dropped uncalled, and a later release of this identifier returns false.
    std::erase_if(pending_, [&](const Pending& pending) { return pending.request.identifier == identifier; });
}

std::vector<GeocodingRequest> ScriptedGeocodingService::pendingRequests() const {
    std::lock_guard lock(mutex_);
    std::vector<GeocodingRequest> requests;
    for (const auto& pending : pending_) {
        requests.push_back(pending.request);
    }
    return requests;
}

bool ScriptedGeocodingService::release(std::uint64_t identifier, std::vector<fnd::Placemark> placemarks) {
    return release(identifier, GeocodingResult(std::move(placemarks)));
}

bool ScriptedGeocodingService::release(std::uint64_t identifier, long locationErrorCode) {
    return release(identifier, GeocodingResult(std::unexpected(LocationError::make(locationErrorCode))));
}

bool ScriptedGeocodingService::release(std::uint64_t identifier, GeocodingResult result) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        auto it =
            std::ranges::find(pending_, identifier, [](const Pending& pending) { return pending.request.identifier; });
        if (it == pending_.end()) {
            return false;
        }
        // Moved out so that it can run after unlocking; an answer that calls back into this
        // service would otherwise deadlock.
        answer = std::move(it->answer);
        pending_.erase(it);
    }
    answer(std::move(result));
    return true;
}

} // namespace geo
