/*
 * Passes a scene's connection, links, activities and disconnection to its delegate, and tracks a
 * window scene's windows. The scene owns its session and delegate; the session points back weakly,
 * so the two form no ownership cycle. Windows are also held weakly, so being listed keeps none
 * alive.
 */
#include "ui/WindowScene.h"

#include "foundation/UUID.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

Scene::Scene(std::shared_ptr<SceneSession> session) : session_(std::move(session)) {}

void Scene::attachSession() {
    // weak_from_this is empty until a shared_ptr owns the scene, so this cannot run in the
    // constructor; create calls it after make_shared.
    session_->scene_ = weak_from_this();
}

std::expected<void, fnd::Error> Scene::connect(const SceneConnectionOptions& options) {
    if (!delegate_) {
        // Having no delegate counts as a successful connection.
        return {};
    }
    return delegate_->sceneWillConnect(shared_from_this(), session_, options);
}

void Scene::openURLContexts(const OpenURLContexts& contexts) {
    if (delegate_) {
        delegate_->sceneOpenURLContexts(shared_from_this(), contexts);
    }
}

void Scene::continueUserActivity(const std::shared_ptr<UserActivity>& activity) {
    if (delegate_) {
        delegate_->sceneContinueUserActivity(shared_from_this(), activity);
    }
}

void Scene::disconnect() {
    if (delegate_) {
        delegate_->sceneDidDisconnect(shared_from_this());
    }
}

std::shared_ptr<WindowScene> WindowScene::create(std::shared_ptr<SceneDelegate> delegate) {
    auto session = std::make_shared<SceneSession>(fnd::UUID().uuidString(), SceneSession::windowApplicationRole);
    auto scene = std::make_shared<WindowScene>(std::move(session));
    scene->attachSession();
    scene->setDelegate(std::move(delegate));
    Application::shared()->addScene(scene);
    return scene;
}

WindowScene::WindowScene(std::shared_ptr<SceneSession> session) : Scene(std::move(session)) {}

std::vector<std::shared_ptr<Window>> WindowScene::windows() const {
    // Pruning first keeps null pointers out of the result; the list is mutable so that this const
    // call can do it.
    std::erase_if(windows_, [](const auto& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<Window>> result;
    for (const auto& entry : windows_) {
        result.push_back(entry.lock());
    }
    return result;
}

std::shared_ptr<Window> WindowScene::keyWindow() const {
    for (const auto& window : windows()) {
        if (window->isKeyWindow()) {
            return window;
        }
    }
    return nullptr;
}

void WindowScene::addWindow(const std::shared_ptr<Window>& window) {
    // Duplicates are not checked: a window added twice is listed twice, and one removeWindow drops
    // both entries.
    windows_.push_back(window);
}

void WindowScene::removeWindow(const Window& window) {
    std::erase_if(windows_, [&](const auto& entry) {
        auto live = entry.lock();
        // A window already being destroyed no longer locks, so its entry goes as an expired one,
        // not by address.
        return !live || live.get() == &window;
    });
}

} // namespace ui
