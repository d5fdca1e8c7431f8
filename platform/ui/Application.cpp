/*
 * Models the app as state that callers drive and then inspect. Requests such as opening a link are
 * recorded, answered at once from a scripted answer or a default rule, and followed up on the main
 * queue. The send methods for system events update the state before they post, so observers read
 * the new values. Windows and scenes are held weakly, and expired entries are dropped whenever the
 * lists are read.
 */
#include "ui/Application.h"

#include "dispatch/Queue.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "ui/MainThread.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <algorithm>

namespace ui {

namespace {

// Drops the expired entries in place, which is why the lists are mutable for const getters. The
// result keeps the order of adding and holds strong references, so a caller can loop over it while
// its callbacks add or release windows.
template <class T> std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const auto& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<T>> result;
    for (const auto& entry : list) {
        result.push_back(entry.lock());
    }
    return result;
}

bool ownScheme(const fnd::URL& url) {
    return url.scheme() && fnd::Bundle::main()->declaresURLScheme(*url.scheme());
}

bool openableByDefault(const fnd::URL& url) {
    const auto& scheme = url.scheme();
    return scheme &&
           (*scheme == "http" || *scheme == "https" || *scheme == "mailto" || *scheme == "tel" || ownScheme(url));
}

} // namespace

const std::shared_ptr<Application>& Application::shared() {
    requireMainThread();
    // Has to be owned by a shared_ptr, since open() and sharedResponder() call shared_from_this().
    static const std::shared_ptr<Application> application = std::make_shared<Application>();
    return application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    requireMainThread();
    return live(windows_);
}

std::shared_ptr<Window> Application::firstWindow() const {
    requireMainThread();
    auto all = windows();
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<WindowScene>> Application::connectedScenes() const {
    requireMainThread();
    return live(scenes_);
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    requireMainThread();
    windows_.push_back(window);
}

void Application::addScene(const std::shared_ptr<WindowScene>& scene) {
    requireMainThread();
    scenes_.push_back(scene);
}

void Application::open(const fnd::URL& url, OpenURLOptions options, std::function<void(bool)> completion) {
    requireMainThread();
    opened_.push_back({url, options});
    // The first answer present decides: openAnswer_, then canOpenAnswer_, then the default rule.
    // With only canOpenAnswer_ set and returning false, an https link is recorded but success is
    // false. canOpenURL() is not called, so queried_ does not grow.
    bool success = openAnswer_ ? openAnswer_(url) : (canOpenAnswer_ ? canOpenAnswer_(url) : openableByDefault(url));
    if (success && ownScheme(url)) {
        // The system hands the app's own links back to it, in the foreground scene.
        dispatch::Queue::main().async([self = shared_from_this(), url] {
            // The scene is picked when this block runs, so a change of key window after open()
            // counts. If there is none, the link goes nowhere, though the completion still gets
            // true.
            if (auto scene = self->sceneForOwnLinks()) {
                OpenURLContext context{url, {}};
                context.options.sourceApplication = fnd::Bundle::main()->bundleIdentifier();
                scene->openURLContexts({context});
            }
        });
    }
    if (completion) {
        // Queued after the link's block, which is what makes the scene hear of the link before the
        // completion runs.
        dispatch::Queue::main().async([completion = std::move(completion), success] { completion(success); });
    }
}

std::shared_ptr<WindowScene> Application::sceneForOwnLinks() const {
    requireMainThread();
    // A key window without a scene falls through to the search below. Its scene, when it has one,
    // is taken without asking for a delegate.
    if (auto key = keyWindow(); key && key->windowScene()) {
        return key->windowScene();
    }
    for (const auto& scene : connectedScenes()) {
        if (scene->delegate()) {
            return scene;
        }
    }
    return nullptr;
}

bool Application::canOpenURL(const fnd::URL& url) {
    requireMainThread();
    // Recorded before the answer is known, so refused queries are listed too.
    queried_.push_back(url);
    return canOpenAnswer_ ? canOpenAnswer_(url) : openableByDefault(url);
}

void Application::post(const char* name, std::map<std::string, std::any> userInfo) {
    requireMainThread();
    fnd::NotificationCenter::defaultCenter()->post(name, this, std::move(userInfo));
}

void Application::sendWillResignActive() {
    requireMainThread();
    state_ = State::inactive;
    post(applicationWillResignActiveNotification);
}

void Application::sendDidBecomeActive() {
    requireMainThread();
    state_ = State::active;
    post(applicationDidBecomeActiveNotification);
}

void Application::sendDidEnterBackground() {
    requireMainThread();
    state_ = State::background;
    post(applicationDidEnterBackgroundNotification);
}

void Application::sendWillEnterForeground() {
    requireMainThread();
    // Coming back from the background passes through inactive; only sendDidBecomeActive() makes
    // the state active.
    state_ = State::inactive;
    post(applicationWillEnterForegroundNotification);
}

void Application::sendStatusBarOrientationChange(InterfaceOrientation orientation) {
    requireMainThread();
    // Saved before the overwrite because the notification carries the old value: a turn away from
    // portrait posts portrait, while statusBarOrientation() already gives the new one.
    auto previous = orientation_;
    orientation_ = orientation;
    for (const auto& scene : connectedScenes()) {
        scene->setInterfaceOrientation(orientation);
    }
    post(applicationDidChangeStatusBarOrientationNotification,
         {{applicationStatusBarOrientationUserInfoKey, previous}});
}

void Application::sendContentSizeCategoryChange(ContentSizeCategory category) {
    requireMainThread();
    // The windows first: one that follows the current traits would see no change once those had it.
    for (const auto& window : windows()) {
        // Works on the window's own traits and replaces just the category, so its other traits are
        // kept.
        auto traits = window->traitCollection();
        traits.preferredContentSizeCategory = category;
        window->setTraitCollection(traits);
    }
    auto current = TraitCollection::current();
    current.preferredContentSizeCategory = category;
    TraitCollection::setCurrent(current);
    post(contentSizeCategoryDidChangeNotification, {{contentSizeCategoryNewValueKey, category}});
}

ContentSizeCategory Application::preferredContentSizeCategory() const {
    requireMainThread();
    return TraitCollection::current().preferredContentSizeCategory;
}

bool Application::sendAction(const Action& action, const std::shared_ptr<void>& target, const fnd::Id& sender) {
    requireMainThread();
    (void)target;
    // The name is recorded whether or not something performs the action; only the return value
    // tells.
    sentActions_.push_back(action.name);
    return performAction(action, sender);
}

void Application::reset() {
    requireMainThread();
    opened_.clear();
    sentActions_.clear();
    queried_.clear();
    openAnswer_ = nullptr;
    canOpenAnswer_ = nullptr;
    remoteRegistrations_ = 0;
    badgeNumber_ = 0;
    layoutDirection_ = LayoutDirection::leftToRight;
    delegate_.reset();
    // Set directly, so unlike the send methods this posts no notification.
    state_ = State::active;
    orientation_ = InterfaceOrientation::portrait;
    keyWindow_.reset();
}

} // namespace ui
