#pragma once

#include "Components/StateViewController.h"
#include "Configuration/AppConfigurationContext.h"
#include "Network/CredentialStore.h"
#include "Session/TrustedOrigins.h"
#include "Shell/AppConfiguration.h"
#include "Shell/AppConfigurationManager.h"
#include "Shell/LazyLoadWorkflowViewController.h"
#include "Shell/ListNavigationStyleViewController.h"
#include "Shell/WorkflowPresentationValue.h"
#include "Workflow/Analytics.h"
#include "Workflow/WorkflowLookup.h"
#include "Workflow/WorkflowViewController.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "ui/Window.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brivant {

// Why the root screen of a loaded app cannot be built.
enum class RootCoordinatorError {
    // The navigation style is the primary workflow and the app has none.
    missingPrimaryWorkflow,
    // The navigation style is the tab bar and no tab id names a workflow.
    missingTabIds,
};

// Domain "BrivantCore.RootCoordinatorError", the case's position as code, the platform's generic description.
fnd::Error toError(RootCoordinatorError error);

// Swaps the window's root: nothing at all for the root it already has; animated, a 0.3 s cross-dissolve of the
// window.
void setRootViewController(const std::shared_ptr<ui::Window>& window, std::shared_ptr<ui::ViewController> controller,
                           bool animated, std::function<void(bool finished)> completion = {});

// Owns what the app's window shows: picks a definition source, shows the loading state, loads the app and shows
// its root screen (presenting the onboarding, initial or linked workflow), or the error state; clears the app on a
// confirmed shake. Only the latest load's answer counts. Main thread only.
class RootCoordinator : public WorkflowViewControllerDelegate,
                        public ListNavigationStyleViewControllerDelegate,
                        public std::enable_shared_from_this<RootCoordinator> {
public:
    static constexpr const char* hasCompletedOnboardingKey = "root.hasCompletedOnboarding";
    // The widest a tablet's list or primary workflow gets.
    static constexpr double tabletMaximumWidth = 600;

    // What makeWorkflowViewController builds a workflow screen from.
    struct WorkflowScreenParameters {
        std::shared_ptr<Session> session;
        std::shared_ptr<const WorkflowFactory> workflow;
        WorkflowFactories allWorkflows;
        std::optional<WorkflowPresentation> initialWorkflow;
        // Held weakly by the screen.
        std::shared_ptr<WorkflowViewControllerDelegate> delegate;
        bool isDiscardable = false;
        bool inMarginContainer = false;
        bool shouldDismiss = false;
        WorkflowPresentationDelegate::DismissCallback willDismiss;
        WorkflowPresentationDelegate::DismissCallback didDismiss;
        std::shared_ptr<Theme> theme;
        Analytics analytics;
    };

    RootCoordinator(std::shared_ptr<AppConfigurationManager> manager,
                    std::vector<AppConfigurationContext> preferredConfigurations, bool canShakeToClearApp,
                    std::shared_ptr<fnd::UserDefaults> userDefaults);
    ~RootCoordinator() override = default;

    // Loads the first usable source (a cached one without the loading state), or shows the QR scanner when there
    // is none; the window becomes key and visible either way.
    virtual void start(const std::shared_ptr<ui::Window>& window);
    virtual void showLoadingState(bool animated);
    // With an action, the screen's OK button runs it.
    virtual void showErrorState(const fnd::Error& error, bool animated, std::function<void()> action);
    // Replaces whatever is shown by the loading state (not for the cache) and loads the source; an answer to an
    // earlier load that comes later is dropped.
    virtual void loadAppConfiguration(const AppConfigurationContext& context, bool animated);
    // The visitor token, the onboarding flag and location monitoring; the credentials too when asked.
    virtual void resetUserData(bool clearCredentials);
    virtual void configureAnalytics(const AppConfiguration& configuration);
    virtual void applyAppearance(const AppConfiguration& configuration);
    // The root screen of the navigation style, or first the linked workflow over the current root; the root follows
    // its dismissal.
    virtual void showApp(const AppConfiguration& configuration, std::optional<WorkflowPresentation> initialWorkflow,
                         std::optional<WorkflowPresentation> modalWorkflow, bool animated);

    std::expected<std::shared_ptr<ui::ViewController>, fnd::Error>
    makeRootViewController(const AppConfiguration& configuration, std::optional<WorkflowPresentation> initialWorkflow,
                           const Analytics& analytics);
    std::shared_ptr<ui::ViewController> makeListRoot(const AppConfiguration& configuration,
                                                     std::optional<WorkflowPresentation> initialWorkflow,
                                                     const Analytics& analytics);
    std::expected<std::shared_ptr<ui::ViewController>, fnd::Error>
    makeTabRoot(const AppConfiguration& configuration, std::optional<WorkflowPresentation> initialWorkflow,
                const Analytics& analytics);
    // The workflow runner (in a margin container when asked); the build's error when the workflow does not build.
    std::expected<std::shared_ptr<WorkflowViewController>, fnd::Error>
    makeWorkflowViewController(WorkflowScreenParameters parameters);

    std::shared_ptr<ui::Window> window() const { return window_.lock(); }
    const std::shared_ptr<StateViewController>& stateViewController();
    const std::shared_ptr<AppConfigurationManager>& manager() const { return manager_; }
    const std::vector<AppConfigurationContext>& preferredConfigurations() const { return preferredConfigurations_; }
    bool canShakeToClearApp() const { return canShakeToClearApp_; }
    const std::shared_ptr<fnd::UserDefaults>& userDefaults() const { return userDefaults_; }
    const std::shared_ptr<CredentialStoreProtocol>& credentialStore() const { return credentialStore_; }
    const Analytics& analytics() const { return analytics_; }
    const std::optional<AppConfiguration>& currentAppConfiguration() const { return currentAppConfiguration_; }

    // --- WorkflowViewControllerDelegate
    bool workflowViewControllerCanBeDismissed(WorkflowViewController& workflowViewController) override;
    // A presented screen that should be dismissed is: will-dismiss, the animated dismissal, then did-dismiss.
    void workflowViewController(WorkflowViewController& workflowViewController,
                                const WorkflowFinishReason& reason) override;
    void workflowViewControllerStepViewControllerWillAppear(WorkflowViewController&, StepViewController&) override {}
    void workflowViewControllerStepViewControllerWillDisappear(WorkflowViewController&, StepViewController&) override {}
    void workflowViewControllerDidRegisterShakeGesture(WorkflowViewController& workflowViewController) override;

    // --- ListNavigationStyleViewControllerDelegate
    void listNavigationStyleViewControllerDidShake(ListNavigationStyleViewController& viewController) override;

protected:
    // The end of every load that is still the latest.
    virtual void handleConfigurationResult(std::expected<AppConfiguration, fnd::Error> result,
                                           const AppConfigurationContext& context);

private:
    // Builds the screens the navigation-style screens open; a workflow that does not build shows its error from
    // the topmost screen and nothing is opened.
    WorkflowScreenFactory makeScreenFactory(std::shared_ptr<Session> fixedSession, bool alwaysDismiss,
                                            WorkflowFactories allWorkflows, std::shared_ptr<Theme> theme,
                                            Analytics analytics);
    void showOpeningError(const fnd::Error& error);
    // The screen the window shows on top: the last presented one, else the root.
    std::shared_ptr<ui::ViewController> topmostViewController() const;
    void askToClearApp();
    void clearApp();
    void showQRScanner(bool animated);
    void showStateScreen(const std::shared_ptr<ui::Window>& window, bool animated);
    void beginLoad(const AppConfigurationContext& context);
    bool isUsable(const AppConfigurationContext& context) const;

    std::weak_ptr<ui::Window> window_;
    std::shared_ptr<StateViewController> stateViewController_;
    std::shared_ptr<AppConfigurationManager> manager_;
    std::vector<AppConfigurationContext> preferredConfigurations_;
    bool canShakeToClearApp_;
    std::shared_ptr<fnd::UserDefaults> userDefaults_;
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    Analytics analytics_;
    std::optional<AppConfiguration> currentAppConfiguration_;
    // Where the current configuration came from: the download's origin, else its active server's.
    std::optional<Origin> currentOrigin_;
    // Counts loads; an answer carries the count its load started with.
    std::uint64_t loadCount_ = 0;
};

} // namespace brivant
