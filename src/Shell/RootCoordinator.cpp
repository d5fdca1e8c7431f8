/*
 * Drives the app's window from the choice of a definition source to the screen the user works in.
 * start() or loadAppConfiguration() hands a source to beginLoad(), whose numbered completion
 * passes the answer to handleConfigurationResult(); that makes the configuration current and calls
 * showApp() to build a root or present a linked workflow. Workflow screens come out of
 * makeWorkflowViewController(), carry a factory that leads back to it for the workflows opened
 * from them, and report to the coordinator as their delegate. The current configuration and its
 * origin are replaced together, and the window is held weakly. The coordinator must be owned by a
 * shared_ptr, because its callbacks and delegates are made from that ownership.
 */
#include "Shell/RootCoordinator.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/ColorHelpers.h"
#include "Configuration/Localizations.h"
#include "Network/CachedImageLoadingService.h"
#include "Network/SecurityStore.h"
#include "Pollaris/Common/Views/PLQBorderedButton.h"
#include "Pollaris/Common/Views/PLQCheckmarkView.h"
#include "Session/Session.h"
#include "Shell/AhoyWorker.h"
#include "Shell/AppDownloadError.h"
#include "Shell/ConsoleWorker.h"
#include "Shell/ListNavigationController.h"
#include "Shell/LocationService.h"
#include "Shell/LocationUploadService.h"
#include "Shell/MarginContainerViewController.h"
#include "Shell/PrimaryWorkflowStyleViewController.h"
#include "Shell/SidebarNavigationStyleViewController.h"
#include "Steps/Scanners/QRScannerViewController.h"
#include "Workflow/StepServices.h"
#include "dispatch/Queue.h"
#include "foundation/Bundle.h"
#include "foundation/Json.h"
#include "ui/AppearanceDefaults.h"
#include "ui/Device.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"

#include <utility>

namespace brivant {

fnd::Error toError(RootCoordinatorError error) {
    // The code is the enumerator's position, so missingPrimaryWorkflow gives 0 and missingTabIds
    // gives 1. Reordering the enum changes the reported codes.
    return fnd::errorFromEnumeration("RootCoordinatorError", static_cast<long>(error));
}

void setRootViewController(const std::shared_ptr<ui::Window>& window, std::shared_ptr<ui::ViewController> controller,
                           bool animated, std::function<void(bool finished)> completion) {
    // This early return also skips the completion, so a caller cannot count on it being run when
    // the window is null or the controller is already the root.
    if (!window || window->rootViewController() == controller) {
        return;
    }
    if (!animated) {
        window->setRootViewController(std::move(controller));
        if (completion) {
            completion(true);
        }
        return;
    }
    std::weak_ptr<ui::Window> weakWindow = window;
    ui::View::transition(
        window, 0.3, ui::AnimationOptions::transitionCrossDissolve,
        [weakWindow, controller] {
            // The new root appears without animating its own layout into place.
            bool wereEnabled = ui::View::areAnimationsEnabled();
            ui::View::setAnimationsEnabled(false);
            if (auto shown = weakWindow.lock()) {
                shown->setRootViewController(controller);
            }
            // Puts back the earlier value instead of true, so that a caller who had switched
            // animations off still finds them off.
            ui::View::setAnimationsEnabled(wereEnabled);
        },
        std::move(completion));
}

namespace {

bool rootCoordinatorOnPad() {
    return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::pad;
}

WorkflowFactories constFactories(const std::vector<std::shared_ptr<WorkflowFactory>>& workflows) {
    // A vector of pointers to mutable factories does not convert to one of pointers to const, so
    // the pointers are converted one by one. The order is kept, which the lookups by id and the
    // list rely on.
    return WorkflowFactories(workflows.begin(), workflows.end());
}

// The origin a file or cached configuration speaks to: its active server's, once committed.
std::optional<Origin> activeServerOrigin(const AppConfiguration& configuration) {
    // A configuration without a session, or a session without an environment, gives no origin.
    // handleConfigurationResult() treats a missing current origin as different from the origin of
    // a later download.
    auto environment = configuration.session ? configuration.session->environment() : std::nullopt;
    return environment ? Origin::of(environment->url) : std::nullopt;
}

void stopLocationUploads(const AppConfiguration& configuration) {
    for (const auto& workflow : configuration.workflows) {
        // Workflows without services, or whose services have no location upload service, are
        // skipped. For the others the stored cancellable is replaced by none.
        const auto& services = workflow->dependencies().services;
        if (services && services->locationUploadService()) {
            services->locationUploadService()->setLocationUpdatesCancellable(std::nullopt);
        }
    }
}

} // namespace

RootCoordinator::RootCoordinator(std::shared_ptr<AppConfigurationManager> manager,
                                 std::vector<AppConfigurationContext> preferredConfigurations, bool canShakeToClearApp,
                                 std::shared_ptr<fnd::UserDefaults> userDefaults)
    : manager_(std::move(manager)), preferredConfigurations_(std::move(preferredConfigurations)),
      canShakeToClearApp_(canShakeToClearApp), userDefaults_(std::move(userDefaults)) {
    // The store the app's requests take their token from, so that a wipe reaches them.
    credentialStore_ = manager_ ? manager_->credentialStore() : nullptr;
    // The fallback keeps credentialStore_ non-null, so resetUserData() can wipe it without a
    // check.
    if (!credentialStore_) {
        credentialStore_ = std::make_shared<CredentialStore>(std::make_shared<SecurityStore>());
    }
}

const std::shared_ptr<StateViewController>& RootCoordinator::stateViewController() {
    // Created on first use and then kept, so the loading and error states share one controller.
    // Going from loading to error therefore reconfigures the screen in place, and
    // setRootViewController() sees the same root and does nothing.
    if (!stateViewController_) {
        stateViewController_ = std::make_shared<StateViewController>();
    }
    return stateViewController_;
}

// ---- Starting and loading

bool RootCoordinator::isUsable(const AppConfigurationContext& context) const {
    // A remote source counts as usable without any check of the network, so in start() it hides
    // every source listed after it. With a cached source first and a remote one second, the remote
    // is taken only when no cached definition exists.
    if (std::holds_alternative<AppConfigurationContext::Remote>(context.source)) {
        return true;
    }
    if (std::holds_alternative<AppConfigurationContext::Cached>(context.source)) {
        // A definition still being written counts, as a cache load would wait for it.
        AppConfigurationManager::awaitCacheWrites();
        const auto& cache = manager_->cacheStorage();
        return cache.fileManager()->fileExists(cache.path() / std::string(AppConfigurationManager::cacheKey));
    }
    const auto& file = std::get<AppConfigurationContext::File>(context.source);
    // Only the file's existence is tested here. A file that exists but cannot be loaded is still
    // chosen, and its failure arrives later through handleConfigurationResult().
    return manager_->session()->fileManager()->fileExists(file.path);
}

void RootCoordinator::start(const std::shared_ptr<ui::Window>& window) {
    // Has to be stored before anything is shown, because the state screens and the scanner reach
    // the window through window(). The reference is weak, so the caller must keep the window
    // alive.
    window_ = window;
    const AppConfigurationContext* chosen = nullptr;
    for (const auto& context : preferredConfigurations_) {
        if (isUsable(context)) {
            chosen = &context;
            break;
        }
    }
    if (chosen) {
        // A cached source leaves the window without a root until its answer arrives. showApp()
        // allows for this when it needs a root to present a linked workflow from.
        if (!std::holds_alternative<AppConfigurationContext::Cached>(chosen->source)) {
            showLoadingState(false);
        }
        beginLoad(*chosen);
    } else {
        showQRScanner(false);
    }
    if (window) {
        window->makeKeyAndVisible();
    }
}

void RootCoordinator::loadAppConfiguration(const AppConfigurationContext& context, bool animated) {
    if (!std::holds_alternative<AppConfigurationContext::Cached>(context.source)) {
        showLoadingState(animated);
    }
    // The source goes straight to the load without isUsable(), and no other preferred source is
    // tried if it fails.
    beginLoad(context);
}

void RootCoordinator::beginLoad(const AppConfigurationContext& context) {
    const auto& session = manager_->session();
    // Clearing comes before the file's initial session values are appended below; the other way
    // round they would be lost.
    session->clear();
    // Each load remembers its own number. If load 1 is still running when load 2 starts,
    // loadCount_ is 2, so the answer of load 1 fails the comparison in the completion and is
    // dropped, whichever of the two arrives first.
    std::uint64_t load = ++loadCount_;
    // If no shared_ptr owned the coordinator, this pointer would be empty and the completion would
    // drop every answer without a sign.
    std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
    // The context is captured by value, since the completion can run after the caller's reference
    // has ended and handleConfigurationResult() still needs to know the kind of source.
    auto completion = [weakSelf, context, load](std::expected<AppConfiguration, fnd::Error> result) {
        auto self = weakSelf.lock();
        // A later load has started since: its answer is the one that counts.
        if (!self || load != self->loadCount_) {
            return;
        }
        self->handleConfigurationResult(std::move(result), context);
    };
    if (const auto* remote = std::get_if<AppConfigurationContext::Remote>(&context.source)) {
        manager_->loadFromServer(remote->url, remote->serverId, std::move(completion));
    } else if (std::holds_alternative<AppConfigurationContext::Cached>(context.source)) {
        manager_->loadFromCache(dispatch::Queue::main(), std::move(completion));
    } else {
        const auto& file = std::get<AppConfigurationContext::File>(context.source);
        if (file.initialWorkflowInfo && file.initialWorkflowInfo->initialSessionValues) {
            session->appendSessionValues(*file.initialWorkflowInfo->initialSessionValues);
        }
        manager_->loadFromFile(file.path, file.serverId, dispatch::Queue::main(), std::move(completion));
    }
}

void RootCoordinator::handleConfigurationResult(std::expected<AppConfiguration, fnd::Error> result,
                                                const AppConfigurationContext& context) {
    if (!result) {
        // A failed load forgets the visitor token and the onboarding flag but keeps the
        // credentials. currentAppConfiguration_ and currentOrigin_ also stay, so the next download
        // is still compared with the last app that loaded.
        resetUserData(false);
        const fnd::Error& error = result.error();
        AppDownloadError wrapped(extractCode(error), error.localizedDescription(), std::nullopt);
        std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
        // The coordinator owns the state screen and the screen is given this action, so a strong
        // capture would make the two keep each other alive.
        showErrorState(wrapped.toError(), true, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->showQRScanner(true);
            }
        });
        return;
    }

    AppConfiguration configuration = std::move(*result);
    const auto* remote = std::get_if<AppConfigurationContext::Remote>(&context.source);
    std::optional<Origin> origin;
    if (auto url = remote ? fnd::URL::parse(remote->url) : std::nullopt) {
        origin = Origin::of(*url);
    }
    if (remote) {
        // A token is only kept for the same app on the same server.
        bool otherApp = currentAppConfiguration_ &&
                        (currentAppConfiguration_->id != configuration.id || !origin || currentOrigin_ != origin);
        // Called for each successful download, even of the same app, so the onboarding flag read
        // further down is false again and the onboarding is shown after every download that has
        // one. File and cached loads skip this and keep the flag.
        resetUserData(otherApp);
    }
    configuration.commit();
    // Must follow commit(), since for a file or cached source the origin is read from the
    // committed session's environment.
    currentOrigin_ = remote ? origin : activeServerOrigin(configuration);
    currentAppConfiguration_ = configuration;
    // Set before showApp(), because an error state shown from there takes its colours from
    // Theme::current().
    Theme::setCurrent(configuration.theme);

    std::optional<WorkflowPresentation> initialWorkflow;
    bool onboardingCompleted = storedFlag(hasCompletedOnboardingKey, *userDefaults_).value_or(false);
    const auto* file = std::get_if<AppConfigurationContext::File>(&context.source);
    // Onboarding takes precedence over the workflow a file asks for. While it is not completed,
    // the file's initial workflow is left out altogether and not queued behind it.
    if (!onboardingCompleted && configuration.onboardingWorkflow) {
        WorkflowPresentation onboarding;
        onboarding.workflow = configuration.onboardingWorkflow;
        onboarding.session = configuration.session;
        onboarding.isDiscardable = false;
        std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
        onboarding.didDismiss = [weakSelf](const WorkflowFinishReason& reason) {
            auto self = weakSelf.lock();
            // Only completion sets the flag. After any other finish reason the onboarding comes
            // back with the next load, including one from the cache.
            if (self && reason.kind() == WorkflowFinishReason::Kind::completed) {
                self->userDefaults_->set(hasCompletedOnboardingKey, true);
            }
        };
        initialWorkflow = std::move(onboarding);
    } else if (file && file->initialWorkflowInfo && file->initialWorkflowInfo->workflowId) {
        auto workflows = constFactories(configuration.workflows);
        // An id that matches no workflow leaves initialWorkflow empty, and the app opens on its
        // plain root without an error.
        if (auto match = firstWorkflowWithId(workflows, *file->initialWorkflowInfo->workflowId)) {
            WorkflowPresentation initial;
            initial.workflow = match;
            initial.session = configuration.session;
            initialWorkflow = std::move(initial);
        }
    }
    auto modalWorkflow = configuration.modalWorkflowPresentation(context);
    bool animated = !std::holds_alternative<AppConfigurationContext::Cached>(context.source);
    showApp(configuration, std::move(initialWorkflow), std::move(modalWorkflow), animated);
}

void RootCoordinator::resetUserData(bool clearCredentials) {
    // The visitor token lives in the standard defaults, the store that configureAnalytics() gives
    // to AhoyWorker, whereas the onboarding flag lives in the injected userDefaults_. The two can
    // be different stores, so each key has to be removed from its own.
    fnd::UserDefaults::standard()->removeObjectForKey(AhoyWorker::visitorTokenKey);
    if (clearCredentials) {
        (void)credentialStore_->wipeCredentials();
    }
    userDefaults_->set(hasCompletedOnboardingKey, false);
    LocationService::create(fnd::UserDefaults::standard())->setIsSignificantLocationChangesEnabled(false);
}

// ---- State screens

void RootCoordinator::showLoadingState(bool animated) {
    auto shown = window();
    if (!shown) {
        return;
    }
    const auto& state = stateViewController();
    state->stateView()->configure(true, std::nullopt, std::nullopt, std::nullopt, Theme::current());
    showStateScreen(shown, animated);
}

void RootCoordinator::showErrorState(const fnd::Error& error, bool animated, std::function<void()> action) {
    auto shown = window();
    if (!shown) {
        return;
    }
    const auto& state = stateViewController();
    state->stateView()->configureForError(error, Theme::current(), std::move(action));
    showStateScreen(shown, animated);
}

void RootCoordinator::showStateScreen(const std::shared_ptr<ui::Window>& window, bool animated) {
    const auto& state = stateViewController();
    // Already the root, it may still present a linked workflow of the previous load: the state replaces that too.
    if (window->rootViewController() == state && state->presentedViewController()) {
        // setRootViewController() does nothing when the state screen is already the root, so
        // without this step the presented workflow would go on covering the loading or error
        // state.
        state->dismiss(false);
    }
    setRootViewController(window, state, animated);
}

void RootCoordinator::showQRScanner(bool animated) {
    // A new scanner is made on each call, so the swap takes place even when a scanner is already
    // the root.
    setRootViewController(window(), std::make_shared<QRScannerViewController>(), animated);
}

// ---- Showing the app

void RootCoordinator::configureAnalytics(const AppConfiguration& configuration) {
    // The console worker is present for every configuration; the Ahoy worker joins it only when
    // the configuration names an analytics URL. A bundle without a short version string reports
    // its version as "-".
    std::vector<std::shared_ptr<AnalyticsWorker>> workers{std::make_shared<ConsoleWorker>()};
    if (configuration.analyticsURL) {
        std::string version = "-";
        if (auto bundle = fnd::Bundle::main()) {
            auto value = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
            if (value && value->is_string()) {
                version = value->get<std::string>();
            }
        }
        workers.push_back(AhoyWorker::create(configuration.id, configuration.analyticsApiKey,
                                             *configuration.analyticsURL, "iOS", version,
                                             ui::Device::current().systemVersion(), URLFormatter(),
                                             net::URLSession::shared(), fnd::UserDefaults::standard()));
    }
    // Replaces the whole set of workers, so none of a previous app's workers remain in analytics_.
    // Screens are handed analytics_ when they are built, which is why showApp() calls this first.
    analytics_ = Analytics{std::move(workers)};
}

void RootCoordinator::applyAppearance(const AppConfiguration& configuration) {
    const ui::Color& tint = configuration.theme->primaryTintColor();
    if (auto shown = window()) {
        shown->setTintColor(tint);
    }
    // A dark tint gets white button titles and a light one black, so that the text stands out
    // against it.
    ui::Color titleColor = isDarkBackgroundForText(tint) ? ui::Color::white() : ui::Color::black();
    ui::AppearanceDefaults::set(pollaris::PLQBorderedButton::staticClass(),
                                pollaris::PLQBorderedButton::titleColorProperty, titleColor);
    ui::AppearanceDefaults::set(pollaris::PLQContinueButton::staticClass(),
                                pollaris::PLQBorderedButton::titleColorProperty, titleColor);
    ui::AppearanceDefaults::set(pollaris::PLQCheckmarkView::staticClass(),
                                pollaris::PLQCheckmarkView::checkedColorProperty, tint);
}

void RootCoordinator::showApp(const AppConfiguration& configuration,
                              std::optional<WorkflowPresentation> initialWorkflow,
                              std::optional<WorkflowPresentation> modalWorkflow, bool animated) {
    configureAnalytics(configuration);
    applyAppearance(configuration);

    if (!modalWorkflow) {
        auto root = makeRootViewController(configuration, std::move(initialWorkflow), analytics_);
        if (!root) {
            // No action is passed, unlike for a failed download. Returning here also means that no
            // app-opened event is logged for a root that could not be built.
            showErrorState(root.error(), animated, nullptr);
            return;
        }
        setRootViewController(window(), *root, animated);
    } else {
        std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
        WorkflowScreenParameters parameters;
        parameters.session = modalWorkflow->session;
        parameters.workflow = modalWorkflow->workflow;
        parameters.allWorkflows = constFactories(configuration.workflows);
        parameters.delegate = shared_from_this();
        parameters.isDiscardable = false;
        parameters.inMarginContainer = rootCoordinatorOnPad();
        parameters.shouldDismiss = modalWorkflow->shouldDismiss;
        // The initial workflow is not given to the linked one but waits in this callback. Once the
        // linked workflow has been dismissed, showApp() runs again without a modal workflow and
        // builds the root with it. The configuration is copied because the callback outlives this
        // call.
        parameters.didDismiss = [weakSelf, configuration, initialWorkflow,
                                 reanimate = modalWorkflow->animated](const WorkflowFinishReason&) {
            if (auto self = weakSelf.lock()) {
                self->showApp(configuration, initialWorkflow, std::nullopt, reanimate);
            }
        };
        parameters.theme = configuration.theme;
        parameters.analytics = analytics_;
        auto screen = makeWorkflowViewController(std::move(parameters));
        if (!screen) {
            // Nothing to present: the app itself comes up, and the error over it.
            showApp(configuration, std::move(initialWorkflow), std::nullopt, animated);
            showOpeningError(screen.error());
            return;
        }
        auto shown = window();
        if (!shown) {
            return;
        }
        // After a cached start the window has no root yet, and presenting needs one. The loading
        // state serves as the root beneath the linked workflow until its dismissal brings in the
        // real one.
        if (!shown->rootViewController()) {
            showLoadingState(animated);
        }
        auto presented = (*screen)->asViewController();
        presented->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
        presented->setModalTransitionStyle(ui::ModalTransitionStyle::coverVertical);
        // The root is read again because showLoadingState() may just have set it.
        if (auto root = shown->rootViewController()) {
            root->present(presented, animated);
        }
    }
    analytics_.logEvent(AppEvent::appOpened());
}

std::expected<std::shared_ptr<ui::ViewController>, fnd::Error>
RootCoordinator::makeRootViewController(const AppConfiguration& configuration,
                                        std::optional<WorkflowPresentation> initialWorkflow,
                                        const Analytics& analytics) {
    switch (configuration.navigationStyle) {
    case AppNavigationStyle::list:
        return makeListRoot(configuration, std::move(initialWorkflow), analytics);
    case AppNavigationStyle::tabBar:
        return makeTabRoot(configuration, std::move(initialWorkflow), analytics);
    case AppNavigationStyle::primaryWorkflow:
        break;
    }
    // Only the primary workflow style gets this far, as the other two cases return from the
    // switch.
    if (!configuration.primaryWorkflow) {
        return std::unexpected(toError(RootCoordinatorError::missingPrimaryWorkflow));
    }
    // isDiscardable and shouldDismiss keep their false defaults, since this screen is the root and
    // not laid over another.
    WorkflowScreenParameters parameters;
    parameters.session = configuration.session;
    parameters.workflow = configuration.primaryWorkflow;
    parameters.allWorkflows = constFactories(configuration.workflows);
    parameters.initialWorkflow = std::move(initialWorkflow);
    parameters.delegate = shared_from_this();
    parameters.inMarginContainer = rootCoordinatorOnPad();
    parameters.theme = configuration.theme;
    parameters.analytics = analytics;
    auto screen = makeWorkflowViewController(std::move(parameters));
    if (!screen) {
        return std::unexpected(screen.error());
    }
    return (*screen)->asViewController();
}

std::shared_ptr<ui::ViewController> RootCoordinator::makeListRoot(const AppConfiguration& configuration,
                                                                  std::optional<WorkflowPresentation> initialWorkflow,
                                                                  const Analytics& analytics) {
    auto workflows = constFactories(configuration.workflows);
    // Workflows opened from the list all run in the app's own session and are always marked to be
    // dismissed, whatever their presentation says. This differs from the factory in
    // makeWorkflowViewController(), which follows the presentation on both points.
    auto factory = makeScreenFactory(configuration.session, true, workflows, configuration.theme, analytics);
    auto list = std::make_shared<ListNavigationStyleViewController>(
        configuration.session, workflows, std::move(initialWorkflow), configuration.theme, std::move(factory));
    list->setTitle(configuration.title);
    list->setDelegate(shared_from_this());
    auto navigation = ListNavigationController::create(list);
    if (rootCoordinatorOnPad()) {
        return std::make_shared<MarginContainerViewController<ListNavigationController>>(navigation, tabletMaximumWidth,
                                                                                         configuration.theme);
    }
    return navigation;
}

std::expected<std::shared_ptr<ui::ViewController>, fnd::Error>
RootCoordinator::makeTabRoot(const AppConfiguration& configuration, std::optional<WorkflowPresentation> initialWorkflow,
                             const Analytics& analytics) {
    auto workflows = constFactories(configuration.workflows);
    WorkflowFactories tabs;
    if (configuration.tabIds) {
        // Tabs follow the order of the ids, and ids that match no workflow are skipped. The ids a,
        // x, b with only a and b known give two tabs at positions 0 and 1, so later indexes refer
        // to tabs and not to tabIds.
        for (const auto& id : *configuration.tabIds) {
            if (auto tab = firstWorkflowWithId(workflows, id)) {
                tabs.push_back(std::move(tab));
            }
        }
    }
    // No tab to show is the same fault as no tab ids.
    if (tabs.empty()) {
        return std::unexpected(toError(RootCoordinatorError::missingTabIds));
    }

    // An initial workflow that is itself a tab is opened by selecting that tab: if it is the
    // third, selected is 2 and no tab receives it as an initial workflow. If it matches no tab,
    // the first tab receives it below and stays selected.
    std::optional<std::size_t> selected;
    if (initialWorkflow) {
        for (std::size_t index = 0; index < tabs.size(); ++index) {
            if (tabs[index]->data().id == initialWorkflow->workflow->data().id) {
                selected = index;
                break;
            }
        }
    }

    std::vector<std::shared_ptr<ui::ViewController>> screens;
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        WorkflowScreenParameters parameters;
        parameters.session = configuration.session;
        parameters.workflow = tabs[index];
        parameters.allWorkflows = workflows;
        if (index == 0 && !selected) {
            parameters.initialWorkflow = initialWorkflow;
        }
        parameters.delegate = shared_from_this();
        parameters.theme = configuration.theme;
        parameters.analytics = analytics;
        auto screen = makeWorkflowViewController(std::move(parameters));
        if (!screen) {
            // One workflow that does not build fails the whole tab root, so screens always has one
            // entry per tab and the selected index stays valid.
            return std::unexpected(screen.error());
        }
        screens.push_back((*screen)->asViewController());
    }

    std::size_t selectedIndex = selected.value_or(0);
    if (rootCoordinatorOnPad()) {
        return SidebarNavigationStyleViewController::create(configuration.title, configuration.theme,
                                                            std::move(screens), selectedIndex);
    }
    auto tabBar = std::make_shared<ui::TabBarController>();
    tabBar->setViewControllers(std::move(screens));
    tabBar->setTitle(configuration.title);
    // Set after the screens, because the index refers to them.
    tabBar->setSelectedIndex(selectedIndex);
    return tabBar;
}

std::expected<std::shared_ptr<WorkflowViewController>, fnd::Error>
RootCoordinator::makeWorkflowViewController(WorkflowScreenParameters parameters) {
    // Building comes first, so a workflow that fails leaves no half-configured screen behind. The
    // workflow pointer is used unchecked and must not be null.
    auto built = parameters.workflow->build(parameters.session);
    if (!built) {
        return std::unexpected(built.error().toError());
    }
    // Workflows opened from this screen use the session and the dismissal choice of their own
    // presentation. The factory calls back into this method, so each of them can open further ones
    // in the same way.
    auto factory = makeScreenFactory(nullptr, false, parameters.allWorkflows, parameters.theme, parameters.analytics);
    auto screen = std::make_shared<PrimaryWorkflowStyleViewController>(
        *built, parameters.allWorkflows, std::move(parameters.initialWorkflow), parameters.shouldDismiss,
        std::move(parameters.willDismiss), std::move(parameters.didDismiss), parameters.theme, parameters.analytics,
        std::move(factory));
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    screen->setOutputDirectory(fnd::URL::fileURLWithPath(manager_->outputDirectory(), true));
    screen->setWorkflowDelegate(parameters.delegate);
    screen->setIsDiscardable(parameters.isDiscardable);
    screen->setTabBarItem(
        std::make_shared<ui::TabBarItem>(parameters.workflow->title(), workflowSymbolImage(*parameters.workflow), 0));
    // The delegate, output directory and tab item were set on the inner screen; the container only
    // wraps it, and the caller receives the container as the workflow screen.
    if (parameters.inMarginContainer) {
        return std::make_shared<MarginContainerViewController<PrimaryWorkflowStyleViewController>>(
            screen, tabletMaximumWidth, parameters.theme);
    }
    return screen;
}

WorkflowScreenFactory RootCoordinator::makeScreenFactory(std::shared_ptr<Session> fixedSession, bool alwaysDismiss,
                                                         WorkflowFactories allWorkflows, std::shared_ptr<Theme> theme,
                                                         Analytics analytics) {
    std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
    // Everything is captured by value because the navigation screens keep this function after the
    // call that made it has returned. The coordinator is held weakly, and once it is gone the
    // factory yields null.
    return [weakSelf, fixedSession, alwaysDismiss, allWorkflows, theme,
            analytics](const WorkflowPresentation& presentation) -> std::shared_ptr<WorkflowViewController> {
        auto self = weakSelf.lock();
        if (!self) {
            return nullptr;
        }
        WorkflowScreenParameters parameters;
        parameters.session = fixedSession ? fixedSession : presentation.session;
        parameters.workflow = presentation.workflow;
        parameters.allWorkflows = allWorkflows;
        parameters.delegate = self;
        parameters.isDiscardable = presentation.isDiscardable;
        parameters.shouldDismiss = alwaysDismiss || presentation.shouldDismiss;
        parameters.willDismiss = presentation.willDismiss;
        parameters.didDismiss = presentation.didDismiss;
        parameters.theme = theme;
        parameters.analytics = analytics;
        auto screen = self->makeWorkflowViewController(std::move(parameters));
        if (!screen) {
            // The error is shown here because the caller gets only a null pointer, which does not
            // say why nothing opened.
            self->showOpeningError(screen.error());
            return nullptr;
        }
        return *screen;
    };
}

void RootCoordinator::showOpeningError(const fnd::Error& error) {
    if (auto host = topmostViewController()) {
        show(*host, error);
    }
}

std::shared_ptr<ui::ViewController> RootCoordinator::topmostViewController() const {
    auto shown = window();
    if (!shown) {
        return nullptr;
    }
    auto chain = shown->presentationChain();
    // Null when the window has neither a presented screen nor a root, so callers have to check the
    // result or rule that out beforehand.
    return chain.empty() ? shown->rootViewController() : chain.back();
}

// ---- The owner of the workflow screens

bool RootCoordinator::workflowViewControllerCanBeDismissed(WorkflowViewController& workflowViewController) {
    auto* presented = dynamic_cast<PresentedWorkflow*>(&workflowViewController);
    // A screen that does not implement PresentedWorkflow carries no choice of its own and may be
    // dismissed.
    return !presented || presented->shouldDismiss();
}

void RootCoordinator::workflowViewController(WorkflowViewController& workflowViewController,
                                             const WorkflowFinishReason& reason) {
    auto* presented = dynamic_cast<PresentedWorkflow*>(&workflowViewController);
    // Neither callback runs for a screen that should not be dismissed, nor for one that nobody
    // presents. A linked workflow therefore leads on to the app's root only if its presentation
    // has shouldDismiss set.
    if (presented && !presented->shouldDismiss()) {
        return;
    }
    auto presenting = workflowViewController.asViewController()->presentingViewController();
    if (!presenting) {
        return;
    }
    // Both callbacks are copied out before the dismissal starts, so the completion needs only its
    // own copies and does not touch the screen, which may be gone by then.
    auto willDismiss = presented ? presented->willDismiss() : nullptr;
    auto didDismiss = presented ? presented->didDismiss() : nullptr;
    if (willDismiss) {
        willDismiss(reason);
    }
    presenting->dismiss(true, [didDismiss, reason] {
        if (didDismiss) {
            didDismiss(reason);
        }
    });
}

void RootCoordinator::workflowViewControllerDidRegisterShakeGesture(WorkflowViewController&) {
    askToClearApp();
}

void RootCoordinator::listNavigationStyleViewControllerDidShake(ListNavigationStyleViewController&) {
    askToClearApp();
}

void RootCoordinator::askToClearApp() {
    auto shown = window();
    // Requiring a root here is what makes it valid to dereference the topmost screen below.
    if (!canShakeToClearApp_ || !shown || !shown->rootViewController()) {
        return;
    }
    // From the top: a screen that presents cannot present the question.
    auto host = topmostViewController();
    std::weak_ptr<RootCoordinator> weakSelf = weak_from_this();
    showConfirmationAlert(*host, localizedString("alert.deleteAppTitle"), localizedString("alert.deleteAppMessage"),
                          localizedString("alert.cancelTitle"), localizedString("alert.deleteTitle"), true,
                          [weakSelf](bool confirmed) {
                              auto self = weakSelf.lock();
                              if (self && confirmed) {
                                  self->clearApp();
                              }
                          });
}

void RootCoordinator::clearApp() {
    resetUserData(true);
    // A write still pending would bring the definition back.
    AppConfigurationManager::awaitCacheWrites();
    (void)manager_->cacheStorage().remove(std::string(AppConfigurationManager::cacheKey));
    // Only the caching image service has stored images to remove; any other implementation makes
    // the cast null and is passed over.
    if (auto images = std::dynamic_pointer_cast<CachedImageLoadingService>(manager_->imageLoadingService())) {
        images->removeCachedImages();
    }
    if (currentAppConfiguration_) {
        // Has to come before the reset below, since the workflows are reached through the current
        // configuration.
        stopLocationUploads(*currentAppConfiguration_);
    }
    // With no current configuration, the next download has nothing to be compared with and does
    // not wipe the credentials again; resetUserData(true) above has already done so.
    currentAppConfiguration_.reset();
    currentOrigin_.reset();
    showQRScanner(true);
}

} // namespace brivant
