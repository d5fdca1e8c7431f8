/*
 * Turns a parsed app definition into a configuration that can run, in two stages. Building picks
 * the network service, gathers the services that steps share, and tries out each workflow on a
 * child session; the first failure ends the build with an error. Changes to the root session, the
 * upload queue and the task services are packed into a pending commit, so they happen only when
 * commit() runs. The built-in step types must be registered before a build. Workflows opened from
 * links also run on child sessions of the root session.
 */
#include "Shell/AppConfiguration.h"

#include "Configuration/AppDataTheme.h"
#include "Configuration/LocalizationService.h"
#include "Configuration/StepContext.h"
#include "Network/InterceptedNetworkAsyncTaskService.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/NetworkService.h"
#include "Network/PDFAsyncTaskService.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Session/Session.h"
#include "Session/TrustedOrigins.h"
#include "Shell/AppConfigurationDependencies.h"
#include "Shell/LocationUploadService.h"
#include "Workflow/StepServices.h"
#include "foundation/Exception.h"
#include "foundation/Locale.h"
#include "net/URLSession.h"

#include <utility>

namespace brivant {

namespace {

using Interceptors = std::vector<std::shared_ptr<AsyncTaskInterceptor>>;

struct ChosenNetworkService {
    // Either the plain service or a plugin's service already wrapped with the interceptors below.
    std::shared_ptr<AsyncTaskService> service;
    // Handed to the steps that ask for them; empty for the plain service.
    Interceptors interceptors;
};

std::shared_ptr<AsyncTaskService> plainNetworkService() {
    return std::make_shared<NetworkAsyncTaskService>(net::URLSession::shared());
}

// Every plugin is asked, also once one has built a service; the first service built wins.
std::expected<ChosenNetworkService, fnd::Error>
chooseNetworkService(const AppData& appData, const AppConfigurationBuildDependencies& dependencies) {
    // A plugin's service is built from the definition's network section, so without that section
    // no plugin is asked, not even for interceptors.
    if (!appData.networkService || dependencies.plugins.empty()) {
        return ChosenNetworkService{plainNetworkService(), {}};
    }
    std::shared_ptr<AsyncTaskService> chosen;
    for (const auto& plugin : dependencies.plugins) {
        auto serviceType = plugin->networkServiceType();
        if (!serviceType) {
            continue;
        }
        // An error from any plugin fails the whole choice, even when an earlier plugin has already
        // supplied a service. A null result is merely passed over. With plugins A (no type), B
        // (null), C and D (both build one), C's service is kept and D's is built but dropped.
        auto built = serviceType->buildService(*appData.networkService);
        if (!built) {
            return std::unexpected(built.error());
        }
        if (!chosen && *built) {
            chosen = std::move(*built);
        }
    }
    if (!chosen) {
        return ChosenNetworkService{plainNetworkService(), {}};
    }
    // Interceptors come from all plugins, not just the one whose service was chosen, and keep
    // plugin order. They are gathered only here, because the plain service has no wrapper to run
    // them.
    Interceptors interceptors;
    for (const auto& plugin : dependencies.plugins) {
        auto added = plugin->buildInterceptors(dependencies.credentialStore);
        interceptors.insert(interceptors.end(), added.begin(), added.end());
    }
    auto intercepted = InterceptedNetworkAsyncTaskService::create(chosen, interceptors, dependencies.credentialStore);
    return ChosenNetworkService{std::move(intercepted), std::move(interceptors)};
}

// The active server and every origin the definition writes out: only these may receive the session token.
TrustedOrigins definitionOrigins(const AppData& appData) {
    TrustedOrigins origins;
    if (appData.activeServer) {
        origins.insert(appData.activeServer->url);
    }
    // The raw content of every step in every workflow is scanned, whether or not the workflow is
    // the primary one.
    for (const auto& workflow : appData.tasks) {
        for (const auto& step : workflow.steps) {
            origins.insertLiteralOrigins(step.content);
        }
    }
    if (appData.networkService) {
        origins.insertLiteralOrigins(appData.networkService->properties);
    }
    if (appData.locationUploadService) {
        // The URL is a single string, so it is wrapped as Json to go through the same scan as the
        // structured sections.
        origins.insertLiteralOrigins(fnd::Json(appData.locationUploadService->url));
    }
    return origins;
}

// Raises nothing past here: a definition a Pollaris step cannot accept fails the load instead of a screen.
std::optional<ParseError> validatePollarisSteps(const Workflow& workflow) {
    // Steps that are not Pollaris adapters, or adapters without an inner step, are skipped. The
    // first step that fails ends the check, so the error names one step even if several are
    // invalid.
    for (const auto& step : workflow.bvSteps()) {
        auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(step);
        if (!adapter || !adapter->plqStep()) {
            continue;
        }
        try {
            adapter->plqStep()->validateParameters();
        } catch (const fnd::Exception& exception) {
            return ParseError::invalidStepData("Step '" + step->identifier() + "' is invalid: " + exception.reason());
        }
    }
    return std::nullopt;
}

std::shared_ptr<WorkflowFactory> firstWithId(const std::vector<std::shared_ptr<WorkflowFactory>>& factories,
                                             const std::optional<std::string>& id) {
    return id ? firstWorkflowWithId(factories, *id) : nullptr;
}

} // namespace

std::expected<AppConfiguration, fnd::Error>
AppData::makeAppConfiguration(const std::shared_ptr<Session>& session,
                              const AppConfigurationBuildDependencies& dependencies) const {
    // Copies the definition into shared ownership, because the workflow factories point into it
    // and may outlive the caller's object.
    return makeAppConfiguration(std::make_shared<const AppData>(*this), session, dependencies);
}

std::expected<AppConfiguration, fnd::Error>
AppData::makeAppConfiguration(const std::shared_ptr<const AppData>& appData, const std::shared_ptr<Session>& session,
                              const AppConfigurationBuildDependencies& dependencies) {
    // Comes before all other work, so that a missing start-up call is reported as such and not as
    // a failure of some step in the definition.
    if (!AppConfigurationDependencies::builtInsRegistered()) {
        return std::unexpected(AppConfigurationDependencies::unregisteredBuiltInsError());
    }
    const auto& data = *appData;
    auto [language, translations] = data.languageAndTranslations(fnd::Locale::preferredLanguages());

    auto chosen = chooseNetworkService(data, dependencies);
    if (!chosen) {
        return std::unexpected(chosen.error());
    }
    auto chosenService = chosen->service;
    // The error types go to the chosen service and not to the queue; with a queue present, the
    // chosen service sits behind it as its shadow service.
    if (auto customisable = std::dynamic_pointer_cast<CustomisableErrorTypes>(chosenService)) {
        customisable->addResponseErrorsTypes(dependencies.responseErrorTypes);
    }

    // The queue itself changes only when the configuration is committed.
    std::shared_ptr<AsyncTaskService> stepNetworkService = chosenService;
    // With a queue, steps and location uploads send through it; without one, they use the chosen
    // service directly.
    if (dependencies.queueController) {
        stepNetworkService = dependencies.queueController;
    }

    std::shared_ptr<LocationUploadService> locationUploads;
    if (data.locationUploadService) {
        // Only created here; it starts listening in the commit.
        locationUploads =
            std::make_shared<LocationUploadService>(*data.locationUploadService, session, stepNetworkService,
                                                    dependencies.credentialStore, dependencies.eventService);
    }

    // Works on a copy, so the plugins' services and the PDF service are not added to the caller's
    // list. The app's own services stay in front and the PDF service comes last.
    auto asyncServices = dependencies.asyncServices;
    for (const auto& plugin : dependencies.plugins) {
        auto added = plugin->asyncTaskServices();
        asyncServices.insert(asyncServices.end(), added.begin(), added.end());
    }
    asyncServices.push_back(std::make_shared<PDFAsyncTaskService>());

    auto stepServices = std::make_shared<StepServices>(
        stepNetworkService, dependencies.credentialStore, dependencies.imageLoadingService,
        LocalizationService{translations}, dependencies.eventService, locationUploads, asyncServices);

    auto origins = definitionOrigins(data);
    // Steps are tried out on the session as it will be once the configuration is accepted.
    auto checkSession = session->copyForChild();
    // These three settings mirror the ones the commit makes on the root session. Keep the two
    // places in step, or workflows are tried out under conditions they will not meet when run.
    checkSession->setEnvironment(data.activeServer);
    checkSession->setPreferredLanguage(language);
    checkSession->setTrustedOrigins(origins);

    std::vector<std::shared_ptr<WorkflowFactory>> factories;
    factories.reserve(data.tasks.size());
    for (const auto& workflowData : data.tasks) {
        StepContext context{data.name, workflowData.name, makeTheme(data), data.authenticationWorkflowId};
        // The pointer handed over refers to one workflow but shares ownership of the whole
        // definition, so the factory keeps the definition alive without copying its part.
        auto factory = std::make_shared<WorkflowFactory>(
            std::shared_ptr<const WorkflowData>(appData, &workflowData),
            WorkflowFactory::Dependencies{std::move(context), dependencies.stepFactories, stepServices,
                                          chosen->interceptors});
        // The built workflow serves only as a check and is then discarded; the factory is what the
        // configuration keeps. One workflow that fails to build rejects the entire definition.
        auto workflow = factory->build(checkSession);
        if (!workflow) {
            return std::unexpected(workflow.error().toError());
        }
        if (auto invalid = validatePollarisSteps(**workflow)) {
            return std::unexpected(invalid->toError());
        }
        factories.push_back(std::move(factory));
    }

    AppConfiguration configuration;
    configuration.id = data.id;
    configuration.name = data.name;
    // The app's name is itself the translation key. A name "Survey" with the translation "Umfrage"
    // gives the title "Umfrage"; with an empty translation or none, the title stays "Survey".
    auto translatedName = translations.find(data.name);
    configuration.title =
        translatedName != translations.end() && !translatedName->second.empty() ? translatedName->second : data.name;
    configuration.session = session;
    configuration.navigationStyle = data.navigationStyle;
    // Both lookups must come before the factories are moved into the configuration, since the
    // local list can't be relied on afterwards.
    configuration.primaryWorkflow = firstWithId(factories, data.primaryWorkflowId);
    configuration.onboardingWorkflow = firstWithId(factories, data.onboardingWorkflowId);
    configuration.workflows = std::move(factories);
    configuration.tabIds = data.tabIds;
    configuration.theme = makeTheme(data);
    if (data.shouldGatherAnalytics) {
        configuration.analyticsURL = data.analyticsURL;
        configuration.analyticsApiKey = data.analyticsApiKey;
    }

    // The action owns copies or shared pointers of all it needs, so it can run long after the
    // build has returned. It moves its captured values into the session, which makes it fit for a
    // single run; PendingCommit enforces that.
    configuration.pendingCommit = std::make_shared<AppConfiguration::PendingCommit>(
        [session, environment = data.activeServer, language, origins = std::move(origins),
         queue = dependencies.queueController, queueConfiguration = data.networkService,
         credentialStore = dependencies.credentialStore, chosenService, asyncServices, stepServices,
         locationUploads]() mutable {
            session->setEnvironment(std::move(environment));
            session->setPreferredLanguage(std::move(language));
            session->setTrustedOrigins(std::move(origins));
            // Without a network section no configuration is loaded into the queue, but its
            // credential store and shadow service are replaced all the same.
            if (queue) {
                if (queueConfiguration) {
                    queue->loadConfiguration(*queueConfiguration);
                }
                queue->updateCredentialStore(credentialStore);
                queue->updateShadowNetworkService(chosenService);
            }
            for (const auto& service : asyncServices) {
                service->configure(stepServices);
            }
            // Listening starts last, once the session, the queue that uploads may go through and
            // the task services are set up.
            if (locationUploads) {
                locationUploads->startListening();
            }
        });
    return configuration;
}

void AppConfiguration::PendingCommit::run() {
    std::function<void()> action;
    {
        // The lock covers only claiming the action, which then runs outside it. The mutex is not
        // recursive, so an action that led back to run() or hasRun() under the lock would
        // deadlock. Moving the action out also releases the objects it captured once it has
        // finished.
        std::lock_guard lock(mutex_);
        if (hasRun_) {
            return;
        }
        hasRun_ = true;
        action = std::exchange(action_, nullptr);
    }
    // Calling an empty std::function throws, so a commit made without an action is passed over.
    if (action) {
        action();
    }
}

// Becomes true when a run is claimed, so another thread may see it while the action is still at
// work.
bool AppConfiguration::PendingCommit::hasRun() const {
    std::lock_guard lock(mutex_);
    return hasRun_;
}

void AppConfiguration::commit() const {
    if (pendingCommit) {
        pendingCommit->run();
    }
}

// A configuration without a pending commit, such as a default-constructed one, reports false even
// after commit().
bool AppConfiguration::isCommitted() const {
    return pendingCommit && pendingCommit->hasRun();
}

std::optional<WorkflowPresentation>
AppConfiguration::modalWorkflowPresentation(const AppConfigurationContext& source,
                                            WorkflowPresentationDelegate::DismissCallback didDismiss) const {
    const auto& info = source.modalWorkflowInfo();
    if (!info || !info->workflowId) {
        return std::nullopt;
    }
    auto factory = firstWithId(workflows, info->workflowId);
    if (!factory) {
        return std::nullopt;
    }
    // The link's values are appended to the child, not to the root session that other workflows
    // start from.
    auto child = session->copyForChild();
    if (info->initialSessionValues) {
        child->appendSessionValues(*info->initialSessionValues);
    }
    WorkflowPresentation presentation;
    // Hands over the factory itself; no workflow is built at this point.
    presentation.workflow = factory;
    presentation.session = std::move(child);
    presentation.animated = true;
    presentation.transitionStyle = ui::ModalTransitionStyle::coverVertical;
    presentation.isDiscardable = true;
    presentation.shouldDismiss = true;
    // The wrapper makes the callback callable even when the caller passed none, which is the
    // default.
    presentation.didDismiss = [didDismiss = std::move(didDismiss)](const WorkflowFinishReason& reason) {
        if (didDismiss) {
            didDismiss(reason);
        }
    };
    return presentation;
}

} // namespace brivant
