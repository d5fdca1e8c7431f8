/*
 * Drives a root coordinator through whole app loads and checks which screen ends up in the window
 * and what is stored or wiped on the way. A test builds a JSON definition, hands it over as a file
 * or through a loopback server, makes a coordinator, and runs the main loop until the new
 * configuration is current. It then reads the window's root and whatever is presented over it, or
 * calls showApp directly with an edited copy of the configuration. makeCoordinator has to run
 * before the helpers that load, wait or read credentials, since they use the coordinator without
 * checking it. Keychain, theme, appearance defaults and user defaults are reached through shared
 * objects.
 */
#include "Shell/RootCoordinator.h"

#include "Configuration/Localizations.h"
#include "Network/CredentialStore.h"
#include "Network/SecurityStore.h"
#include "Pollaris/Common/Views/PLQBorderedButton.h"
#include "Pollaris/Common/Views/PLQCheckmarkView.h"
#include "Session/Session.h"
#include "Shell/AhoyWorker.h"
#include "Shell/AppDownloadError.h"
#include "Shell/ConsoleWorker.h"
#include "Shell/EventService.h"
#include "Shell/ListNavigationController.h"
#include "Shell/ListNavigationStyleViewController.h"
#include "Shell/LocationService.h"
#include "Shell/MarginContainerViewController.h"
#include "Shell/PrimaryWorkflowStyleViewController.h"
#include "Shell/SidebarNavigationStyleViewController.h"
#include "Steps/Scanners/QRScannerViewController.h"
#include "Workflow/WorkflowFactory.h"
#include "dispatch/MainLoop.h"
#include "foundation/Json.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/SourceTree.h"
#include "support/TemporaryContainer.h"
#include "support/TestPlugin.h"
#include "support/WorkflowHarness.h"
#include "ui/AlertController.h"
#include "ui/AppearanceDefaults.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Layer.h"
#include "ui/TabBarController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using brivant::AppConfigurationContext;
using brivant::RootCoordinator;
using brivant::WorkflowFinishReason;

namespace {

// Three workflows of one "note" step each: ids 1 to 3, named One to Three.
fnd::Json rootWorkflows() {
    fnd::Json list = fnd::Json::array();
    const char* names[] = {"One", "Two", "Three"};
    // Ids start at 1 while the names are indexed from 0, so id 3 takes names[2], "Three", and gets
    // identifier "w3" and step "n3". The ids are numbers in the JSON, but the tests name and
    // compare workflows by strings such as "3".
    for (int id = 1; id <= 3; ++id) {
        std::string step = "n" + std::to_string(id);
        list.push_back({{"id", id},
                        {"identifier", "w" + std::to_string(id)},
                        {"name", names[id - 1]},
                        {"steps", {{{"type", "note"}, {"identifier", step}, {"uuid", "u-" + step}, {"text", step}}}}});
    }
    return list;
}

// Builds the smallest definition the tests load successfully. Its one server has id 1, the id that
// remote() passes by default and file() always passes. Tests add further keys, such as tab or
// onboarding ids, to the returned object before writing or serving it.
fnd::Json rootDefinition(int id, const std::string& style, const std::string& serverURL) {
    return fnd::Json{{"id", id},
                     {"name", "App " + std::to_string(id)},
                     {"navigationStyle", style},
                     {"servers", {{{"id", 1}, {"url", serverURL}}}},
                     {"workflows", rootWorkflows()}};
}

// Tells when each answer of the definition downloads has been handed on.
class RootAnswerCounter : public brivant::AsyncTaskService {
public:
    explicit RootAnswerCounter(std::shared_ptr<brivant::AsyncTaskService> inner) : inner_(std::move(inner)) {}
    // Shared with each wrapped completion, so an answer that arrives after this service is gone
    // still has a live counter to raise.
    std::shared_ptr<std::atomic<int>> answered = std::make_shared<std::atomic<int>>(0);

    bool canPerform(const brivant::AsyncTask& task) const override { return inner_->canPerform(task); }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session> session,
                         dispatch::Queue respondOn, brivant::AnyTaskCompletion completion) override {
        // The completion is copied into the wrapper along with the counter, so the wrapper needs
        // nothing from this object when the answer comes.
        inner_->performErasedOn(std::move(task), std::move(session), std::move(respondOn),
                                [answered = answered, completion](brivant::AnyTaskResult result) {
                                    completion(std::move(result));
                                    // Raised after the completion has returned, so a test that
                                    // sees the count go up knows that everything the completion
                                    // does within its own call is already done.
                                    ++*answered;
                                });
    }

private:
    std::shared_ptr<brivant::AsyncTaskService> inner_;
};

// Owns one window harness and one server per test, and replaces the process-wide keychain and
// credential state provider for the length of that test. A test may call makeCoordinator several
// times; the window, the container and the user defaults then carry over from one coordinator to
// the next.
class RootCoordinatorTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the server, the harness and whatever the
    // coordinator held.
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    testsupport::WorkflowHarness harness;
    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    // Replaced by every makeCoordinator call, so the count starts again at 0 for each coordinator.
    std::shared_ptr<RootAnswerCounter> downloads;
    std::shared_ptr<brivant::AppConfigurationManager> manager;
    std::shared_ptr<RootCoordinator> coordinator;
    // Read while the fixture is being built, before a test can load a definition with a tint of
    // its own, and put back by the destructor.
    std::shared_ptr<brivant::Theme> previousTheme = brivant::Theme::current();

    RootCoordinatorTest() {
        // Set before any coordinator exists, so the credential stores made later work on memory
        // and leave the machine's own keychain alone.
        sec::Keychain::setShared(std::make_shared<sec::InMemoryKeychain>());
        sec::CredentialStateProvider::setShared(std::make_shared<sec::ScriptedCredentialStateProvider>());
    }
    ~RootCoordinatorTest() override {
        // The order matters: the screens leave the window first, then the blocks still queued on
        // the main queue run while the coordinator and manager are alive, and only then are those
        // two released. The shared theme, appearance defaults and keychain are put back last, when
        // this fixture's coordinator can no longer change them.
        harness.window->setRootViewController(nullptr);
        dispatch::drainMain();
        coordinator.reset();
        manager.reset();
        ui::AppearanceDefaults::removeAll();
        brivant::Theme::setCurrent(previousTheme);
        sec::Keychain::setShared(nullptr);
        sec::CredentialStateProvider::setShared(nullptr);
    }

    // Builds a manager and a coordinator from scratch, replacing those of an earlier call. The
    // preferred sources are what start() tries; an empty list lets a test decide itself what to
    // load. Shaking is off unless asked for.
    void makeCoordinator(std::vector<AppConfigurationContext> preferred, bool canShake = false) {
        brivant::AppConfigurationManager::Parts parts;
        auto files = fnd::FileManager::defaultManager();
        parts.session =
            std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, files, brivant::ValueFormatter(),
                                               brivant::URLFormatter(), std::nullopt, std::nullopt);
        parts.credentialStore = std::make_shared<brivant::CredentialStore>(std::make_shared<brivant::SecurityStore>());
        parts.eventService = std::make_shared<brivant::EventServiceImplementation>(
            fnd::NotificationCenter::create(),
            std::make_shared<brivant::ApplicationAPNSRegister>(ui::Application::shared()));
        parts.plugins = {plugin};
        // Gets the same plugins and credential store that the manager receives, so a token stored
        // through the coordinator is in the store the network service was built with.
        auto network = brivant::AppConfigurationManager::makeNetworkService(parts.plugins, parts.credentialStore,
                                                                            net::URLSession::create());
        // Only the service for definition downloads is counted. Images go straight to the inner
        // service, so they cannot disturb a test that waits for an exact count.
        downloads = std::make_shared<RootAnswerCounter>(network);
        parts.configLoadingNetworkService = downloads;
        parts.imageNetworkService = network;
        parts.outputDirectory = files->temporaryDirectory().string();
        parts.keyLabel = "Tests";
        manager = brivant::AppConfigurationManager::create(std::move(parts));
        coordinator =
            std::make_shared<RootCoordinator>(manager, std::move(preferred), canShake, fnd::UserDefaults::standard());
    }

    std::string writeDefinition(const std::string& name, const fnd::Json& definition) {
        auto path = container.root() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. An existing file of that name is overwritten,
        // which lets a test write a changed definition under one name again and again.
        std::ofstream(path, std::ios::binary) << definition.dump();
        return path.string();
    }
    // Registers a fixed 200 answer on the given server, or on the fixture's own one when none is
    // given. It has to be called before the load that asks for the path.
    void serve(const std::string& path, const fnd::Json& definition, testsupport::LoopbackServer* on = nullptr) {
        (on ? on : &server)->route("GET", path, testsupport::LoopbackResponse{200, {}, definition.dump()});
    }
    // The optional modal workflow is the one that runs before the app's own screen comes up.
    AppConfigurationContext remote(const std::string& url, std::optional<std::int64_t> serverId = 1,
                                   std::optional<brivant::WorkflowInfo> modal = std::nullopt) {
        return {AppConfigurationContext::Remote{url, serverId, std::move(modal)}};
    }
    // Unlike a remote source, a file can also name an initial workflow, which opens over the
    // finished app. The modal one runs before the app is shown.
    static AppConfigurationContext file(const std::string& path, std::optional<brivant::WorkflowInfo> initial = {},
                                        std::optional<brivant::WorkflowInfo> modal = {}) {
        return {AppConfigurationContext::File{path, 1, std::move(initial), std::move(modal)}};
    }

    std::shared_ptr<ui::ViewController> root() const { return harness.window->rootViewController(); }
    // Gives null both when the window has no root and when the root is of another type, so one
    // null check covers the two.
    template <class Screen> std::shared_ptr<Screen> rootAs() const { return std::dynamic_pointer_cast<Screen>(root()); }
    // Runs the main loop for at most 20 seconds. The harness settles even after a timeout, and the
    // result tells whether the predicate was met before that settling.
    bool waitFor(const std::function<bool()>& predicate) {
        bool met = dispatch::runMainUntil(predicate, dispatch::Seconds(20));
        harness.settle();
        return met;
    }
    // Until a configuration of that id other than the current one (if any) is current.
    bool waitForApp(std::int64_t id) {
        const auto& before = coordinator->currentAppConfiguration();
        // The id alone cannot tell a reload of the same app from the configuration already there,
        // so the pendingCommit pointer serves as its identity. With nothing current it is null,
        // and any configuration with a pendingCommit of its own counts as new.
        auto previous = before ? before->pendingCommit : nullptr;
        return waitFor([&] {
            const auto& current = coordinator->currentAppConfiguration();
            return current && current->id == id && current->pendingCommit != previous;
        });
    }
    bool loadAndWait(const AppConfigurationContext& context, std::int64_t id, bool animated = false) {
        const auto& before = coordinator->currentAppConfiguration();
        // Taken before the load starts, so even a load that finished within the call would be seen
        // as a change. Calling waitForApp after the load instead could record the new
        // configuration as the old one and then wait in vain.
        auto previous = before ? before->pendingCommit : nullptr;
        coordinator->loadAppConfiguration(context, animated);
        return waitFor([&] {
            const auto& current = coordinator->currentAppConfiguration();
            return current && current->id == id && current->pendingCommit != previous;
        });
    }
    // A root change with animation leaves a "transition" entry on the window's layer, so its
    // absence means the root was swapped without one.
    bool windowTransitions() const { return harness.window->layer()->animation("transition") != nullptr; }

    std::string storedToken() {
        auto credential = coordinator->credentialStore()->retrieveCredential(brivant::CredentialType::token, false);
        // The result has two levels, and an empty one at either level gives an empty string.
        // Callers can therefore compare with "" to check that no token can be read.
        return credential && *credential ? (*credential)->value : std::string();
    }
    void storeToken() {
        // Expires an hour from now, well beyond the length of a test, so a token that is gone
        // later was removed and did not run out. A failing ASSERT in a helper leaves only the
        // helper; the calling test goes on.
        ASSERT_TRUE(coordinator->credentialStore()->updateCredential(brivant::Credential(
            brivant::rawValue(brivant::CredentialType::token), "token-1", fnd::Date::now().addingTimeInterval(3600))));
    }
    // Stays empty when no flag is stored. An empty optional does not equal false, so a check
    // against false passes only if false was actually written.
    std::optional<bool> onboardingFlag() const {
        return brivant::storedFlag(RootCoordinator::hasCompletedOnboardingKey, *fnd::UserDefaults::standard());
    }
    std::filesystem::path cacheFile() const { return container.manager()->documentsDirectory() / ".env"; }

    // The workflow screen presented over the screen, as the runner it holds.
    static std::shared_ptr<brivant::BVWorkflowViewController>
    presentedRunner(const std::shared_ptr<ui::ViewController>& over) {
        // Steps from the given screen to the one presented over it and takes the runner out of its
        // margin container if it has one. Null comes back for a null screen, for nothing presented
        // and for something else presented, such as an alert.
        auto presented = over ? over->presentedViewController() : nullptr;
        if (auto margin = std::dynamic_pointer_cast<
                brivant::MarginContainerViewController<brivant::PrimaryWorkflowStyleViewController>>(presented)) {
            return margin->childViewController();
        }
        return std::dynamic_pointer_cast<brivant::BVWorkflowViewController>(presented);
    }
    // Counts how often an app was reported as opened. Only lines logged while the capture exists
    // are seen, so it must be created before the step being tested.
    static std::vector<std::string> openedEvents(const testsupport::LogCapture& log) {
        std::vector<std::string> lines;
        for (const auto& line : log.lines()) {
            if (line.message.find("app_opened") != std::string::npos) {
                lines.push_back(line.message);
            }
        }
        return lines;
    }
};

TEST_F(RootCoordinatorTest, StartTakesTheFirstUsableSourceAndShowsTheWindowFirst) {
    // The cache of an earlier run.
    auto path = writeDefinition("app.json", rootDefinition(12, "list", server.url("/api")));
    makeCoordinator({});
    ASSERT_TRUE(loadAndWait(file(path), 12));
    // With the file gone, the first preferred source below cannot be used and the cache has to
    // supply app 12.
    std::filesystem::remove(path);
    // The configuration can be current before its cache is on disk, so the write is awaited before
    // the file is looked for.
    brivant::AppConfigurationManager::awaitCacheWrites();
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));

    // Clears the screen of the previous coordinator, so that the root checked after start() can
    // only have been put there by the new one.
    harness.window->setRootViewController(nullptr);
    makeCoordinator({file(path), AppConfigurationContext{AppConfigurationContext::Cached{}}});
    coordinator->start(harness.window);
    EXPECT_EQ(root(), nullptr) << "no loading state for the cache";
    EXPECT_TRUE(harness.window->isKeyWindow());
    ASSERT_TRUE(waitForApp(12));
    EXPECT_NE(rootAs<brivant::ListNavigationController>(), nullptr);

    // A download comes before a file that is never looked at: its directory does not even exist.
    serve("/app.json", rootDefinition(13, "list", server.url("/api")));
    harness.window->setRootViewController(nullptr);
    makeCoordinator({remote(server.url("/app.json")), file((container.root() / "none" / "app.json").string())});
    coordinator->start(harness.window);
    // Checked before the main loop runs again: a download shows its loading state within start(),
    // whereas the cached source above left the root empty.
    EXPECT_NE(rootAs<brivant::StateViewController>(), nullptr);
    ASSERT_TRUE(waitForApp(13));
    EXPECT_NE(rootAs<brivant::ListNavigationController>(), nullptr);

    harness.window->setRootViewController(nullptr);
    // The only source is the deleted file, so there is nothing to load and the scanner is already
    // the root when start() returns, without an animation.
    makeCoordinator({file(path)});
    coordinator->start(harness.window);
    EXPECT_NE(rootAs<brivant::QRScannerViewController>(), nullptr);
    EXPECT_FALSE(windowTransitions());
    EXPECT_TRUE(harness.window->isKeyWindow());
}

TEST_F(RootCoordinatorTest, AFailureReplacesTheLoadingStateAndOkOpensTheScanner) {
    // The file exists and is valid JSON, so it is chosen as a source, but it has an id and nothing
    // else. It therefore fails when parsed, which is a different path from a file that is not
    // there.
    auto path = writeDefinition("broken.json", fnd::Json{{"id", 3}});
    makeCoordinator({file(path)});
    // Starts as true, so the false expected after the failure must have been written by the
    // coordinator.
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    coordinator->start(harness.window);
    auto loading = rootAs<brivant::StateViewController>();
    ASSERT_NE(loading, nullptr);
    // The loading state has no button action and the error state does, so a non-null action marks
    // the moment the failure is displayed.
    ASSERT_TRUE(waitFor([&] { return loading->stateView()->buttonAction() != nullptr; }));

    EXPECT_EQ(root(), loading) << "the same screen shows the error";
    EXPECT_FALSE(windowTransitions());
    EXPECT_EQ(onboardingFlag(), false);
    const auto& view = *loading->stateView();
    EXPECT_EQ(view.titleLabel()->text(), brivant::localizedString("alert.errorTitle"));
    std::string message = view.subtitleLabel()->text().value_or("");
    // rfind with position 0 can only match at the very start, so a result of 0 means the message
    // begins with the general text. The cause of the parse error follows it.
    EXPECT_EQ(message.rfind(brivant::AppDownloadError::localizedMessage(std::nullopt), 0), 0u) << message;
    EXPECT_NE(message.find("name"), std::string::npos) << "the parse error's cause: " << message;

    // The first pair of parentheses fetches the action, the second runs it, as a tap on OK would.
    view.buttonAction()();
    EXPECT_NE(rootAs<brivant::QRScannerViewController>(), nullptr);
    auto transition = harness.window->layer()->animation("transition");
    ASSERT_NE(transition, nullptr);
    EXPECT_DOUBLE_EQ(transition->duration, 0.3);

    bool called = false;
    brivant::setRootViewController(harness.window, root(), true, [&](bool) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(RootCoordinatorTest, CredentialsSurviveOnlyTheSameAppFromTheSameOrigin) {
    testsupport::LoopbackServer other;
    serve("/12.json", rootDefinition(12, "list", server.url("/api")));
    serve("/13.json", rootDefinition(13, "list", server.url("/api")));
    // Same path and same id as on the first server, but a different port, so the origin is all
    // that tells the two sources apart.
    serve("/12.json", rootDefinition(12, "list", other.url("/api")), &other);
    auto path = writeDefinition("app.json", rootDefinition(12, "list", server.url("/api")));

    // One pair of loads: the first is always app 12, the second is a download that may or may not
    // keep the stored token.
    struct Case {
        const char* name;
        AppConfigurationContext first;
        AppConfigurationContext second;
        std::int64_t secondId;
        bool kept;
    };
    // For a file, the origin compared is that of its active server: its server 1 points at this
    // loopback server, so a later download of app 12 from the same server keeps the token. App 13
    // from that server loses it, because the id differs.
    const Case cases[] = {
        {"another app", remote(server.url("/12.json")), remote(server.url("/13.json")), 13, false},
        {"the same app and origin", remote(server.url("/12.json")), remote(server.url("/12.json")), 12, true},
        {"the same app from another port", remote(server.url("/12.json")), remote(other.url("/12.json")), 12, false},
        {"a file whose active server is the origin", file(path), remote(server.url("/12.json")), 12, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts with a fresh coordinator, so its first load has no earlier app to be
        // compared with.
        makeCoordinator({});
        coordinator->start(harness.window);
        ASSERT_TRUE(loadAndWait(row.first, 12));
        storeToken();
        fnd::UserDefaults::standard()->set(brivant::AhoyWorker::visitorTokenKey, "visitor");
        fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);

        // Taken after the first load because the starting point varies: 1 if that load was a
        // download, 0 if it was a file.
        int before = downloads->answered->load();
        coordinator->loadAppConfiguration(row.second, true);
        // Waits for the answer and not for an id, since in three of the four rows the id is 12
        // both before and after.
        ASSERT_TRUE(waitFor([&] { return downloads->answered->load() > before; }));
        EXPECT_EQ(coordinator->currentAppConfiguration()->id, row.secondId);
        EXPECT_EQ(storedToken(), row.kept ? "token-1" : "");
        // The visitor token and the onboarding flag are reset in every row, including those where
        // the credential is kept.
        EXPECT_FALSE(fnd::UserDefaults::standard()->objectForKey(brivant::AhoyWorker::visitorTokenKey));
        EXPECT_EQ(onboardingFlag(), false);
        (void)coordinator->credentialStore()->wipeCredentials();
        harness.window->setRootViewController(nullptr);
    }
}

TEST_F(RootCoordinatorTest, OnboardingComesFirstAndOnlyACompletedRunSetsTheFlag) {
    auto definition = rootDefinition(12, "list", server.url("/api"));
    definition["onboardingWorkflowId"] = 3;
    auto path = writeDefinition("app.json", definition);
    makeCoordinator({});
    coordinator->start(harness.window);

    // The discarded run comes first because it leaves the flag unset, so the second load meets the
    // onboarding again. The completed run then leaves the flag true for the load after the loop.
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completed" : "discarded");
        ASSERT_TRUE(loadAndWait(file(path, brivant::WorkflowInfo{"2", std::nullopt}), 12));
        auto list = rootAs<brivant::ListNavigationController>();
        ASSERT_NE(list, nullptr);
        // Presented over the list inside the navigation controller. The file also names workflow 2
        // as its initial one, yet the runner found is 3: the onboarding takes precedence.
        auto onboarding = presentedRunner(list->topViewController());
        ASSERT_NE(onboarding, nullptr);
        EXPECT_EQ(onboarding->workflow()->id(), "3");
        EXPECT_FALSE(onboarding->isDiscardable());
        if (complete) {
            EXPECT_TRUE(harness.tapContinue(onboarding));
        } else {
            // The onboarding reports that it cannot be discarded, so the finish reason is given
            // straight to the delegate to take that path.
            onboarding->workflowDelegate()->workflowViewController(*onboarding, WorkflowFinishReason::discarded());
            harness.settle();
        }
        EXPECT_EQ(list->topViewController()->presentedViewController(), nullptr);
        // Either an absent flag or a stored false is accepted for the discarded run; only the
        // completed one must give true.
        EXPECT_EQ(onboardingFlag().value_or(false), complete);
    }

    // Once onboarded, a file's initial workflow opens; one that names nothing opens nothing.
    ASSERT_TRUE(loadAndWait(file(path, brivant::WorkflowInfo{"2", std::nullopt}), 12));
    auto list = rootAs<brivant::ListNavigationController>();
    ASSERT_NE(presentedRunner(list->topViewController()), nullptr);
    EXPECT_EQ(presentedRunner(list->topViewController())->workflow()->id(), "2");
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    // The definition has workflows 1 to 3, so "9" matches none: the app still loads and its list
    // has nothing over it.
    ASSERT_TRUE(loadAndWait(file(path, brivant::WorkflowInfo{"9", std::nullopt}), 12));
    EXPECT_EQ(rootAs<brivant::ListNavigationController>()->topViewController()->presentedViewController(), nullptr);
}

// Two downloads overlap, and the one asked for first is answered last. The later request must win,
// on screen and in the session's environment.
TEST_F(RootCoordinatorTest, AnEarlierDownloadAnsweringLateIsDroppedUncommitted) {
    testsupport::LoopbackServer other;
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    server.route("GET", "/slow.json",
                 [held, body = rootDefinition(12, "list", server.url("/api")).dump()](const auto&) {
                     // Blocks the answer until the test releases it. The 20 second limit keeps the
                     // handler from hanging for good if the test stops before the release.
                     held.wait_for(std::chrono::seconds(20));
                     return testsupport::LoopbackResponse{200, {}, body};
                 });
    // Its API address is on the other server while the slow definition's is on this one, so the
    // environment's URL shows which of the two was put into effect.
    serve("/fast.json", rootDefinition(13, "tab_bar", other.url("/api")));
    makeCoordinator({});
    coordinator->start(harness.window);

    coordinator->loadAppConfiguration(remote(server.url("/slow.json")), true);
    // The second load begins only once the first request has reached the server; otherwise the two
    // might not overlap.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    coordinator->loadAppConfiguration(remote(server.url("/fast.json")), true);
    ASSERT_TRUE(waitForApp(13));
    auto shown = root();

    release.set_value();
    // Both answers have now been handed on, the fast one and the late one, so the unchanged state
    // below means the late one was processed and dropped, not merely still on its way.
    ASSERT_TRUE(waitFor([&] { return downloads->answered->load() == 2; }));
    EXPECT_EQ(coordinator->currentAppConfiguration()->id, 13);
    EXPECT_EQ(root(), shown);
    auto environment = manager->session()->environment();
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->url.absoluteString(), other.url("/api"));
}

TEST_F(RootCoordinatorTest, RootScreensFollowTheNavigationStyle) {
    auto tabs = rootDefinition(12, "tab_bar", server.url("/api"));
    tabs["navigationWorkflow1Id"] = 1;
    // No workflow has id 8, so this tab is left out without an error. Ids 1 and 3 give two tabs,
    // with "Three" at index 1.
    tabs["navigationWorkflow2Id"] = 8;
    tabs["navigationWorkflow3Id"] = 3;
    auto path = writeDefinition("tabs.json", tabs);
    makeCoordinator({});
    coordinator->start(harness.window);
    ASSERT_TRUE(loadAndWait(file(path), 12));
    // A copy, so the changes made to its style and workflows further down do not touch the
    // coordinator's current configuration.
    auto configuration = *coordinator->currentAppConfiguration();

    auto tabBar = rootAs<ui::TabBarController>();
    ASSERT_NE(tabBar, nullptr);
    ASSERT_EQ(tabBar->viewControllers().size(), 2u);
    EXPECT_EQ(tabBar->viewControllers()[1]->tabBarItem()->title(), "Three");
    EXPECT_EQ(tabBar->title(), "App 12");

    // Takes a position in the workflow list, not an id: index 2 is the workflow with id 3.
    auto presentation = [&](int index) {
        brivant::WorkflowPresentation made;
        made.workflow = configuration.workflows[index];
        made.session = configuration.session;
        return made;
    };
    // Workflow 3 has a tab of its own, so opening it selects that tab, index 1, and presents
    // nothing.
    coordinator->showApp(configuration, presentation(2), std::nullopt, false);
    harness.settle();
    tabBar = rootAs<ui::TabBarController>();
    EXPECT_EQ(tabBar->selectedIndex(), 1u);
    EXPECT_EQ(tabBar->viewControllers()[0]->presentedViewController(), nullptr);

    // Workflow 2 has no tab, so it is presented over the first one, which stays selected.
    coordinator->showApp(configuration, presentation(1), std::nullopt, false);
    harness.settle();
    tabBar = rootAs<ui::TabBarController>();
    EXPECT_EQ(tabBar->selectedIndex(), 0u);
    auto opened = presentedRunner(tabBar->viewControllers()[0]);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->workflow()->id(), "2");

    {
        // On a tablet the tab style becomes a sidebar and the list is wrapped in a margin
        // container. The override is confined to this block, so the primary workflow below is
        // again expected as a bare screen.
        ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
        coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
        EXPECT_NE(rootAs<brivant::SidebarNavigationStyleViewController>(), nullptr);
        configuration.navigationStyle = brivant::AppNavigationStyle::list;
        coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
        EXPECT_NE(rootAs<brivant::MarginContainerViewController<brivant::ListNavigationController>>(), nullptr);
    }
    configuration.navigationStyle = brivant::AppNavigationStyle::primaryWorkflow;
    configuration.primaryWorkflow = configuration.workflows[2];
    coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
    auto primary = rootAs<brivant::PrimaryWorkflowStyleViewController>();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->workflow()->id(), "3");

    // A style together with the tab ids that make it impossible to show. The loop clears the
    // primary workflow for every row, which is what breaks the last one.
    struct Broken {
        const char* name;
        brivant::AppNavigationStyle style;
        std::optional<std::vector<std::string>> tabIds;
    };
    const Broken broken[] = {
        {"no tab ids", brivant::AppNavigationStyle::tabBar, std::nullopt},
        {"empty tab ids", brivant::AppNavigationStyle::tabBar, std::vector<std::string>{}},
        {"no matching tab id", brivant::AppNavigationStyle::tabBar, std::vector<std::string>{"8"}},
        {"no primary workflow", brivant::AppNavigationStyle::primaryWorkflow, std::nullopt},
    };
    for (const auto& row : broken) {
        SCOPED_TRACE(row.name);
        // Copied afresh for each row, so one row's settings cannot leak into the next.
        auto changed = configuration;
        changed.navigationStyle = row.style;
        changed.tabIds = row.tabIds;
        changed.primaryWorkflow = nullptr;
        testsupport::LogCapture log;
        coordinator->showApp(changed, std::nullopt, std::nullopt, false);
        auto state = rootAs<brivant::StateViewController>();
        ASSERT_NE(state, nullptr);
        // No action is offered here, unlike after a failed load, where the button leads to the
        // scanner. An app that cannot be shown is not reported as opened either.
        EXPECT_EQ(state->stateView()->buttonAction(), nullptr);
        EXPECT_TRUE(openedEvents(log).empty());
    }
}

// A definition is checked when it loads, so a workflow that stops building when opened is made here by hand: its
// one step twice, under one identifier.
TEST_F(RootCoordinatorTest, AWorkflowThatDoesNotBuildWhenOpenedShowsItsErrorAndOpensNothing) {
    auto path = writeDefinition("app.json", rootDefinition(12, "list", server.url("/api")));
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    makeCoordinator({});
    coordinator->start(harness.window);
    ASSERT_TRUE(loadAndWait(file(path), 12));
    auto configuration = *coordinator->currentAppConfiguration();
    // A copy of the workflow's data, so doubling the step leaves the loaded configuration intact
    // until the broken factory is put into it on purpose.
    auto data = configuration.workflows[0]->data();
    data.steps.push_back(data.steps.front());
    auto broken = std::make_shared<brivant::WorkflowFactory>(data, configuration.workflows[0]->dependencies());
    // The messages are expected to quote the identifier that occurs twice, so the first step's
    // "n1" is searched for with its quotes.
    auto namesTheStep = [](const std::optional<std::string>& text) {
        return text && text->find("'n1'") != std::string::npos;
    };

    // As the primary workflow the broken one would be the root itself, so there is no app to put
    // an alert over and the error takes the whole screen.
    auto asPrimary = configuration;
    asPrimary.navigationStyle = brivant::AppNavigationStyle::primaryWorkflow;
    asPrimary.primaryWorkflow = broken;
    coordinator->showApp(asPrimary, std::nullopt, std::nullopt, false);
    auto state = rootAs<brivant::StateViewController>();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(namesTheStep(state->stateView()->subtitleLabel()->text()));

    // Linked: the app comes up, with the error over it.
    brivant::WorkflowPresentation linked;
    linked.workflow = broken;
    linked.session = configuration.session;
    // The second argument is a workflow to open in the app, the third a linked one that normally
    // runs before it. As the linked one cannot be built, the app appears at once.
    coordinator->showApp(configuration, std::nullopt, linked, false);
    harness.settle();
    auto navigation = rootAs<brivant::ListNavigationController>();
    ASSERT_NE(navigation, nullptr);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(namesTheStep(alert->message()));
    ASSERT_TRUE(alert->simulateTap(brivant::localizations::alert::okTitle()));
    harness.settle();
    // The first alert must be gone, or it could be mistaken for the one expected after the tap on
    // the list.
    ASSERT_EQ(navigation->presentedViewController(), nullptr);

    // Picked from the list: the error from the top, and no workflow.
    configuration.workflows[0] = broken;
    coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
    harness.settle();
    navigation = rootAs<brivant::ListNavigationController>();
    ASSERT_NE(navigation, nullptr);
    auto list = std::dynamic_pointer_cast<brivant::ListNavigationStyleViewController>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    // Row 0 stands for workflows[0], the entry just replaced by the broken factory. Showing the
    // list did not build it; the tap does.
    list->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
    harness.settle();
    alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(namesTheStep(alert->message()));
    // Rules out both ways of opening: no runner over the list, and nothing pushed beside it on the
    // navigation stack.
    EXPECT_EQ(presentedRunner(list), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(RootCoordinatorTest, ALinkedWorkflowRunsOverTheOldRootThenTheAppComes) {
    auto path = writeDefinition("app.json", rootDefinition(12, "list", server.url("/api")));
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    makeCoordinator({});
    coordinator->start(harness.window);
    // Created before the load, since the first event is logged while the linked workflow comes up.
    testsupport::LogCapture log;
    ASSERT_TRUE(loadAndWait(
        file(path, std::nullopt, brivant::WorkflowInfo{"2", fnd::Any::Map{{"who", fnd::Any(std::string("Ada"))}}}),
        12));

    // The new configuration is already current, yet the root is still the loading screen: the
    // app's own screen waits until the linked workflow has finished.
    auto loading = rootAs<brivant::StateViewController>();
    ASSERT_NE(loading, nullptr);
    auto linked = presentedRunner(loading);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->workflow()->id(), "2");
    EXPECT_EQ(linked->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
    EXPECT_FALSE(linked->isDiscardable());
    // The input given with the link can be fetched by its key from the workflow's own session.
    EXPECT_EQ(linked->workflow()->session()->fetchValue("who"), fnd::Any(std::string("Ada")));
    EXPECT_EQ(openedEvents(log).size(), 1u);

    // The workflow has a single step, so one tap finishes it and lets the list become the root.
    // That is reported as a second opening, after the one for the linked workflow.
    EXPECT_TRUE(harness.tapContinue(linked));
    EXPECT_NE(rootAs<brivant::ListNavigationController>(), nullptr);
    EXPECT_EQ(openedEvents(log).size(), 2u);
    ASSERT_EQ(coordinator->analytics().workers.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::ConsoleWorker>(coordinator->analytics().workers[0]), nullptr);
}

TEST_F(RootCoordinatorTest, TheTintDecidesTheButtonTitlesAndTheCheckmarks) {
    auto definition = rootDefinition(12, "list", server.url("/api"));
    makeCoordinator({});
    coordinator->start(harness.window);
    struct Case {
        const char* tint;
        ui::Color title;
    };
    for (const Case& row : {Case{"#000080", ui::Color::white()}, Case{"#FFFF66", ui::Color::black()}}) {
        SCOPED_TRACE(row.tint);
        // Only the hex value differs between the two rounds, so the change in title colour must
        // come from it: white on the dark blue #000080, black on the light yellow #FFFF66.
        definition["systemTintColor"] = "other";
        definition["hexTintColor"] = row.tint;
        // Writes over the same file and reloads the same id; loadAndWait still notices the new
        // configuration through its pendingCommit.
        ASSERT_TRUE(loadAndWait(file(writeDefinition("app.json", definition)), 12));
        auto tint = coordinator->currentAppConfiguration()->theme->primaryTintColor();
        using pollaris::PLQBorderedButton;
        EXPECT_EQ(ui::AppearanceDefaults::value<ui::Color>(PLQBorderedButton::staticClass(),
                                                           PLQBorderedButton::titleColorProperty),
                  row.title);
        EXPECT_EQ(ui::AppearanceDefaults::value<ui::Color>(pollaris::PLQContinueButton::staticClass(),
                                                           PLQBorderedButton::titleColorProperty),
                  row.title);
        EXPECT_EQ(ui::AppearanceDefaults::value<ui::Color>(pollaris::PLQCheckmarkView::staticClass(),
                                                           pollaris::PLQCheckmarkView::checkedColorProperty),
                  tint);
        // The defaults reach a button created after the load, so the colour is checked on a real
        // one as well as in the table.
        EXPECT_EQ(pollaris::PLQContinueButton::create("Go", false)->titleColor(), row.title);
    }
}

TEST_F(RootCoordinatorTest, AConfirmedShakeClearsTheAppFromWhateverScreenIsOnTop) {
    auto path = writeDefinition("app.json", rootDefinition(12, "list", server.url("/api")));
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    makeCoordinator({});
    coordinator->start(harness.window);
    ASSERT_TRUE(loadAndWait(file(path), 12));
    // Nothing may be presented, because this coordinator was made without permission to shake.
    harness.shake();
    EXPECT_TRUE(harness.window->presentationChain().empty()) << "shaking is off";

    makeCoordinator({}, true);
    coordinator->start(harness.window);
    // The linked workflow is presented over the root, so the shake has to be answered from a
    // screen other than the root.
    ASSERT_TRUE(loadAndWait(file(path, std::nullopt, brivant::WorkflowInfo{"1", std::nullopt}), 12));
    auto linked = presentedRunner(root());
    ASSERT_NE(linked, nullptr);
    harness.shake();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(linked->presentedViewController());
    ASSERT_NE(alert, nullptr) << "asked over the presented workflow";
    EXPECT_EQ(alert->title(), brivant::localizedString("alert.deleteAppTitle"));
    EXPECT_TRUE(alert->simulateTap(brivant::localizedString("alert.cancelTitle")));
    harness.settle();
    // Cancelling closes only the alert: the very same runner is still presented.
    EXPECT_EQ(presentedRunner(root()), linked);

    // Puts something in place for the deletion to remove: a token in the keychain and a file in
    // the caches directory. The cached definition is there from the load.
    storeToken();
    auto image = container.manager()->cachesDirectory() / std::string(64, 'a');
    std::ofstream(image) << "sealed";
    harness.shake();
    alert = std::dynamic_pointer_cast<ui::AlertController>(linked->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // Confirming must undo everything the load left behind: the screen goes back to the scanner,
    // and the token, flag, cached definition, image file and current configuration are all
    // cleared.
    EXPECT_TRUE(alert->simulateTap(brivant::localizedString("alert.deleteTitle")));
    harness.settle();
    EXPECT_NE(rootAs<brivant::QRScannerViewController>(), nullptr);
    EXPECT_EQ(storedToken(), "");
    EXPECT_EQ(onboardingFlag(), false);
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_FALSE(coordinator->currentAppConfiguration());
}

// A dismissed full-screen workflow hands the shake back to the screen under it: the onboarding over the first tab,
// and a workflow opened from the list.
TEST_F(RootCoordinatorTest, AfterTheOnboardingOrAnOpenedWorkflowIsDismissedAShakeStillAsksToClearTheApp) {
    // Shakes, expects the delete question as the topmost presented screen, and cancels it. True
    // also requires that nothing is presented afterwards, so the caller must start with an empty
    // chain, which the tests below assert first.
    auto asksToClear = [&] {
        harness.shake();
        auto chain = harness.window->presentationChain();
        auto alert = chain.empty() ? nullptr : std::dynamic_pointer_cast<ui::AlertController>(chain.back());
        if (!alert || alert->title() != brivant::localizedString("alert.deleteAppTitle")) {
            return false;
        }
        EXPECT_TRUE(alert->simulateTap(brivant::localizedString("alert.cancelTitle")));
        harness.settle();
        return harness.window->presentationChain().empty();
    };
    auto tabs = rootDefinition(12, "tab_bar", server.url("/api"));
    tabs["navigationWorkflow1Id"] = 1;
    tabs["navigationWorkflow2Id"] = 2;
    // No completed flag is set here, so the load presents workflow 3 over the first tab.
    tabs["onboardingWorkflowId"] = 3;
    makeCoordinator({}, true);
    coordinator->start(harness.window);
    ASSERT_TRUE(loadAndWait(file(writeDefinition("tabs.json", tabs)), 12));
    auto tabBar = rootAs<ui::TabBarController>();
    ASSERT_NE(tabBar, nullptr);
    auto onboarding = presentedRunner(tabBar->viewControllers()[0]);
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(harness.tapContinue(onboarding));
    ASSERT_TRUE(harness.window->presentationChain().empty());
    EXPECT_TRUE(asksToClear()) << "after the onboarding";

    // The same coordinator now loads a definition without an onboarding, so nothing covers the
    // list before its first row is tapped.
    ASSERT_TRUE(loadAndWait(file(writeDefinition("list.json", rootDefinition(12, "list", server.url("/api")))), 12));
    auto list = std::dynamic_pointer_cast<brivant::ListNavigationStyleViewController>(
        rootAs<brivant::ListNavigationController>()->topViewController());
    ASSERT_NE(list, nullptr);
    list->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
    harness.settle();
    auto opened = presentedRunner(list);
    ASSERT_NE(opened, nullptr);
    // One tap completes the one-step workflow and dismisses it, which brings the list back as the
    // screen that receives the shake.
    ASSERT_TRUE(harness.tapContinue(opened));
    ASSERT_TRUE(harness.window->presentationChain().empty());
    EXPECT_TRUE(asksToClear()) << "after a workflow opened from the list";
}

// Both app styles on a tablet as a user meets them, in either appearance: the tabs as a sidebar beside the first
// tab's workflow; the list in its margin container, then a row's workflow over it.
TEST_F(RootCoordinatorTest, TabletAppsLookAsRecorded) {
    auto definition = rootDefinition(12, "tab_bar", server.url("/api"));
    definition["navigationWorkflow1Id"] = 1;
    definition["navigationWorkflow2Id"] = 2;
    // In workflow order: the first symbol goes to workflow 1, and so on. They give the entries
    // icons that show up in the recorded pictures.
    const char* symbols[] = {"checklist", "doc.text", "exclamationmark.triangle"};
    for (std::size_t index = 0; index < 3; ++index) {
        definition["workflows"][index]["sfSymbolName"] = symbols[index];
    }
    auto path = writeDefinition("tablet.json", definition);
    fnd::UserDefaults::standard()->set(RootCoordinator::hasCompletedOnboardingKey, true);
    // The tablet setting is made in two places: the device idiom for the length of the test, and
    // the window's own traits just below. The trait collection is a copy, so it has to be set back
    // on the window to count.
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    auto traits = harness.window->traitCollection();
    traits.userInterfaceIdiom = ui::UserInterfaceIdiom::pad;
    harness.window->setTraitCollection(traits);
    // A fixed size, because the screens are compared with stored pictures.
    harness.window->setFrame(ui::Rect(0, 0, 768, 1024));
    makeCoordinator({});
    coordinator->start(harness.window);
    ASSERT_TRUE(loadAndWait(file(path), 12));
    auto configuration = *coordinator->currentAppConfiguration();
    auto references = testsupport::sourcePath("tests/Shell/reference");

    // Each appearance is compared with three pictures, whose names end in the look:
    // "app-tablet-tabs-light" in the first round, "app-tablet-tabs-dark" in the second. That makes
    // six references in all.
    for (auto [style, look] :
         {std::pair{ui::UserInterfaceStyle::light, "light"}, std::pair{ui::UserInterfaceStyle::dark, "dark"}}) {
        SCOPED_TRACE(look);
        // Changed before showApp, so the screens of this round are built under the new appearance.
        harness.setInterfaceStyle(style);
        configuration.navigationStyle = brivant::AppNavigationStyle::tabBar;
        coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
        harness.settle();
        ASSERT_NE(rootAs<brivant::SidebarNavigationStyleViewController>(), nullptr);
        harness.expectMatchesReference(references, std::string("app-tablet-tabs-") + look);

        configuration.navigationStyle = brivant::AppNavigationStyle::list;
        coordinator->showApp(configuration, std::nullopt, std::nullopt, false);
        harness.settle();
        // Hides the fixture's temporary directory of the same name until the end of the loop body.
        auto container = rootAs<brivant::MarginContainerViewController<brivant::ListNavigationController>>();
        ASSERT_NE(container, nullptr);
        harness.expectMatchesReference(references, std::string("app-tablet-list-") + look);

        auto list = std::dynamic_pointer_cast<brivant::ListNavigationStyleViewController>(
            container->childViewController()->topViewController());
        ASSERT_NE(list, nullptr);
        // Rows count from 0, so row 1 is workflow 2, as the check below confirms.
        list->tableView()->tapRow(ui::IndexPath::forRow(1, 0));
        harness.settle();
        // Looked up over the margin container, which is the root on a tablet, and not over the
        // list inside it.
        auto opened = presentedRunner(container);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->workflow()->id(), "2");
        harness.expectMatchesReference(references, std::string("app-tablet-list-workflow-") + look);
        // Takes the workflow away before the next round, so the dark tabs are not shown while the
        // light round's runner is still presented.
        container->dismiss(false);
        harness.settle();
    }
}

} // namespace
