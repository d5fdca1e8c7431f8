#pragma once

#include "foundation/URL.h"
#include "ui/Action.h"
#include "ui/Geometry.h"
#include "ui/ViewController.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;
class WindowScene;

// Names of the notifications the application posts on the default notification centre, itself the sender.
inline constexpr const char* applicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* applicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* applicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* applicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
// User info: the previous orientation (an InterfaceOrientation) under this key.
inline constexpr const char* applicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* applicationStatusBarOrientationUserInfoKey =
    "UIApplicationStatusBarOrientationUserInfoKey";
// The user's preferred text size changed (every window has taken it by then). User info: the new category (a
// ContentSizeCategory) under this key.
inline constexpr const char* contentSizeCategoryDidChangeNotification = "UIContentSizeCategoryDidChangeNotification";
inline constexpr const char* contentSizeCategoryNewValueKey = "UIContentSizeCategoryNewValueKey";

struct ApplicationOpenURLOptions {
    bool universalLinksOnly = false;
};

// The app's delegate; the framework looks at what else it adopts.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
};

// The running app: its windows and scenes, links it opens (recorded; what they answer is scriptable), remote
// notification registration and the actions it sends (recorded), badge number and layout direction; the end of the
// responder chain. One shared instance; tests call reset() to start clean. Main thread only.
class Application : public std::enable_shared_from_this<Application>, public Responder {
public:
    enum class State { active, inactive, background };

    using OpenURLOptions = ApplicationOpenURLOptions;
    struct OpenedURL {
        fnd::URL url;
        OpenURLOptions options;
    };
    // What open() and canOpenURL() answer for a URL.
    using URLAnswer = std::function<bool(const fnd::URL& url)>;

    static const std::shared_ptr<Application>& shared();

    // The last responder of every chain.
    std::shared_ptr<Responder> sharedResponder() override { return shared_from_this(); }

    // The live windows, oldest first.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> firstWindow() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    std::vector<std::shared_ptr<WindowScene>> connectedScenes() const;

    // Recorded; the completion gets the answer on a later turn of the main queue. By default links that
    // canOpenURL accepts open. A link of one of the main bundle's own URL schemes that opens goes, on a later turn of
    // the main queue and before the completion, to the key window's scene (else the first connected scene with a
    // delegate) as an opened URL context.
    void open(const fnd::URL& url, OpenURLOptions options = {}, std::function<void(bool success)> completion = {});
    // Recorded; http, https, mailto, tel and the main bundle's own schemes by default.
    bool canOpenURL(const fnd::URL& url);
    const std::vector<OpenedURL>& openedURLs() const { return opened_; }
    const std::vector<fnd::URL>& canOpenURLQueries() const { return queried_; }
    void setOpenURLAnswer(URLAnswer answer) { openAnswer_ = std::move(answer); }
    void setCanOpenURLAnswer(URLAnswer answer) { canOpenAnswer_ = std::move(answer); }

    // Sends an action as a tap on a control or bar item would: its code runs, else its name goes up the responder
    // chain from the first responder. The target is what the action is meant for (none: whoever performs it).
    // Recorded by name; answers whether something performed it.
    bool sendAction(const Action& action, const std::shared_ptr<void>& target, const fnd::Id& sender);
    const std::vector<std::string>& sentActions() const { return sentActions_; }

    void registerForRemoteNotifications() { ++remoteRegistrations_; }
    int remoteNotificationRegistrationCount() const { return remoteRegistrations_; }
    bool isRegisteredForRemoteNotifications() const { return remoteRegistrations_ > 0; }

    long applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(long number) { badgeNumber_ = number; }
    LayoutDirection userInterfaceLayoutDirection() const { return layoutDirection_; }
    void setUserInterfaceLayoutDirection(LayoutDirection direction) { layoutDirection_ = direction; }

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) { delegate_ = delegate; }

    State applicationState() const { return state_; }
    InterfaceOrientation statusBarOrientation() const { return orientation_; }

    // What the system does to the app, for tests: each changes the state and posts its notification.
    void sendWillResignActive();
    void sendDidBecomeActive();
    void sendDidEnterBackground();
    void sendWillEnterForeground();
    // Also the orientation of every connected scene.
    void sendStatusBarOrientationChange(InterfaceOrientation orientation);
    // The current traits and every window's take the category first.
    void sendContentSizeCategoryChange(ContentSizeCategory category);
    ContentSizeCategory preferredContentSizeCategory() const;

    // Forgets the records, answers, delegate, badge, direction, state and key window (windows and scenes stay).
    void reset();

    // Kept by windows and scenes themselves.
    void addWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }
    void addScene(const std::shared_ptr<WindowScene>& scene);

private:
    std::shared_ptr<WindowScene> sceneForOwnLinks() const;
    void post(const char* name, std::map<std::string, std::any> userInfo = {});

    mutable std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    mutable std::vector<std::weak_ptr<WindowScene>> scenes_;
    std::vector<OpenedURL> opened_;
    std::vector<fnd::URL> queried_;
    std::vector<std::string> sentActions_;
    URLAnswer openAnswer_;
    URLAnswer canOpenAnswer_;
    int remoteRegistrations_ = 0;
    long badgeNumber_ = 0;
    LayoutDirection layoutDirection_ = LayoutDirection::leftToRight;
    std::weak_ptr<ApplicationDelegate> delegate_;
    State state_ = State::active;
    InterfaceOrientation orientation_ = InterfaceOrientation::portrait;
};

} // namespace ui
