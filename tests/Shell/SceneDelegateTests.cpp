/*
 * Drives a scene delegate as a host program would: write a bundle, make the delegate, connect a
 * window scene, then open links or continue activities. Results are read from the window's root
 * controller, from what it presents, from the requests a loopback server counted and from the
 * cache file on disk. Id 12 is the bundled app and id 20 the one the server offers, so waiting for
 * an id also tells which source was loaded. The fixture swaps process-wide state such as the main
 * bundle and the keychain, and its destructor puts that back. Bundle and delegate settings go in
 * before the scene connects.
 */
#include "Shell/BVSceneDelegate.h"

#include "Configuration/Localizations.h"
#include "Shell/AppConfigurationManager.h"
#include "Shell/BrivantSchemeManager.h"
#include "Shell/EventService.h"
#include "Shell/ListNavigationController.h"
#include "Shell/ListNavigationStyleViewController.h"
#include "Shell/PrimaryWorkflowStyleViewController.h"
#include "Steps/Scanners/QRScannerViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/LoopbackServer.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"
#include "support/TestPlugin.h"
#include "support/WorkflowHarness.h"
#include "ui/AlertController.h"
#include "ui/AppearanceDefaults.h"
#include "ui/Application.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using brivant::AppConfigurationContext;
using brivant::BVSceneDelegate;

namespace {

// The identifier also makes the uuid and the text: "a" gives uuid "u-a" and text "Note a". The
// end-to-end test compares the identifiers it walks through, so they must stay distinct within a
// workflow.
fnd::Json sceneNote(const std::string& identifier) {
    return {{"type", "note"}, {"identifier", identifier}, {"uuid", "u-" + identifier}, {"text", "Note " + identifier}};
}

// Workflow 1 "Rounds": a note, a step of a type nothing builds, a note; workflow 2 "Checks": one note.
fnd::Json sceneDefinition(int id, const std::string& style) {
    // Sits between two notes so that a walk through the workflow has to get past it: the
    // end-to-end test expects "a", "heat", "b".
    fnd::Json unsupported = {{"type", "thermal_camera"}, {"identifier", "heat"}, {"uuid", "u-heat"}};
    // The id is what waitForApp() looks for, so two definitions used in one test need different
    // ids; otherwise a wait could be met by the app already loaded.
    return fnd::Json{{"id", id},
                     {"name", "App " + std::to_string(id)},
                     {"navigationStyle", style},
                     {"servers", {{{"id", 1}, {"url", "https://api.example/v1"}}}},
                     {"workflows",
                      {{{"id", 1},
                        {"identifier", "rounds"},
                        {"name", "Rounds"},
                        {"steps", {sceneNote("a"), unsupported, sceneNote("b")}}},
                       {{"id", 2}, {"identifier", "checks"}, {"name", "Checks"}, {"steps", {sceneNote("c")}}}}}};
}

// What the host's scene delegate overrides: the sources it prefers.
class PreferringSceneDelegate : public BVSceneDelegate {
public:
    // Filled by the test before the scene connects. The override hands it back whatever links were
    // opened.
    std::vector<AppConfigurationContext> preferred;
    std::vector<AppConfigurationContext> preferredConfigurations(const ui::OpenURLContexts&) override {
        return preferred;
    }
};

// A scene delegate that makes no coordinator when its scene connects.
class CoordinatorlessSceneDelegate : public BVSceneDelegate {
public:
    // Reports success without calling the base class, so none of the base's connection work runs
    // and rootCoordinator() stays null although the scene counts as connected.
    std::expected<void, fnd::Error> sceneWillConnect(const std::shared_ptr<ui::Scene>&,
                                                     const std::shared_ptr<ui::SceneSession>&,
                                                     const ui::SceneConnectionOptions&) override {
        return {};
    }
};

// A host program's set-up: the app container, its main bundle, the manual clock, and scenes it connects.
class SceneHostTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the harness, the scenes and the server
    // that are declared below it.
    testsupport::TemporaryContainer container;
    testsupport::TempDirectory bundleDirectory;
    testsupport::LoopbackServer server;
    // Its manual clock runs the app's time; its footer taps walk workflows.
    testsupport::WorkflowHarness harness;
    // Member initializers run before the constructor body and before a test can call makeBundle(),
    // so this still is the bundle from before the test.
    std::shared_ptr<fnd::Bundle> previousMain = fnd::Bundle::main();
    std::shared_ptr<brivant::Theme> previousTheme = brivant::Theme::current();
    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    // Holds the scenes made by connect(), so that the destructor can reach their delegates and
    // empty their windows.
    std::vector<std::shared_ptr<ui::WindowScene>> scenes;
    std::vector<fnd::URL> published;
    // One slot for the whole fixture: a second makeDelegate() replaces the first delegate's
    // subscription, while the links already in published stay there.
    std::optional<rx::AnyCancellable> subscription;

    // Both stores are shared by the whole process, so they are replaced before a test makes its
    // delegate and reset to null in the destructor.
    SceneHostTest() {
        sec::Keychain::setShared(std::make_shared<sec::InMemoryKeychain>());
        sec::CredentialStateProvider::setShared(std::make_shared<sec::ScriptedCredentialStateProvider>());
    }
    // The order matters. Windows let go of their controllers first, then the main queue is drained
    // while the test's bundle, theme and keychain are still installed, and only after that are the
    // scenes dropped and the shared state put back for the next test.
    ~SceneHostTest() override {
        for (const auto& scene : scenes) {
            // Both checks are needed: the cast gives null for any other kind of delegate, and a
            // delegate whose connection made no window has nothing to empty.
            if (auto delegate = std::dynamic_pointer_cast<BVSceneDelegate>(scene->delegate());
                delegate && delegate->window()) {
                delegate->window()->setRootViewController(nullptr);
            }
        }
        dispatch::drainMain();
        scenes.clear();
        subscription.reset();
        fnd::Bundle::setMain(previousMain);
        brivant::Theme::setCurrent(previousTheme);
        ui::AppearanceDefaults::removeAll();
        sec::Keychain::setShared(nullptr);
        sec::CredentialStateProvider::setShared(nullptr);
    }

    // The main bundle, with the definition as its "app.json" when one is given.
    void makeBundle(const std::optional<fnd::Json>& definition) {
        if (definition) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the bundle is created over the directory. With no definition the
            // bundle is still made, only without an "app.json".
            std::ofstream(bundleDirectory.path() / "app.json") << definition->dump();
        }
        fnd::Bundle::setMain(fnd::Bundle::create(bundleDirectory.path()));
    }
    std::string bundleDefinition() const { return (bundleDirectory.path() / "app.json").string(); }

    // Makes a delegate of the given class with the test plugin installed and its event service
    // listened to, but does not connect it. Tests use the gap to set scheme managers, preferred
    // sources or a later container.
    template <class Delegate = BVSceneDelegate> std::shared_ptr<Delegate> makeDelegate() {
        auto delegate = std::make_shared<Delegate>();
        delegate->dependencies().plugins = {plugin};
        // Every link the event service hears.
        subscription = delegate->dependencies()
                           .eventService->template publisher<fnd::URL>(brivant::Event::applicationOpensURL())
                           .subscribe({[this](const std::optional<fnd::URL>& url) {
                                           if (url) {
                                               published.push_back(*url);
                                           }
                                       },
                                       [](const rx::Completion<fnd::Error>&) {}});
        return delegate;
    }
    // Launch links travel in the connection options, in the order given, unlike open(), which
    // delivers a link to a scene already connected. The scene is recorded before it connects, so
    // the destructor handles it even when the connection fails.
    std::shared_ptr<ui::WindowScene> connect(const std::shared_ptr<BVSceneDelegate>& delegate,
                                             const std::vector<std::string>& launchLinks = {}) {
        auto scene = ui::WindowScene::create(delegate);
        scenes.push_back(scene);
        ui::SceneConnectionOptions options;
        for (const auto& link : launchLinks) {
            options.urlContexts.push_back({fnd::URL::parse(link).value(), {}});
        }
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot be
        // used in a function that returns the scene.
        EXPECT_TRUE(scene->connect(options));
        settle();
        return scene;
    }
    // Does not settle, so a caller can look at the state right after the link arrives, such as the
    // controller shown while the new app loads. Callers that want the outcome settle or wait
    // themselves.
    static void open(const std::shared_ptr<ui::WindowScene>& scene, const std::string& link) {
        scene->openURLContexts({{fnd::URL::parse(link).value(), {}}});
    }

    void settle() { harness.settle(); }
    // Runs the main loop until the predicate holds or 20 seconds pass. The answer is taken before
    // the final settle(), which then lets follow-up work such as presentations finish before the
    // caller looks at the screen.
    bool waitFor(const std::function<bool()>& predicate) {
        bool met = dispatch::runMainUntil(predicate, dispatch::Seconds(20));
        settle();
        return met;
    }
    // Needs a delegate that has a coordinator, since the pointer is followed unchecked. Having no
    // configuration yet counts as not met, so the wait can begin before anything has loaded.
    bool waitForApp(const BVSceneDelegate& delegate, std::int64_t id) {
        return waitFor([&] {
            const auto& current = delegate.rootCoordinator()->currentAppConfiguration();
            return current && current->id == id;
        });
    }

    // Gives null for a null controller, for one that presents nothing and for one that presents
    // something else, so callers need a single null check.
    static std::shared_ptr<brivant::BVWorkflowViewController>
    presentedRunner(const std::shared_ptr<ui::ViewController>& over) {
        return std::dynamic_pointer_cast<brivant::BVWorkflowViewController>(over ? over->presentedViewController()
                                                                                 : nullptr);
    }
    static std::optional<std::string> modalWorkflowId(const AppConfigurationContext& context) {
        const auto& info = context.modalWorkflowInfo();
        return info ? info->workflowId : std::nullopt;
    }
    std::string appLink(const std::string& extra = "") const {
        return "bvapp://127.0.0.1:" + std::to_string(server.port()) + "/p?app_id=20&authorization=k" + extra;
    }
};

using SceneDelegate = SceneHostTest;
using AppEndToEnd = SceneHostTest;

// Covers two ways of having nothing to load: a bundle without a definition, and a delegate without
// a coordinator. In both, a link is still published but changes no screen and causes no request.
TEST_F(SceneDelegate, WithoutADefinitionTheScannerShowsAndLinksOnlyReachTheEventService) {
    makeBundle(std::nullopt);
    auto delegate = makeDelegate();
    EXPECT_FALSE(delegate->bundleJSONPath());
    auto scene = connect(delegate);

    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_EQ(delegate->window()->windowScene(), scene);
    auto scanner =
        std::dynamic_pointer_cast<brivant::QRScannerViewController>(delegate->window()->rootViewController());
    ASSERT_NE(scanner, nullptr);

    open(scene, "bvapp://host/p?uuid=1");
    settle();
    // Compares the instance and not just the class, so a scanner that was rebuilt for the link
    // would fail here.
    EXPECT_EQ(delegate->window()->rootViewController(), scanner);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].absoluteString(), "bvapp://host/p?uuid=1");

    // A delegate whose connection made no coordinator reloads nothing either.
    auto bare = makeDelegate<CoordinatorlessSceneDelegate>();
    // A manager built with these same values accepts this kind of link in the scheme manager test
    // below, so the missing request comes from the missing coordinator and not from a link nobody
    // takes.
    bare->setUrlSchemeManagers({std::make_shared<brivant::BrivantSchemeManager>("v1", "127.0.0.1", 1)});
    auto bareScene = connect(bare);
    open(bareScene, appLink());
    settle();
    EXPECT_EQ(bare->rootCoordinator(), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(published.size(), 2u) << "the second delegate's own event service hears it";
}

// A host may set its container root after making the delegate: all of the app's files go there, none to the root of
// the moment the delegate was made.
TEST_F(SceneDelegate, TheContainerIsTheOneOfTheConnection) {
    makeBundle(sceneDefinition(12, "list"));
    auto delegate = makeDelegate();
    // Created after the delegate and before the connection; that position is the point of the
    // test. Moved above makeDelegate(), it would no longer tell the two moments apart.
    testsupport::TemporaryContainer later;
    connect(delegate);
    ASSERT_TRUE(waitForApp(*delegate, 12));
    const auto cache = std::filesystem::path("Documents") / ".env";
    // The cache file may appear after the app is current, so it is waited for. Only once it exists
    // under the later root does its absence from the first one mean anything.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(later.root() / cache); }));
    EXPECT_FALSE(std::filesystem::exists(container.root() / cache));
}

// Passes two links at launch: the first one, uuid=2, decides, and workflow 2 is presented over the
// bundled app without the server being involved.
TEST_F(SceneDelegate, ALaunchLinkNamesTheWorkflowTheBundledAppOpens) {
    makeBundle(sceneDefinition(12, "list"));
    // Set before connecting, as in the other tests that check what a loaded app has on screen.
    fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
    auto delegate = makeDelegate();
    EXPECT_EQ(delegate->bundleJSONPath(), bundleDefinition());
    // The host's own path is carried, not read.
    delegate->setBundleJSONPath("/nowhere/app.json");
    connect(delegate, {"bvapp://open?uuid=2", "bvapp://open?uuid=1"});

    const auto& preferred = delegate->rootCoordinator()->preferredConfigurations();
    ASSERT_EQ(preferred.size(), 1u);
    // The source is a variant, and get_if gives null when it holds something other than a file,
    // which the assertion below catches before the path is read.
    const auto* file = std::get_if<AppConfigurationContext::File>(&preferred[0].source);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path, bundleDefinition());
    EXPECT_EQ(modalWorkflowId(preferred[0]), "2");

    ASSERT_TRUE(waitForApp(*delegate, 12));
    auto linked = presentedRunner(delegate->window()->rootViewController());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->workflow()->id(), "2");
}

// Follows one delegate from app 12 to app 20 by a link, then back to 12 by a web activity. Since
// the ids differ, each wait can only be met by the reload just triggered.
TEST_F(SceneDelegate, OpenedLinksGoToTheFirstAcceptingSchemeManager) {
    makeBundle(sceneDefinition(12, "list"));
    fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
    // Only the path of the first manager's version is routed; a request made by the second one
    // would ask for "v2" and fail the path check.
    server.route("GET", "/p/api/v1/apps/20.json",
                 testsupport::LoopbackResponse{200, {}, sceneDefinition(20, "list").dump()});
    auto delegate = makeDelegate();
    delegate->setUrlSchemeManagers({std::make_shared<brivant::BrivantSchemeManager>("v1", "127.0.0.1", 1),
                                    std::make_shared<brivant::BrivantSchemeManager>("v2", "127.0.0.1", 1)});
    auto scene = connect(delegate);
    ASSERT_TRUE(waitForApp(*delegate, 12));

    open(scene, appLink("&workflow_id=1"));
    // Checked straight after open(), before anything settles: the state screen replaces the old
    // app at once and stays only until the new one is ready.
    EXPECT_NE(std::dynamic_pointer_cast<brivant::StateViewController>(delegate->window()->rootViewController()),
              nullptr);
    ASSERT_TRUE(waitForApp(*delegate, 20));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/p/api/v1/apps/20.json");
    // The link's parameters are split up: app_id went into the path as "20.json", authorization is
    // the whole query, and workflow_id is not sent but picks the workflow presented below.
    EXPECT_EQ(server.requests()[0].query, "authorization=k");
    auto linked = presentedRunner(delegate->window()->rootViewController());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->workflow()->id(), "1");
    ASSERT_EQ(published.size(), 1u);

    // An activity never asks the scheme managers: the bundled app comes back, with the workflow its link names.
    auto activity = std::make_shared<ui::UserActivity>(ui::UserActivity::browsingWebType);
    // Carries app_id=20 on purpose. If activities went through the scheme managers, app 20 would
    // be asked for again and the request count would rise to 2.
    activity->setWebpageURL(fnd::URL::parse("https://127.0.0.1/p?app_id=20&authorization=k&workflow_id=2").value());
    scene->continueUserActivity(activity);
    ASSERT_TRUE(waitForApp(*delegate, 12));
    EXPECT_EQ(server.requestCount(), 1u);
    linked = presentedRunner(delegate->window()->rootViewController());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->workflow()->id(), "2");
    EXPECT_EQ(published.size(), 2u);

    // One without a web page is not looked at.
    scene->continueUserActivity(std::make_shared<ui::UserActivity>("example.activity"));
    settle();
    EXPECT_EQ(published.size(), 2u);
}

// Connects a plain scene that is not a window scene, which is why it goes round the connect()
// helper. The connection succeeds, yet the delegate makes neither window nor coordinator.
TEST_F(SceneDelegate, OtherScenesAreIgnored) {
    makeBundle(sceneDefinition(12, "list"));
    auto delegate = makeDelegate();
    auto scene = std::make_shared<ui::Scene>(std::make_shared<ui::SceneSession>("other", "external"));
    scene->setDelegate(delegate);
    EXPECT_TRUE(scene->connect());
    settle();
    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_EQ(delegate->rootCoordinator(), nullptr);
}

// One continuous run whose stages build on each other: the bundled list app, a workflow walked to
// its end, another app by link, a second launch from the cache, and a clear that ends at the
// scanner. Moving a stage changes what later ones find in the cache and the request count.
TEST_F(AppEndToEnd, AHostRunsTheAppThroughLinksTheCacheAndAClear) {
    auto references = testsupport::sourcePath("tests/Shell/reference");
    makeBundle(sceneDefinition(12, "list"));
    fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
    auto tabs = sceneDefinition(20, "tab_bar");
    // Names both workflows of the definition as tabs, which gives the two view controllers
    // expected once the app has loaded.
    tabs["navigationWorkflow1Id"] = 1;
    tabs["navigationWorkflow2Id"] = 2;
    server.route("GET", "/p/api/v1/apps/20.json", testsupport::LoopbackResponse{200, {}, tabs.dump()});

    auto delegate = makeDelegate();
    delegate->setUrlSchemeManagers({std::make_shared<brivant::BrivantSchemeManager>("v1", "127.0.0.1", 1)});
    auto scene = connect(delegate);
    ASSERT_TRUE(waitForApp(*delegate, 12));
    auto window = delegate->window();
    auto list = std::dynamic_pointer_cast<brivant::ListNavigationController>(window->rootViewController());
    ASSERT_NE(list, nullptr);
    window->layoutIfNeeded();
    testsupport::expectMatchesReference(*window, references, "app-list");

    // A row opens its workflow; the footer walks it, the step nothing builds included, to its end.
    auto screen = std::dynamic_pointer_cast<brivant::ListNavigationStyleViewController>(list->topViewController());
    ASSERT_NE(screen, nullptr);
    screen->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
    settle();
    auto runner = presentedRunner(screen);
    ASSERT_NE(runner, nullptr);
    std::vector<std::string> shown;
    // The runner loses its presenting controller when the workflow ends. Three steps are expected;
    // the limit of five keeps a runner that never closes from looping forever.
    while (runner->presentingViewController() && shown.size() < 5) {
        auto top = std::dynamic_pointer_cast<brivant::StepViewController>(runner->topViewController());
        ASSERT_NE(top, nullptr);
        shown.push_back(top->bvStep()->identifier());
        ASSERT_TRUE(harness.tapContinue(runner)) << shown.back();
        settle();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "heat", "b"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // An app link loads another app, which becomes the cache.
    auto cache = container.manager()->documentsDirectory() / ".env";
    // This overload throws when the file is missing, so it also requires that app 12 has already
    // been cached.
    auto cachedBefore = std::filesystem::last_write_time(cache);
    open(scene, appLink());
    EXPECT_NE(std::dynamic_pointer_cast<brivant::StateViewController>(window->rootViewController()), nullptr);
    ASSERT_TRUE(waitForApp(*delegate, 20));
    // The app can be current before its cache file is written, so pending writes are finished
    // before the time is compared.
    brivant::AppConfigurationManager::awaitCacheWrites();
    EXPECT_NE(std::filesystem::last_write_time(cache), cachedBefore);
    auto tabBar = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController());
    ASSERT_NE(tabBar, nullptr);
    EXPECT_EQ(tabBar->viewControllers().size(), 2u);
    window->layoutIfNeeded();
    testsupport::expectMatchesReference(*window, references, "app-tabs");

    // The next launch prefers the cache: the same app, no request.
    window->setRootViewController(nullptr);
    auto next = makeDelegate<PreferringSceneDelegate>();
    // The bundle still holds app 12 and the server has been asked once. Reaching app 20 with the
    // count still at 1 therefore shows that the cache was the source.
    next->preferred = {AppConfigurationContext{AppConfigurationContext::Cached{}}};
    next->setCanShakeToClearApp(true);
    connect(next);
    ASSERT_TRUE(waitForApp(*next, 20));
    EXPECT_EQ(server.requestCount(), 1u);
    ASSERT_NE(std::dynamic_pointer_cast<ui::TabBarController>(next->window()->rootViewController()), nullptr);

    next->window()->sendShake();
    settle();
    // The last controller in the chain is the topmost one. The empty case is handled first because
    // back() on an empty vector is undefined; the null then fails the assertion below.
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(
        next->window()->presentationChain().empty() ? nullptr : next->window()->presentationChain().back());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->simulateTap(brivant::localizedString("alert.deleteTitle")));
    settle();
    // The scanner appears although "app.json" is still in the bundle: clearing does not fall back
    // to app 12 here, and the cache file is gone as well.
    ASSERT_NE(std::dynamic_pointer_cast<brivant::QRScannerViewController>(next->window()->rootViewController()),
              nullptr);
    EXPECT_FALSE(std::filesystem::exists(cache));
    // The scanner finds no camera off the main queue; its alert comes when that answer does.
    EXPECT_TRUE(waitFor([&] {
        const auto& chain = next->window()->presentationChain();
        return !chain.empty() && std::dynamic_pointer_cast<ui::AlertController>(chain.back()) != nullptr;
    }));
    next->window()->layoutIfNeeded();
    testsupport::expectMatchesReference(*next->window(), references, "app-qr-scanner");
}

} // namespace
