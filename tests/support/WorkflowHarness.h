#pragma once

// The one harness for screen tests of workflows: a workflow built from a JSON definition (with the test plugin's
// step types, or the factories a test passes) runs in a BVWorkflowViewController at the root of a 390 x 844 window
// (or one of the size the options give) on the manual dispatch clock; runners can also be made for a container
// the test puts at the root. Tests drive it as a user would (taps, rows, alerts, typing, back, shake), settle
// the main queue and the clock, and read the top screen, the session, the analytics events and the finish reason.
// Navigation-style screens run in the same window, with WorkflowScreenOwner standing in for the coordinator.
// Header-only: the platform's tests never link the framework.

#include "Configuration/FakeImageLoadingService.h"
#include "Configuration/WorkflowData.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Session/Session.h"
#include "Shell/ListNavigationStyleViewController.h"
#include "Shell/PrimaryWorkflowStyleViewController.h"
#include "Steps/Shared/BVVideoConverter.h"
#include "Workflow/Analytics.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/BVStepViewController.h"
#include "Workflow/BVTableStepViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "Workflow/PollarisStepFactory.h"
#include "Workflow/StepServices.h"
#include "Workflow/WorkflowFactory.h"
#include "dispatch/MainLoop.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "pdf/Document.h"
#include "pdf/View.h"
#include "support/LoopbackServer.h"
#include "support/ReferenceImage.h"
#include "support/TestPlugin.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/AlertController.h"
#include "ui/Control.h"
#include "ui/SplitViewController.h"
#include "ui/TableView.h"
#include "ui/TouchDelivery.h"
#include "ui/TypingSimulation.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The runner's owner: records every call and answers whether the last step keeps its footer.
class RecordingWorkflowDelegate : public brivant::WorkflowViewControllerDelegate {
public:
    bool canBeDismissed = false;
    std::vector<brivant::WorkflowFinishReason> finishes;
    // "willAppear <step>", "willDisappear <step>", "finished", "shake", in order.
    std::vector<std::string> calls;

    bool workflowViewControllerCanBeDismissed(brivant::WorkflowViewController&) override { return canBeDismissed; }
    void workflowViewController(brivant::WorkflowViewController&,
                                const brivant::WorkflowFinishReason& reason) override {
        finishes.push_back(reason);
        calls.push_back("finished");
    }
    void workflowViewControllerStepViewControllerWillAppear(brivant::WorkflowViewController&,
                                                            brivant::StepViewController& screen) override {
        calls.push_back("willAppear " + screen.bvStep()->identifier());
    }
    void workflowViewControllerStepViewControllerWillDisappear(brivant::WorkflowViewController&,
                                                               brivant::StepViewController& screen) override {
        calls.push_back("willDisappear " + screen.bvStep()->identifier());
    }
    void workflowViewControllerDidRegisterShakeGesture(brivant::WorkflowViewController&) override {
        calls.push_back("shake");
    }
};

// Keeps every analytics event it is handed.
class RecordingAnalyticsWorker : public brivant::AnalyticsWorker {
public:
    struct Entry {
        std::string name;
        std::optional<fnd::Any::Map> parameters;
    };
    std::vector<Entry> events;

    void logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) override {
        events.push_back({name, parameters});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& event : events) {
            list.push_back(event.name);
        }
        return list;
    }
};

// Stands in for the app's root coordinator around the navigation-style screens: builds the screen of each workflow
// they open as the coordinator does (a PrimaryWorkflowStyleViewController that it owns as delegate), dismisses a
// presented workflow screen when its run ends (will-dismiss, the animated dismissal, then did-dismiss) and hears
// the list's shakes.
class WorkflowScreenOwner : public brivant::WorkflowViewControllerDelegate,
                            public brivant::ListNavigationStyleViewControllerDelegate,
                            public std::enable_shared_from_this<WorkflowScreenOwner> {
public:
    // Handed to every screen built here.
    brivant::WorkflowFactories allWorkflows;
    // "built <id>", "not built <id>", "finished <id>", "shake <id>", "list shake", in order.
    std::vector<std::string> calls;

    // Builds on the presentation's session, or on `session` when one is given (the list's factory).
    brivant::WorkflowScreenFactory factory(std::shared_ptr<brivant::Session> session = nullptr) {
        std::weak_ptr<WorkflowScreenOwner> weak = shared_from_this();
        return
            [weak, session](
                const brivant::WorkflowPresentation& presentation) -> std::shared_ptr<brivant::WorkflowViewController> {
                auto owner = weak.lock();
                return owner ? owner->make(presentation, session ? session : presentation.session) : nullptr;
            };
    }

    // None, noted, when the workflow does not build.
    std::shared_ptr<brivant::PrimaryWorkflowStyleViewController>
    make(const brivant::WorkflowPresentation& presentation, const std::shared_ptr<brivant::Session>& session,
         std::optional<brivant::WorkflowPresentation> initialWorkflow = std::nullopt) {
        const auto& id = presentation.workflow->data().id;
        auto built = presentation.workflow->build(session);
        if (!built) {
            calls.push_back("not built " + id);
            return nullptr;
        }
        auto screen = std::make_shared<brivant::PrimaryWorkflowStyleViewController>(
            *built, allWorkflows, std::move(initialWorkflow), presentation.shouldDismiss, presentation.willDismiss,
            presentation.didDismiss, brivant::Theme::current(), std::nullopt, factory());
        screen->setWorkflowDelegate(shared_from_this());
        screen->setIsDiscardable(presentation.isDiscardable);
        calls.push_back("built " + id);
        return screen;
    }

    bool workflowViewControllerCanBeDismissed(brivant::WorkflowViewController& screen) override {
        auto* presented = dynamic_cast<brivant::PresentedWorkflow*>(&screen);
        return !presented || presented->shouldDismiss();
    }
    void workflowViewController(brivant::WorkflowViewController& screen,
                                const brivant::WorkflowFinishReason& reason) override {
        calls.push_back("finished " + screen.workflow()->id());
        auto* presented = dynamic_cast<brivant::PresentedWorkflow*>(&screen);
        if (presented && !presented->shouldDismiss()) {
            return;
        }
        auto presenting = screen.asViewController()->presentingViewController();
        if (!presenting) {
            return;
        }
        if (auto willDismiss = presented ? presented->willDismiss() : nullptr) {
            willDismiss(reason);
        }
        presenting->dismiss(true, [didDismiss = presented ? presented->didDismiss() : nullptr, reason] {
            if (didDismiss) {
                didDismiss(reason);
            }
        });
    }
    void workflowViewControllerStepViewControllerWillAppear(brivant::WorkflowViewController&,
                                                            brivant::StepViewController&) override {}
    void workflowViewControllerStepViewControllerWillDisappear(brivant::WorkflowViewController&,
                                                               brivant::StepViewController&) override {}
    void workflowViewControllerDidRegisterShakeGesture(brivant::WorkflowViewController& screen) override {
        calls.push_back("shake " + screen.workflow()->id());
    }
    void listNavigationStyleViewControllerDidShake(brivant::ListNavigationStyleViewController&) override {
        calls.push_back("list shake");
    }
};

class WorkflowHarness : public vctest::WindowHarness {
public:
    struct Options {
        // Tried in order; the test plugin's types, then the Pollaris types, when empty.
        std::vector<std::shared_ptr<const brivant::StepFactory>> stepFactories;
        // Tried after those.
        std::vector<std::shared_ptr<const brivant::StepFactory>> additionalStepFactories;
        // Services without network, credentials or images when none.
        std::shared_ptr<brivant::StepServices> services;
        // The app's session, of which the workflow's is a child; a fresh one when none.
        std::shared_ptr<brivant::Session> session;
        bool isDiscardable = true;
        // Off: the runner gets no analytics at all.
        bool analytics = true;
        // Starts a loopback server before the workflow is built (its URL can go into the definition).
        bool withServer = false;
        // The runner's, handed to every screen.
        std::optional<fnd::URL> outputDirectory;
        // The window's size in points.
        ui::Size windowSize{390, 844};
        // The runner shows beside a stand-in sidebar, as a tablet shows a tab's workflow (the window needs a
        // tablet's idiom and a regular width for both to show).
        bool besideSidebar = false;
    };

    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    std::shared_ptr<RecordingWorkflowDelegate> delegate = std::make_shared<RecordingWorkflowDelegate>();
    std::shared_ptr<RecordingAnalyticsWorker> worker = std::make_shared<RecordingAnalyticsWorker>();
    std::unique_ptr<LoopbackServer> server;
    std::shared_ptr<brivant::BVWorkflowViewController> runner;

    WorkflowHarness() : WorkflowHarness(Options()) {}
    explicit WorkflowHarness(Options options) : options_(std::move(options)) {
        if (!options_.session) {
            options_.session = std::make_shared<brivant::Session>(
                brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
                brivant::URLFormatter(), std::nullopt, std::nullopt, std::make_shared<brivant::BVVideoConverter>());
        }
        if (!options_.services) {
            options_.services = std::make_shared<brivant::StepServices>(
                nullptr, nullptr, nullptr, brivant::LocalizationService{}, nullptr, nullptr,
                std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
        }
        if (options_.stepFactories.empty()) {
            options_.stepFactories = {
                std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{plugin}),
                std::make_shared<brivant::PollarisStepFactory>()};
        }
        options_.stepFactories.insert(options_.stepFactories.end(), options_.additionalStepFactories.begin(),
                                      options_.additionalStepFactories.end());
        if (options_.withServer) {
            server = std::make_unique<LoopbackServer>();
        }
        window->setFrame(ui::Rect(ui::Point(), options_.windowSize));
    }
    ~WorkflowHarness() {
        if (window->rootViewController()) {
            window->setRootViewController(nullptr);
        }
        dispatch::drainMain();
    }

    const Options& options() const { return options_; }

    // The factory of a workflow definition: {"id", "identifier", "name", "steps": [...], "navigationRules": [...]}.
    std::shared_ptr<brivant::WorkflowFactory> factory(const std::string& workflowJson) const {
        brivant::testing::FakeImageLoadingService images;
        auto data = brivant::WorkflowData::parse(fnd::Json::parse(workflowJson), images, options_.session);
        if (!data) {
            ADD_FAILURE() << "the definition does not read: " << data.error().description();
            return nullptr;
        }
        return std::make_shared<brivant::WorkflowFactory>(
            *data, brivant::WorkflowFactory::Dependencies{
                       brivant::StepContext{"App", data->name.value_or(""), brivant::Theme::current(), std::nullopt},
                       options_.stepFactories, options_.services});
    }

    // Builds the workflow of a definition; none (with the failure reported) when it cannot be built.
    std::shared_ptr<brivant::Workflow> build(const std::string& workflowJson) const {
        auto made = factory(workflowJson);
        if (!made) {
            return nullptr;
        }
        auto built = made->build(options_.session);
        if (!built) {
            ADD_FAILURE() << "the workflow does not build: " << built.error().description();
            return nullptr;
        }
        return *built;
    }

    // Builds the workflow and shows it in a new runner; false (with the failure reported) when it cannot be built.
    bool start(const std::string& workflowJson) {
        auto built = build(workflowJson);
        if (!built) {
            return false;
        }
        start(built);
        return true;
    }

    // Shows a built workflow in a new runner, set up as the options say, and lets its first screen appear.
    void start(std::shared_ptr<brivant::Workflow> workflow) {
        show(std::move(workflow));
        settle();
    }

    // The same without settling: the window shows the runner, nothing has run on the main queue or the clock yet.
    void show(std::shared_ptr<brivant::Workflow> workflow) {
        runner = makeRunner(std::move(workflow));
        if (!options_.besideSidebar) {
            showRoot(runner);
            return;
        }
        auto sidebar = std::make_shared<ui::ViewController>();
        sidebar->loadViewIfNeeded();
        sidebar->view()->setBackgroundColor(ui::Color::secondarySystemBackground());
        auto split = std::make_shared<ui::SplitViewController>();
        split->setViewControllers({sidebar, runner});
        showRoot(split);
    }

    // A runner set up as the options say, for a container to hold; `runner` stays as it is.
    std::shared_ptr<brivant::BVWorkflowViewController> makeRunner(std::shared_ptr<brivant::Workflow> workflow) {
        std::optional<brivant::Analytics> analytics;
        if (options_.analytics) {
            analytics = brivant::Analytics{{worker}};
        }
        auto made = std::make_shared<brivant::BVWorkflowViewController>(std::move(workflow), brivant::Theme::current(),
                                                                        analytics);
        made->setWorkflowDelegate(delegate);
        made->setIsDiscardable(options_.isDiscardable);
        made->setOutputDirectory(options_.outputDirectory);
        return made;
    }

    // Shows a runner made elsewhere (a navigation-style screen) as it is, without settling.
    void show(std::shared_ptr<brivant::BVWorkflowViewController> made) {
        runner = std::move(made);
        showRoot(runner);
    }

    // Puts a screen (a container of runners, say) at the window's root, without settling.
    void showRoot(const std::shared_ptr<ui::ViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // The window draws at one pixel per point in the given style from now on.
    void setInterfaceStyle(ui::UserInterfaceStyle style) {
        auto traits = window->traitCollection();
        traits.userInterfaceStyle = style;
        traits.displayScale = 1;
        window->setTraitCollection(traits);
    }

    // --- Reading
    std::shared_ptr<brivant::Workflow> workflow() const { return runner->workflow(); }
    std::shared_ptr<brivant::Session> session() const { return runner->workflow()->session(); }
    // The step screen on top; none when the stack is empty.
    std::shared_ptr<brivant::StepViewController> top() const {
        return std::dynamic_pointer_cast<brivant::StepViewController>(runner->topViewController());
    }
    template <class Screen> std::shared_ptr<Screen> top() const {
        return std::dynamic_pointer_cast<Screen>(runner->topViewController());
    }
    std::string topIdentifier() const {
        auto screen = top();
        return screen ? screen->bvStep()->identifier() : std::string();
    }
    std::size_t depth() const { return runner->viewControllers().size(); }
    // The first reason the delegate heard; none before.
    std::optional<brivant::WorkflowFinishReason> finishReason() const {
        return delegate->finishes.empty() ? std::nullopt : std::optional(delegate->finishes.front());
    }
    std::vector<std::string> eventNames() const { return worker->names(); }
    // The alert or sheet over the runner.
    std::shared_ptr<ui::AlertController> alert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(runner->presentedViewController());
    }

    // --- Acting, each followed by settling
    // The continue button of the top screen's footer, the app's own or a Pollaris one (false when it is hidden or
    // missing); of another runner's top screen (a presented workflow) when one is given.
    bool tapContinue(const std::shared_ptr<brivant::BVWorkflowViewController>& on = nullptr) {
        return tapFooter(true, on);
    }
    // The skip button of an optional step.
    bool tapSkip() { return tapFooter(false); }
    // The top screen's Cancel bar item.
    bool tapCancel() {
        auto screen = top();
        auto item = screen ? screen->cancelButtonItem() : nullptr;
        bool pressed = item && item->press();
        settle();
        return pressed;
    }
    bool tapRow(long row, long section = 0) {
        auto screen = top<ui::ViewController>();
        auto table = screen ? findTable(*screen->view()) : nullptr;
        if (!table) {
            return false;
        }
        table->tapRow(ui::IndexPath::forRow(row, section));
        settle();
        return true;
    }
    bool answerAlert(const std::string& actionTitle) {
        auto shown = alert();
        bool tapped = shown && shown->simulateTap(actionTitle);
        settle();
        return tapped;
    }
    // A finger's tap at the middle of the view as the window shows it; false when it reaches nothing that reacts.
    bool touch(const ui::View& view) {
        window->layoutIfNeeded();
        const auto area = view.convertTo(view.bounds(), nullptr);
        bool reacted = ui::TouchDelivery(window).tap({area.midX(), area.midY()});
        settle();
        return reacted;
    }
    bool typeText(ui::View& input, const std::string& text) {
        bool typed = ui::typeText(input, text);
        settle();
        return typed;
    }
    // The navigation bar's back button.
    bool tapBack() {
        bool popped = runner->simulateBackButtonTap();
        settle();
        return popped;
    }
    void shake() {
        window->sendShake();
        settle();
    }

    // The first table inside the view, depth first.
    static std::shared_ptr<ui::TableView> findTable(ui::View& view) {
        for (const auto& subview : view.subviews()) {
            if (auto table = std::dynamic_pointer_cast<ui::TableView>(subview)) {
                return table;
            }
            if (auto inner = findTable(*subview)) {
                return inner;
            }
        }
        return nullptr;
    }

    // --- Comparing
    // Draws the window until what it shows is final. A PDF page the worker has not drawn yet shows an older
    // rendering (or a grey page) and asks to be drawn again once the new one is in; only a drawing shows which
    // pages a screen asks for.
    void settleDrawing() {
        // A screen without PDF pages is compared as it is, its main queue left as the test left it.
        if (!showsPdfPages(*window)) {
            return;
        }
        for (int round = 0; round < 8; ++round) {
            window->layoutIfNeeded();
            ui::renderToImage(*window);
            bool drawn =
                dispatch::runMainUntil([] { return !pdf::detail::isRenderingPending(); }, dispatch::Seconds(60));
            EXPECT_TRUE(drawn) << "the PDF worker still draws a minute later";
            dispatch::drainMain();
            if (!needsDisplay(*window)) {
                return;
            }
        }
    }

    void expectMatchesReference(const std::filesystem::path& directory, const std::string& name) {
        settleDrawing();
        window->layoutIfNeeded();
        testsupport::expectMatchesReference(*window, directory, name);
    }

private:
    bool tapFooter(bool primary, const std::shared_ptr<brivant::BVWorkflowViewController>& on = nullptr) {
        auto topScreen = frontmostStepScreen(on ? on->topViewController() : runner->topViewController());
        bool tapped = false;
        if (auto screen = std::dynamic_pointer_cast<brivant::BVStepViewController>(topScreen)) {
            auto footer = screen->navigationFooterView();
            auto button = primary ? footer->primaryButton() : footer->secondaryButton();
            tapped = button && !footer->isHidden() && ui::simulateTap(*button);
        } else if (auto pollaris = std::dynamic_pointer_cast<pollaris::PLQStepViewController>(topScreen)) {
            const auto& footer = pollaris->navigationFooterView();
            std::shared_ptr<ui::Control> button;
            if (footer) {
                button = primary ? std::shared_ptr<ui::Control>(footer->continueButton()) : footer->skipButton();
            }
            // A button the footer leaves out (alpha 0, hidden) takes no tap.
            tapped = button && ui::simulateTap(*button);
        } else {
            return false;
        }
        settle();
        return tapped;
    }

    static bool showsPdfPages(const ui::View& view) {
        if (view.isHidden()) {
            return false;
        }
        if (dynamic_cast<const pdf::View*>(&view) || dynamic_cast<const pdf::ThumbnailView*>(&view)) {
            return true;
        }
        return std::ranges::any_of(view.subviews(), [](const auto& subview) { return showsPdfPages(*subview); });
    }

    // A view the drawing skips keeps its requests: it does not count.
    static bool needsDisplay(const ui::View& view) {
        if (view.isHidden() || view.alpha() <= 0) {
            return false;
        }
        return view.needsDisplay() ||
               std::ranges::any_of(view.subviews(), [](const auto& subview) { return needsDisplay(*subview); });
    }

    // The step screen that a step screen shows over itself as its last child (an embedded question), else itself.
    static std::shared_ptr<ui::ViewController> frontmostStepScreen(std::shared_ptr<ui::ViewController> screen) {
        while (screen && !screen->children().empty() &&
               std::dynamic_pointer_cast<brivant::StepViewController>(screen->children().back())) {
            screen = screen->children().back();
        }
        return screen;
    }

    Options options_;
};

} // namespace testsupport
