#pragma once

#include "Configuration/AppConfigurationContext.h"
#include "Shell/AppConfigurationDependencies.h"
#include "Shell/RootCoordinator.h"
#include "Shell/URLSchemeManager.h"
#include "foundation/Error.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The framework's entry point in a host app, which names it (or a class derived from it) as the delegate of its
// window scenes. At connection it builds the configuration manager from `dependencies`, a root coordinator over
// the preferred definition sources and a window, and starts the app; opened links and continued activities reload
// the definition and then reach the event service. Hosts set the properties, and the process's container root,
// before the scene connects. A scene that connects without the framework bundle (fnd::Bundle::frameworkError())
// fails to connect with that error, and runs no app: the app would show its keys for texts and lack its images.
// Main thread only.
class BVSceneDelegate : public ui::WindowSceneDelegate, public std::enable_shared_from_this<BVSceneDelegate> {
public:
    // The defaults of the main bundle and the shared application's delegate.
    BVSceneDelegate();
    ~BVSceneDelegate() override = default;

    std::shared_ptr<ui::Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) override { window_ = std::move(window); }
    // Asked in order about opened links.
    const std::vector<std::shared_ptr<URLSchemeManager>>& urlSchemeManagers() const { return urlSchemeManagers_; }
    void setUrlSchemeManagers(std::vector<std::shared_ptr<URLSchemeManager>> managers) {
        urlSchemeManagers_ = std::move(managers);
    }
    // Copied into the configuration manager at connection.
    AppConfigurationDependencies& dependencies() { return dependencies_; }
    const AppConfigurationDependencies& dependencies() const { return dependencies_; }
    void setDependencies(AppConfigurationDependencies dependencies) { dependencies_ = std::move(dependencies); }
    const std::shared_ptr<RootCoordinator>& rootCoordinator() const { return rootCoordinator_; }
    void setRootCoordinator(std::shared_ptr<RootCoordinator> coordinator) { rootCoordinator_ = std::move(coordinator); }
    // The main bundle's "app.json", for the host; nothing here reads it.
    const std::optional<std::string>& bundleJSONPath() const { return bundleJSONPath_; }
    void setBundleJSONPath(std::optional<std::string> path) { bundleJSONPath_ = std::move(path); }
    virtual bool canShakeToClearApp() const { return canShakeToClearApp_; }
    virtual void setCanShakeToClearApp(bool can) { canShakeToClearApp_ = can; }

    // Scenes that are not window scenes are ignored.
    std::expected<void, fnd::Error> sceneWillConnect(const std::shared_ptr<ui::Scene>& scene,
                                                     const std::shared_ptr<ui::SceneSession>& session,
                                                     const ui::SceneConnectionOptions& options) override;
    // The first source a scheme manager gives, else the first preferred one, with the workflow a link names.
    void sceneOpenURLContexts(const std::shared_ptr<ui::Scene>& scene, const ui::OpenURLContexts& contexts) override;
    // The sources to try at connection, in order: by default the main bundle's "app.json" when it has one.
    virtual std::vector<AppConfigurationContext> preferredConfigurations(const ui::OpenURLContexts& urlContexts);
    // Activities with a web page URL reload from the first preferred source, never through a scheme manager.
    void sceneContinueUserActivity(const std::shared_ptr<ui::Scene>& scene,
                                   const std::shared_ptr<ui::UserActivity>& activity) override;

private:
    // Reloads from the source with the workflow a link names, when there is a coordinator to load it.
    void reload(AppConfigurationContext source, std::optional<WorkflowInfo> workflowInfo);

    std::shared_ptr<ui::Window> window_;
    std::vector<std::shared_ptr<URLSchemeManager>> urlSchemeManagers_;
    AppConfigurationDependencies dependencies_;
    std::shared_ptr<RootCoordinator> rootCoordinator_;
    std::optional<std::string> bundleJSONPath_;
    bool canShakeToClearApp_ = false;
};

} // namespace brivant
