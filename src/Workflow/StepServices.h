#pragma once

#include "Configuration/LocalizationService.h"
#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/ImageLoadingService.h"
#include "foundation/Error.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

class EventService;
class LocationUploadService;

// No service of the app accepts a task.
enum class ServicesError { noServiceCanPerformTask };

// The framework's "services.noServiceCanPerformTaskError" text.
std::string errorDescription(ServicesError error);
// Domain "BrivantCore.ServicesError", the case's position as code, the description as localised description.
fnd::Error toError(ServicesError error);

// The services every step builder is given; one per app configuration, shared by its workflows. Set once at
// creation and only read afterwards.
class StepServices : public TaskExecutor {
public:
    StepServices(std::shared_ptr<AsyncTaskService> networkService,
                 std::shared_ptr<CredentialStoreProtocol> credentialStore,
                 std::shared_ptr<ImageLoadingService> imageLoadingService, LocalizationService localizationService,
                 std::shared_ptr<EventService> eventService,
                 std::shared_ptr<LocationUploadService> locationUploadService,
                 std::vector<std::shared_ptr<AsyncTaskService>> asyncServices);

    // The upload queue, an intercepted network service or a plain one, as the configuration builder chose.
    const std::shared_ptr<AsyncTaskService>& networkService() const { return networkService_; }
    const std::shared_ptr<CredentialStoreProtocol>& credentialStore() const { return credentialStore_; }
    const std::shared_ptr<ImageLoadingService>& imageLoadingService() const { return imageLoadingService_; }
    // The definition's translations.
    const LocalizationService& localizationService() const { return localizationService_; }
    const std::shared_ptr<EventService>& eventService() const { return eventService_; }
    // Present when the definition configures location uploads.
    const std::shared_ptr<LocationUploadService>& locationUploadService() const { return locationUploadService_; }
    // Tried before the network service, in order.
    const std::vector<std::shared_ptr<AsyncTaskService>>& asyncServices() const { return asyncServices_; }

    // The first task service that accepts the task answers on the main queue; with none, the completion gets
    // noServiceCanPerformTask at once, before this returns.
    void performErased(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                       AnyTaskCompletion completion) override;

private:
    std::shared_ptr<AsyncTaskService> networkService_;
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    std::shared_ptr<ImageLoadingService> imageLoadingService_;
    LocalizationService localizationService_;
    std::shared_ptr<EventService> eventService_;
    std::shared_ptr<LocationUploadService> locationUploadService_;
    std::vector<std::shared_ptr<AsyncTaskService>> asyncServices_;
};

} // namespace brivant
