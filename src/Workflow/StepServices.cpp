/*
 * Holds the services that step builders share and routes each task to a single taker.
 * performErased asks the async services in list order and then the network service. If none
 * accepts, the completion receives a ServicesError converted to a general error.
 */
#include "Workflow/StepServices.h"

#include "Configuration/Localizations.h"

#include <utility>

namespace brivant {

// The argument is ignored because the enum has one case; a second case would need its own text
// here.
std::string errorDescription(ServicesError error) {
    (void)error;
    return localizations::services::noServiceCanPerformTaskError();
}

fnd::Error toError(ServicesError error) {
    // The code is the enumerator's position, 0 for noServiceCanPerformTask, so a case inserted
    // before it would change that code.
    return fnd::errorFromEnumeration("ServicesError", static_cast<long>(error), errorDescription(error));
}

StepServices::StepServices(std::shared_ptr<AsyncTaskService> networkService,
                           std::shared_ptr<CredentialStoreProtocol> credentialStore,
                           std::shared_ptr<ImageLoadingService> imageLoadingService,
                           LocalizationService localizationService, std::shared_ptr<EventService> eventService,
                           std::shared_ptr<LocationUploadService> locationUploadService,
                           std::vector<std::shared_ptr<AsyncTaskService>> asyncServices)
    : networkService_(std::move(networkService)), credentialStore_(std::move(credentialStore)),
      imageLoadingService_(std::move(imageLoadingService)), localizationService_(std::move(localizationService)),
      eventService_(std::move(eventService)), locationUploadService_(std::move(locationUploadService)),
      asyncServices_(std::move(asyncServices)) {}

void StepServices::performErased(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                                 AnyTaskCompletion completion) {
    // Null entries are skipped, but the task is dereferenced and must not be null.
    for (const auto& service : asyncServices_) {
        if (service && service->canPerform(*task)) {
            // The arguments are moved into this call, so the search has to stop here. A task that
            // fails inside the service is not offered to the next one.
            service->performErased(std::move(task), std::move(session), std::move(completion));
            return;
        }
    }
    if (networkService_ && networkService_->canPerform(*task)) {
        networkService_->performErased(std::move(task), std::move(session), std::move(completion));
        return;
    }
    completion(std::unexpected(toError(ServicesError::noServiceCanPerformTask)));
}

} // namespace brivant
