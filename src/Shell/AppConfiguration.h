#pragma once

#include "Configuration/AppConfigurationContext.h"
#include "Configuration/AppData.h"
#include "Configuration/Theme.h"
#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/ImageLoadingService.h"
#include "Network/ResponseError.h"
#include "Shell/WorkflowPresentationValue.h"
#include "Workflow/Plugin.h"
#include "Workflow/StepFactory.h"
#include "Workflow/WorkflowFactory.h"
#include "foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

class EventService;
class QueueControllerNetworkAsyncTaskService;
class Session;

// The services of the configuration manager that a configuration is built from; all used as they are.
struct AppConfigurationBuildDependencies {
    std::shared_ptr<ImageLoadingService> imageLoadingService;
    std::shared_ptr<CredentialStoreProtocol> credentialStore;
    // In the host app's order.
    std::vector<std::shared_ptr<const Plugin>> plugins;
    std::shared_ptr<EventService> eventService;
    // The app's own task services, tried before the plugins'.
    std::vector<std::shared_ptr<AsyncTaskService>> asyncServices;
    // Tried in order.
    std::vector<std::shared_ptr<const StepFactory>> stepFactories;
    // The host app's upload queue, when it has one.
    std::shared_ptr<QueueControllerNetworkAsyncTaskService> queueController;
    std::vector<ResponseErrorType> responseErrorTypes;
};

// An app definition made ready to run. A plain value: copies share the session, factories, theme and the pending
// commit.
struct AppConfiguration {
    std::int64_t id = 0;
    std::string name;
    // The name's translation when there is a non-empty one.
    std::string title;
    // The root session.
    std::shared_ptr<Session> session;
    // One per workflow of the definition, in its order; they share one StepServices.
    std::vector<std::shared_ptr<WorkflowFactory>> workflows;
    AppNavigationStyle navigationStyle = AppNavigationStyle::list;
    std::shared_ptr<WorkflowFactory> primaryWorkflow;
    std::shared_ptr<WorkflowFactory> onboardingWorkflow;
    std::optional<std::vector<std::string>> tabIds;
    std::shared_ptr<Theme> theme;
    // Only when the definition gathers analytics.
    std::optional<fnd::URL> analyticsURL;
    std::optional<std::string> analyticsApiKey;

    // What accepting this configuration changes in the shared objects: the root session's environment, language and
    // trusted origins, the upload queue's configuration, credential store and shadow service, the task services'
    // step services, and the start of location uploads. The builder leaves all of these untouched, so that a load
    // that fails or whose answer is dropped changes nothing. Runs once, on the main queue; later calls do nothing.
    void commit() const;
    bool isCommitted() const;

    // The workflow a source's link asks for, on a child of the root session holding the link's values; none when the
    // link names no workflow or one the app does not have.
    std::optional<WorkflowPresentation>
    modalWorkflowPresentation(const AppConfigurationContext& source,
                              WorkflowPresentationDelegate::DismissCallback didDismiss = nullptr) const;

    // Shared by the copies of one configuration.
    class PendingCommit {
    public:
        explicit PendingCommit(std::function<void()> action) : action_(std::move(action)) {}
        void run();
        bool hasRun() const;

    private:
        mutable std::mutex mutex_;
        std::function<void()> action_;
        bool hasRun_ = false;
    };
    std::shared_ptr<PendingCommit> pendingCommit;
};

} // namespace brivant
