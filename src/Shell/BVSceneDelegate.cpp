/*
 * Connects a window scene to the app: it collects the dependencies on construction, makes a
 * configuration manager and root coordinator when the scene connects, and turns later links into
 * reloads. A source says where the definition lies and may carry the workflow to open; a link can
 * supply either. Links that arrive while running are handed to the event service after the reload
 * has been requested, whether or not there was a source to load. Dependencies must be changed
 * before the scene connects, since the manager is made from them at that point.
 */
#include "Shell/BVSceneDelegate.h"

#include "Configuration/WorkflowInfo.h"
#include "Shell/AppConfigurationManager.h"
#include "Shell/EventService.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "net/URLSession.h"
#include "ui/Application.h"

namespace brivant {

namespace {

// Empty both when there is no main bundle and when it holds no app.json.
std::optional<std::string> mainBundleDefinitionPath() {
    auto bundle = fnd::Bundle::main();
    auto path = bundle ? bundle->pathForResource("app", "json") : std::nullopt;
    return path ? std::optional(path->string()) : std::nullopt;
}

// The workflow the first link names: the current format, then (when asked) the older one.
std::optional<WorkflowInfo> linkedWorkflow(const std::vector<fnd::URL>& urls, bool withLegacyFormat) {
    // Both formats are tried on one link before the next. Given an old-format link followed by a
    // current one, the old one wins with withLegacyFormat, and the second wins without it.
    for (const auto& url : urls) {
        auto info = URLModalWorkflowInfoConverter::parseWorkflowInfo(url);
        if (!info && withLegacyFormat) {
            info = URLModalWorkflowInfoConverter::parseLegacyWorkflowInfo(url);
        }
        if (info) {
            return info;
        }
    }
    return std::nullopt;
}

std::vector<fnd::URL> contextURLs(const ui::OpenURLContexts& contexts) {
    std::vector<fnd::URL> urls;
    for (const auto& context : contexts) {
        urls.push_back(context.url);
    }
    return urls;
}

} // namespace

BVSceneDelegate::BVSceneDelegate() {
    auto bundle = fnd::Bundle::main();
    std::string appId = bundle ? bundle->bundleIdentifier().value_or("") : "";
    // Either cast gives null when the application delegate lacks that interface; makeDefault then
    // receives no delegator or no queue provider.
    auto applicationDelegate = ui::Application::shared()->delegate();
    auto delegator = std::dynamic_pointer_cast<AppEventDelegator>(applicationDelegate);
    auto provider = std::dynamic_pointer_cast<QueueControllerProvider>(applicationDelegate);
    dependencies_ = AppConfigurationDependencies::makeDefault(std::move(appId), {}, delegator, provider);
    bundleJSONPath_ = mainBundleDefinitionPath();
}

std::vector<AppConfigurationContext> BVSceneDelegate::preferredConfigurations(const ui::OpenURLContexts&) {
    auto path = mainBundleDefinitionPath();
    if (!path) {
        return {};
    }
    return {AppConfigurationContext{AppConfigurationContext::File{*path, std::nullopt, std::nullopt, std::nullopt}}};
}

std::expected<void, fnd::Error> BVSceneDelegate::sceneWillConnect(const std::shared_ptr<ui::Scene>& scene,
                                                                  const std::shared_ptr<ui::SceneSession>&,
                                                                  const ui::SceneConnectionOptions& options) {
    // A scene without windows counts as success but leaves rootCoordinator_ unset, so reload has
    // to check for it.
    auto windowScene = std::dynamic_pointer_cast<ui::WindowScene>(scene);
    if (!windowScene) {
        return {};
    }
    // Checked before anything is made, so a failure leaves neither coordinator nor window behind.
    if (auto error = fnd::Bundle::frameworkError()) {
        return std::unexpected(std::move(*error));
    }
    // Images use the shared URL session, while definition downloads get a session of their own.
    auto manager = AppConfigurationManager::create(dependencies_, net::URLSession::shared(), net::URLSession::create());
    auto preferred = preferredConfigurations(options.urlContexts);
    // At launch a link only names a workflow to open, in the current format.
    if (auto info = linkedWorkflow(contextURLs(options.urlContexts), false)) {
        // Every candidate gets the workflow, as any of them may be the one loaded. Without
        // candidates the link has no effect here.
        for (auto& source : preferred) {
            source = source.updating(info);
        }
    }
    rootCoordinator_ = std::make_shared<RootCoordinator>(std::move(manager), std::move(preferred), canShakeToClearApp(),
                                                         fnd::UserDefaults::standard());
    window_ = ui::Window::create(windowScene);
    rootCoordinator_->start(window_);
    return {};
}

void BVSceneDelegate::reload(AppConfigurationContext source, std::optional<WorkflowInfo> workflowInfo) {
    // Without a workflow the source stays as it is, including one it already names.
    if (workflowInfo) {
        source = source.updating(std::move(workflowInfo));
    }
    // A connection override that made no coordinator leaves nothing to reload.
    if (rootCoordinator_) {
        rootCoordinator_->loadAppConfiguration(source, true);
    }
}

void BVSceneDelegate::sceneOpenURLContexts(const std::shared_ptr<ui::Scene>& scene,
                                           const ui::OpenURLContexts& contexts) {
    auto urls = contextURLs(contexts);
    // A source recognised by the URL scheme managers comes before the preferred ones, of which
    // only the first is used. With neither, nothing reloads, but the event service below still
    // gets the links.
    auto source = firstValidConfiguration(urlSchemeManagers_, urls);
    if (!source) {
        auto preferred = preferredConfigurations(contexts);
        if (!preferred.empty()) {
            source = preferred.front();
        }
    }
    if (source) {
        reload(std::move(*source), linkedWorkflow(urls, true));
    }
    if (dependencies_.eventService && scene) {
        dependencies_.eventService->scene(*scene, contexts);
    }
}

void BVSceneDelegate::sceneContinueUserActivity(const std::shared_ptr<ui::Scene>& scene,
                                                const std::shared_ptr<ui::UserActivity>& activity) {
    // Activities without a web page link stop here and do not reach the event service either.
    if (!activity || !activity->webpageURL()) {
        return;
    }
    auto preferred = preferredConfigurations({});
    if (!preferred.empty()) {
        // The scheme managers are not asked: a web link can choose the workflow, but the
        // definition is the first preferred one.
        reload(preferred.front(), linkedWorkflow({*activity->webpageURL()}, true));
    }
    if (dependencies_.eventService && scene) {
        dependencies_.eventService->scene(*scene, *activity);
    }
}

} // namespace brivant
