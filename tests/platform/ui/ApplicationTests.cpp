/*
 * Drives the shared application object as the system would and checks what it records, which
 * notifications it posts and what its scenes receive. Answers to opened links and the handing over
 * of links to a scene come on a later turn, so tests drain the main loop before checking them. The
 * scene delegate defined here writes what it is told into a list, which lets tests compare
 * contents and order in one step. Because the application is a single shared object, the fixture
 * resets it around each test.
 */
#include "dispatch/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Null.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "support/TempDirectory.h"

#include <expected>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The text must be a valid URL, since the result is dereferenced without a fallback. It is meant
// for literals in the tests.
fnd::URL url(const char* text) {
    return *fnd::URL::parse(text);
}

struct ApplicationTest : ::testing::Test {
    std::shared_ptr<Application> app = Application::shared();
    ApplicationTest() { app->reset(); }
    ~ApplicationTest() override {
        // Work still queued by the test runs before the reset, so it can neither change the clean
        // state afterwards nor run during the next test.
        dispatch::drainMain();
        app->reset();
    }
};

// A scene delegate as an app writes one: makes its window at connection and notes the links it is given.
class AppSceneDelegate : public WindowSceneDelegate {
public:
    std::shared_ptr<Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<Window> window) override { window_ = std::move(window); }

    std::expected<void, fnd::Error> sceneWillConnect(const std::shared_ptr<Scene>& scene,
                                                     const std::shared_ptr<SceneSession>&,
                                                     const SceneConnectionOptions& options) override {
        auto windowScene = std::dynamic_pointer_cast<WindowScene>(scene);
        // A scene of another kind is accepted without making a window, so the connection still
        // counts as successful.
        if (!windowScene) {
            return {};
        }
        // Comes before the window is made, so a refused connection leaves window() null.
        if (refusal) {
            return std::unexpected(*refusal);
        }
        setWindow(Window::create(windowScene));
        window_->makeKeyAndVisible();
        // Links that started the app arrive with the connection options, not through the open
        // callback. The different prefix lets a test see which way each link came.
        for (const auto& context : options.urlContexts) {
            seen.push_back("launch " + context.url.absoluteString());
        }
        return {};
    }
    void sceneOpenURLContexts(const std::shared_ptr<Scene>&, const OpenURLContexts& contexts) override {
        for (const auto& context : contexts) {
            seen.push_back("open " + context.url.absoluteString() + " from " +
                           context.options.sourceApplication.value_or("?"));
        }
    }
    void sceneContinueUserActivity(const std::shared_ptr<Scene>&,
                                   const std::shared_ptr<UserActivity>& activity) override {
        seen.push_back("continue " + (activity->webpageURL() ? activity->webpageURL()->absoluteString() : "-"));
    }

    std::vector<std::string> seen;
    // When a test sets this before connecting, the connection fails with this error.
    std::optional<fnd::Error> refusal;

private:
    std::shared_ptr<Window> window_;
};

} // namespace

TEST_F(ApplicationTest, OpenedLinksAreRecordedAndAnsweredAsScripted) {
    EXPECT_TRUE(app->canOpenURL(url("https://example.com")));
    EXPECT_FALSE(app->canOpenURL(url("otherapp://x")));
    app->setCanOpenURLAnswer([](const fnd::URL& u) { return u.scheme() == "otherapp"; });
    EXPECT_TRUE(app->canOpenURL(url("otherapp://x")));
    // Each question is recorded, also those asked before the scripted answer was set, and whatever
    // the reply was.
    EXPECT_EQ(app->canOpenURLQueries().size(), 3u);

    std::vector<bool> answers;
    app->open(url("otherapp://y"), {}, [&](bool success) { answers.push_back(success); });
    // Set between the two calls and before either reply is delivered. The first link still reports
    // true, so its result does not depend on the later script.
    app->setOpenURLAnswer([](const fnd::URL&) { return false; });
    app->open(url("https://example.com"), {.universalLinksOnly = true},
              [&](bool success) { answers.push_back(success); });
    EXPECT_TRUE(answers.empty()) << "answers come on a later turn";
    dispatch::drainMain();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // The link that was answered with false is recorded as well, so the list shows attempts and
    // not successes.
    ASSERT_EQ(app->openedURLs().size(), 2u);
    EXPECT_EQ(app->openedURLs()[1].url.absoluteString(), "https://example.com");
    EXPECT_TRUE(app->openedURLs()[1].options.universalLinksOnly);
}

TEST_F(ApplicationTest, KeepsRegistrationBadgeDirectionAndDelegate) {
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    app->registerForRemoteNotifications();
    app->registerForRemoteNotifications();
    // Counts calls, so a second registration is not folded into the first.
    EXPECT_EQ(app->remoteNotificationRegistrationCount(), 2);
    app->setApplicationIconBadgeNumber(7);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 7);
    app->setUserInterfaceLayoutDirection(LayoutDirection::rightToLeft);
    EXPECT_EQ(app->userInterfaceLayoutDirection(), LayoutDirection::rightToLeft);
    auto delegate = std::make_shared<ApplicationDelegate>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->delegate(), delegate);
    delegate.reset();
    EXPECT_EQ(app->delegate(), nullptr) << "held weakly";
    app->reset();
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(app->userInterfaceLayoutDirection(), LayoutDirection::leftToRight);
}

TEST_F(ApplicationTest, PostsItsStateNotificationsWithItselfAsSender) {
    auto center = fnd::NotificationCenter::defaultCenter();
    std::vector<std::string> heard;
    std::optional<InterfaceOrientation> previous;
    // This observer hears only notifications sent by the application, while the next one passes
    // null and accepts a sender of any kind.
    auto resign = center->addObserver(applicationWillResignActiveNotification, app.get(),
                                      [&](const fnd::Notification& n) { heard.push_back(n.name); });
    auto rotate = center->addObserver(
        applicationDidChangeStatusBarOrientationNotification, nullptr, [&](const fnd::Notification& n) {
            heard.push_back(n.name);
            // The user info carries the orientation before the change. That is why portrait is
            // expected here while the scene already reports landscape left.
            previous = *n.userInfoValue<InterfaceOrientation>(applicationStatusBarOrientationUserInfoKey);
        });
    auto scene = WindowScene::create();
    app->sendWillResignActive();
    app->sendStatusBarOrientationChange(InterfaceOrientation::landscapeLeft);
    EXPECT_EQ(heard, (std::vector<std::string>{applicationWillResignActiveNotification,
                                               applicationDidChangeStatusBarOrientationNotification}));
    EXPECT_EQ(previous, InterfaceOrientation::portrait);
    EXPECT_EQ(app->applicationState(), Application::State::inactive);
    EXPECT_EQ(scene->interfaceOrientation(), InterfaceOrientation::landscapeLeft);
    // The callbacks refer to local variables, so both observers must be gone before the test
    // returns.
    center->removeObserver(std::move(resign));
    center->removeObserver(std::move(rotate));
}

TEST_F(ApplicationTest, ASceneDelegateGetsConnectionLinksAndActivitiesAsTheSystemSendsThem) {
    auto delegate = std::make_shared<AppSceneDelegate>();
    auto scene = WindowScene::create(delegate);
    EXPECT_EQ(scene->session()->scene(), scene);
    SceneConnectionOptions options;
    options.urlContexts = {{url("app://launch?uuid=1"), {}}};
    // The delegate makes its window during this call, so the window checks below make sense only
    // if it succeeded.
    ASSERT_TRUE(scene->connect(options));
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(delegate->window()->windowScene(), scene);
    EXPECT_EQ(scene->windows(), (std::vector<std::shared_ptr<Window>>{delegate->window()}));
    EXPECT_EQ(scene->keyWindow(), delegate->window());
    EXPECT_EQ(app->keyWindow(), delegate->window());
    auto windows = app->windows();
    // The application's own list is searched and not compared as a whole, so other windows in it
    // would not matter.
    EXPECT_NE(std::find(windows.begin(), windows.end(), delegate->window()), windows.end());

    // Both links arrive in one call and keep their order. The second names no source application,
    // so the delegate notes a question mark.
    scene->openURLContexts({{url("app://a"), {.sourceApplication = "com.example.scanner"}}, {url("app://b"), {}}});
    auto withPage = std::make_shared<UserActivity>(UserActivity::browsingWebType);
    withPage->setWebpageURL(url("https://example.com/w"));
    scene->continueUserActivity(withPage);
    // An activity without a web page is still passed on and is noted as a dash.
    scene->continueUserActivity(std::make_shared<UserActivity>("handoff"));
    EXPECT_EQ(delegate->seen,
              (std::vector<std::string>{"launch app://launch?uuid=1", "open app://a from com.example.scanner",
                                        "open app://b from ?", "continue https://example.com/w", "continue -"}));

    // A delegate that cannot run its app there fails the connection with its reason, and makes no window.
    auto refusing = std::make_shared<AppSceneDelegate>();
    refusing->refusal = fnd::Error::described("Test", 3, "no bundle");
    auto refused = WindowScene::create(refusing)->connect();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(), "no bundle");
    EXPECT_EQ(refusing->window(), nullptr);
}

TEST_F(ApplicationTest, AContentSizeCategoryChangeReachesWindowsBeforeItsNotification) {
    // Restores the current traits when the test ends, since the category change below would
    // otherwise carry over into later tests.
    ScopedTraitCollection keep(TraitCollection::current());
    auto window = Window::create(Rect(0, 0, 320, 480));
    auto label = Label::create("Text");
    label->setFont(Font::preferredFont(TextStyle::body));
    label->setAdjustsFontForContentSizeCategory(true);
    window->addSubview(label);
    double before = label->font().pointSize();
    std::optional<ContentSizeCategory> announced;
    double sizeWhenHeard = 0;
    auto center = fnd::NotificationCenter::defaultCenter();
    auto token =
        center->addObserver(contentSizeCategoryDidChangeNotification, app.get(), [&](const fnd::Notification& n) {
            announced = *n.userInfoValue<ContentSizeCategory>(contentSizeCategoryNewValueKey);
            // The size is read inside the callback, because a check after the call could not tell
            // whether the label or the notification came first.
            sizeWhenHeard = label->font().pointSize();
        });
    app->sendContentSizeCategoryChange(ContentSizeCategory::accessibilityLarge);
    center->removeObserver(std::move(token));
    EXPECT_EQ(announced, ContentSizeCategory::accessibilityLarge);
    EXPECT_GT(sizeWhenHeard, before) << "the label had its larger font when the notification came";
    EXPECT_EQ(app->preferredContentSizeCategory(), ContentSizeCategory::accessibilityLarge);
    EXPECT_EQ(window->traitCollection().preferredContentSizeCategory, ContentSizeCategory::accessibilityLarge);
}

TEST_F(ApplicationTest, LinksOfTheAppsOwnSchemesComeBackToTheForegroundScene) {
    testsupport::TempDirectory directory;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the bundle is created from the directory.
    std::ofstream(directory.path() / "Info.json")
        << R"({"CFBundleIdentifier": "com.example.host", "URLSchemes": ["hostapp"]})";
    // Puts the earlier main bundle back on each way out, including a failed ASSERT. It is declared
    // after the directory and so destroyed first, which means the directory still exists when the
    // bundle is switched back.
    struct RestoreMainBundle {
        std::shared_ptr<fnd::Bundle> initial = fnd::Bundle::main();
        ~RestoreMainBundle() { fnd::Bundle::setMain(initial); }
    } restore;
    fnd::Bundle::setMain(fnd::Bundle::create(directory.path()));

    auto background = std::make_shared<AppSceneDelegate>();
    auto backgroundScene = WindowScene::create(background);
    auto foreground = std::make_shared<AppSceneDelegate>();
    auto foregroundScene = WindowScene::create(foreground);
    // Only this scene is connected. The other one is merely created, so it should receive nothing.
    ASSERT_TRUE(foregroundScene->connect());
    // The scheme is matched without regard to case, as the bundle lists it in lower case.
    EXPECT_TRUE(app->canOpenURL(url("HostApp://load?app=1")));

    std::vector<std::string> order;
    app->open(url("hostapp://load?app=1"), {}, [&](bool success) {
        order.push_back(success ? "opened" : "failed");
        // Copies what the scene has seen at the moment of the completion. The link being in the
        // copy proves that it was delivered before the completion ran.
        order.insert(order.end(), foreground->seen.begin(), foreground->seen.end());
    });
    app->open(url("https://example.com/page"));
    app->open(url("otherapp://load"));
    EXPECT_TRUE(foreground->seen.empty()) << "handed over on a later turn";
    dispatch::drainMain();
    EXPECT_EQ(order, (std::vector<std::string>{"opened", "open hostapp://load?app=1 from com.example.host"}));
    EXPECT_EQ(foreground->seen.size(), 1u) << "only the app's own scheme comes back";
    EXPECT_TRUE(background->seen.empty());

    // A link the system refuses to open never arrives.
    app->setOpenURLAnswer([](const fnd::URL&) { return false; });
    // The script now answers false, so the number of links seen must stay at one even after the
    // loop is drained.
    app->open(url("hostapp://refused"));
    dispatch::drainMain();
    EXPECT_EQ(foreground->seen.size(), 1u);
}

TEST_F(ApplicationTest, SendsActionsAsATapWouldAndRecordsThem) {
    // The shared integer is both the target passed with the action and the counter its code
    // raises, so one object shows that the action ran.
    auto target = std::make_shared<int>(0);
    fnd::Id seenSender;
    // A real object is used as sender, so the comparison below can tell it from an Id that was
    // never set.
    auto sender = fnd::Null::null();
    Action count("count", [target, &seenSender](const fnd::Id& from) {
        ++*target;
        seenSender = from;
    });
    EXPECT_TRUE(app->sendAction(count, target, sender));
    EXPECT_EQ(*target, 1);
    EXPECT_EQ(seenSender, sender);

    EXPECT_FALSE(app->sendAction(Action("nobodyPerformsThis"), nullptr, nullptr))
        << "an action without code goes up the responder chain, where nothing performs it";
    // Actions are recorded by name when sent, whether or not something performed them.
    EXPECT_EQ(app->sentActions(), (std::vector<std::string>{"count", "nobodyPerformsThis"}));
    app->reset();
    EXPECT_TRUE(app->sentActions().empty());
}
