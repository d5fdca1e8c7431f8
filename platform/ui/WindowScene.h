#pragma once

#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Scene;
class SceneDelegate;
class Window;

// A link handed to the app, with where it came from.
struct OpenURLContext {
    struct Options {
        std::optional<std::string> sourceApplication;
        bool openInPlace = false;
    };
    fnd::URL url;
    Options options;
};
// A set of contexts, in the set's iteration order.
using OpenURLContexts = std::vector<OpenURLContext>;

// Something the user was doing that the app is asked to carry on (a universal link has a web-page URL).
class UserActivity {
public:
    explicit UserActivity(std::string activityType) : activityType_(std::move(activityType)) {}

    static constexpr const char* browsingWebType = "NSUserActivityTypeBrowsingWeb";

    const std::string& activityType() const { return activityType_; }
    const std::optional<fnd::URL>& webpageURL() const { return webpageURL_; }
    void setWebpageURL(std::optional<fnd::URL> url) { webpageURL_ = std::move(url); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
    void setUserInfo(std::map<std::string, std::string> info) { userInfo_ = std::move(info); }

private:
    std::string activityType_;
    std::optional<fnd::URL> webpageURL_;
    std::optional<std::string> title_;
    std::map<std::string, std::string> userInfo_;
};

// Why a scene is being connected: the links and activities that launched it.
struct SceneConnectionOptions {
    OpenURLContexts urlContexts;
    std::vector<std::shared_ptr<UserActivity>> userActivities;
    std::optional<std::string> sourceApplication;
};

class SceneSession {
public:
    SceneSession(std::string persistentIdentifier, std::string role)
        : persistentIdentifier_(std::move(persistentIdentifier)), role_(std::move(role)) {}
    static constexpr const char* windowApplicationRole = "UIWindowSceneSessionRoleApplication";

    const std::string& persistentIdentifier() const { return persistentIdentifier_; }
    const std::string& role() const { return role_; }
    std::shared_ptr<Scene> scene() const { return scene_.lock(); }

private:
    friend class Scene;
    std::string persistentIdentifier_;
    std::string role_;
    std::weak_ptr<Scene> scene_;
};

// What the app does when the system connects a scene, opens links in it or continues an activity in it. Every
// call is optional (does nothing by default). A delegate that cannot run its app in the scene says why at connection.
class SceneDelegate {
public:
    virtual ~SceneDelegate() = default;
    virtual std::expected<void, fnd::Error> sceneWillConnect(const std::shared_ptr<Scene>& scene,
                                                             const std::shared_ptr<SceneSession>& session,
                                                             const SceneConnectionOptions& options) {
        (void)scene, (void)session, (void)options;
        return {};
    }
    virtual void sceneOpenURLContexts(const std::shared_ptr<Scene>& scene, const OpenURLContexts& contexts) {
        (void)scene, (void)contexts;
    }
    virtual void sceneContinueUserActivity(const std::shared_ptr<Scene>& scene,
                                           const std::shared_ptr<UserActivity>& activity) {
        (void)scene, (void)activity;
    }
    virtual void sceneDidDisconnect(const std::shared_ptr<Scene>& scene) { (void)scene; }
};

// A scene delegate with a window: the window it makes at connection.
class WindowSceneDelegate : public SceneDelegate {
public:
    virtual std::shared_ptr<Window> window() const = 0;
    virtual void setWindow(std::shared_ptr<Window> window) = 0;
};

// One instance of the app's user interface. It holds its delegate. The system's calls are the drive operations,
// which tests make.
class Scene : public std::enable_shared_from_this<Scene> {
public:
    explicit Scene(std::shared_ptr<SceneSession> session);
    virtual ~Scene() = default;

    const std::shared_ptr<SceneSession>& session() const { return session_; }
    const std::shared_ptr<SceneDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<SceneDelegate> delegate) { delegate_ = std::move(delegate); }

    // The delegate's error when it cannot run its app in the scene.
    [[nodiscard]] std::expected<void, fnd::Error> connect(const SceneConnectionOptions& options = {});
    void openURLContexts(const OpenURLContexts& contexts);
    void continueUserActivity(const std::shared_ptr<UserActivity>& activity);
    void disconnect();

protected:
    void attachSession();

private:
    std::shared_ptr<SceneSession> session_;
    std::shared_ptr<SceneDelegate> delegate_;
};

// A scene that shows windows on a screen.
class WindowScene : public Scene {
public:
    // A new scene with its own session, known to the application.
    static std::shared_ptr<WindowScene> create(std::shared_ptr<SceneDelegate> delegate = nullptr);
    explicit WindowScene(std::shared_ptr<SceneSession> session);

    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;
    Screen& screen() const { return Screen::main(); }
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    void setInterfaceOrientation(InterfaceOrientation orientation) { orientation_ = orientation; }

    // Kept by windows themselves.
    void addWindow(const std::shared_ptr<Window>& window);
    void removeWindow(const Window& window);

private:
    mutable std::vector<std::weak_ptr<Window>> windows_;
    InterfaceOrientation orientation_ = InterfaceOrientation::portrait;
};

} // namespace ui
