#pragma once

#include "Configuration/LocationUploadServiceConfiguration.h"
#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Session/Session.h"
#include "Shell/EventService.h"
#include "foundation/Location.h"
#include "reactive/Cancellable.h"

#include <memory>
#include <optional>

namespace brivant {

// Sends the device's location to the configured server each time it changes significantly: the first location of
// every list, with the signed-in user's session token when there is one. Outcomes are printed, nothing is retried.
// Main thread only.
class LocationUploadService : public std::enable_shared_from_this<LocationUploadService> {
public:
    // Has no effect of its own: listening starts with startListening().
    LocationUploadService(LocationUploadServiceConfiguration config, std::shared_ptr<Session> session,
                          std::shared_ptr<AsyncTaskService> networkService,
                          std::shared_ptr<CredentialStoreProtocol> credentialStore,
                          std::shared_ptr<EventService> eventService);
    virtual ~LocationUploadService() = default;

    const LocationUploadServiceConfiguration& config() const { return config_; }
    // Releasing it ends the listening.
    const std::optional<rx::AnyCancellable>& locationUpdatesCancellable() const { return locationUpdatesCancellable_; }
    void setLocationUpdatesCancellable(std::optional<rx::AnyCancellable> cancellable) {
        locationUpdatesCancellable_ = std::move(cancellable);
    }

    // Subscribes to the significant location changes, which switches monitoring on. Called once the app
    // configuration has loaded.
    virtual void startListening();
    virtual void uploadLocation(const fnd::Location& location);

private:
    LocationUploadServiceConfiguration config_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<AsyncTaskService> networkService_;
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    std::shared_ptr<EventService> eventService_;
    std::optional<rx::AnyCancellable> locationUpdatesCancellable_;
};

} // namespace brivant
