/*
 * Gives each request a number, records its completion in a mutex-guarded state and passes the
 * request to the shared service. Service answers, cancellations and the missing-service error go
 * through State::answer, which accepts the first one and delivers it on the main queue. The
 * service's callback holds the state rather than the geocoder, so a request can finish after its
 * geocoder is gone.
 */
#include "geo/Geocoder.h"

#include "dispatch/Queue.h"
#include "geo/LocationError.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace geo {

// Shared with the answers in flight, so that they outlive the geocoder.
struct Geocoder::State : std::enable_shared_from_this<State> {
    // An answered entry stays in the map until the main queue collects its completion, so
    // isGeocoding() still counts it.
    struct Pending {
        Completion completion;
        // Kept per request so that a cancel reaches the service that took it, even if setShared()
        // has since installed another.
        std::shared_ptr<GeocodingService> service;
        // Set by the first answer (the service's or a cancel); later ones are ignored.
        bool answered = false;
    };

    mutable std::mutex mutex;
    std::map<std::uint64_t, Pending> pending;

    // Takes the first answer of a request and hands it to the main queue.
    void answer(std::uint64_t identifier, GeocodingResult result) {
        {
            std::lock_guard lock(mutex);
            auto it = pending.find(identifier);
            if (it == pending.end() || it->second.answered) {
                return;
            }
            it->second.answered = true;
        }
        dispatch::Queue::main().async([self = shared_from_this(), identifier, result = std::move(result)] {
            Completion completion;
            {
                std::lock_guard lock(self->mutex);
                auto it = self->pending.find(identifier);
                // The iterator needs no check: one answer per request gets this far, and entries
                // are erased nowhere else. The completion is moved out and run after unlocking, so
                // it can call back into the geocoder without deadlock.
                completion = std::move(it->second.completion);
                self->pending.erase(it);
            }
            if (completion) {
                completion(result);
            }
        });
    }
};

std::shared_ptr<Geocoder> Geocoder::create() {
    return std::make_shared<Geocoder>();
}

Geocoder::Geocoder() : state_(std::make_shared<State>()) {}

void Geocoder::geocodeAddressString(std::string address, Completion completion) {
    start({0, std::move(address)}, std::move(completion));
}

void Geocoder::reverseGeocodeLocation(const fnd::Location& location, Completion completion) {
    start({0, location}, std::move(completion));
}

void Geocoder::start(GeocodingRequest request, Completion completion) {
    // Shared by all geocoders, because they use one service that tells requests apart by number
    // alone. It replaces the placeholder 0 set by the callers.
    static std::atomic<std::uint64_t> nextIdentifier = 1;
    request.identifier = nextIdentifier++;
    auto service = GeocodingService::shared();
    {
        std::lock_guard lock(state_->mutex);
        // Recorded before the service is called, since it may answer at once and answer() drops
        // unknown identifiers.
        state_->pending.emplace(request.identifier, State::Pending{std::move(completion), service});
    }
    if (!service) {
        state_->answer(request.identifier, std::unexpected(LocationError::make(LocationError::network)));
        return;
    }
    service->geocode(request, [state = state_, identifier = request.identifier](GeocodingResult result) {
        state->answer(identifier, std::move(result));
    });
}

void Geocoder::cancelGeocode() {
    // Collected under the lock but answered after it, because answer() takes the same
    // non-recursive mutex.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<GeocodingService>>> cancelled;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& [identifier, pending] : state_->pending) {
            if (!pending.answered) {
                cancelled.emplace_back(identifier, pending.service);
            }
        }
    }
    for (const auto& [identifier, service] : cancelled) {
        // Answering first makes the cancellation win over anything the service reports while
        // cancelling.
        state_->answer(identifier, std::unexpected(LocationError::make(LocationError::geocodeCanceled)));
        if (service) {
            service->cancel(identifier);
        }
    }
}

bool Geocoder::isGeocoding() const {
    std::lock_guard lock(state_->mutex);
    return !state_->pending.empty();
}

} // namespace geo
