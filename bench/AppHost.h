#pragma once

// The example host for benchmarks: a container, the example server and a main bundle holding a definition pointed
// at that server, kept for the whole run; apps started from it as the host starts them.

#include "ExampleSceneDelegate.h"
#include "Shell/AppConfigurationManager.h"
#include "Shell/BVSceneDelegate.h"
#include "Workflow/BVWorkflowViewController.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "server/ExampleServer.h"
#include "ui/TabBarController.h"
#include "ui/ViewRenderer.h"
#include "ui/WindowScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace benchsupport {

class AppHost {
public:
    AppHost() {
        std::filesystem::create_directories(root_ / "bundle");
        fnd::FileManager::setContainerRoot(root_ / "home");
        fnd::Bundle::setMain(fnd::Bundle::create(root_ / "bundle"));
        // The tabs come up at once, without the welcome.
        fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
        useDefinition(exampleDefinition());
    }
    ~AppHost() { std::filesystem::remove_all(root_); }
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    static fnd::Json exampleDefinition() { return fnd::Json::parse(std::ifstream(BRIVANT_EXAMPLE_DEFINITION)); }

    // The bundle's definition from now on, pointed at the example server.
    void useDefinition(fnd::Json definition) {
        server_.redirect(definition);
        serverId_ = example::firstServerId(definition);
        std::ofstream(root_ / "bundle" / "app.json", std::ios::binary | std::ios::trunc) << definition.dump();
    }

    std::optional<std::int64_t> serverId() const { return serverId_; }

    // The definition cache the last start wrote: without it, the next start reads the bundle's definition again.
    static void forgetCachedDefinition() {
        brivant::AppConfigurationManager::awaitCacheWrites();
        std::filesystem::remove(fnd::FileManager(fnd::FileManager::containerRoot()).documentsDirectory() /
                                std::string(brivant::AppConfigurationManager::cacheKey));
    }

private:
    std::filesystem::path root_ =
        std::filesystem::temp_directory_path() / ("brivant-bench-" + std::to_string(::getpid()));
    example::ExampleServer server_{BRIVANT_EXAMPLE_SERVER_FILES, root_ / "uploads"};
    std::optional<std::int64_t> serverId_;
};

// One host for every benchmark of the run: they share the container and the server.
inline AppHost& appHost() {
    static AppHost host;
    return host;
}

struct RunningApp {
    explicit RunningApp(const AppHost& host)
        : delegate(std::make_shared<example::ExampleSceneDelegate>(host.serverId())),
          scene(ui::WindowScene::create(delegate)) {}

    std::shared_ptr<brivant::BVSceneDelegate> delegate;
    std::shared_ptr<ui::WindowScene> scene;

    ~RunningApp() {
        if (delegate->window()) {
            delegate->window()->setRootViewController(nullptr);
        }
        dispatch::drainMain();
    }

    std::shared_ptr<brivant::BVWorkflowViewController> firstTab() const {
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
        return tabs ? std::dynamic_pointer_cast<brivant::BVWorkflowViewController>(tabs->selectedViewController())
                    : nullptr;
    }

    // Connects the scene and runs the main queue until the first tab shows a step.
    bool start() {
        if (!scene->connect()) {
            return false;
        }
        return dispatch::runMainUntil([&] { return firstTab() && firstTab()->topViewController(); },
                                      dispatch::Seconds(10));
    }
};

inline void settleApp(dispatch::ManualClock& clock) {
    dispatch::drainMain();
    clock.advance(std::chrono::seconds(1));
    dispatch::drainMain();
}

inline std::size_t drawWindow(ui::Window& window) {
    window.layoutIfNeeded();
    auto image = ui::renderToImage(window, 2);
    return image ? 1 : 0;
}

// From the bundle's definition text to the first screen drawn, once per iteration: a first start, as the one before
// it left no cache (a later start would open the cache instead of the text).
inline void startToFirstScreen(benchmark::State& state, AppHost& host) {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    std::optional<RunningApp> app;
    AppHost::forgetCachedDefinition();
    for (auto _ : state) {
        app.emplace(host);
        if (!app->start()) {
            state.SkipWithError("the first tab shows no step");
            break;
        }
        settleApp(clock);
        benchmark::DoNotOptimize(drawWindow(*app->delegate->window()));
        state.PauseTiming();
        app.reset();
        AppHost::forgetCachedDefinition();
        state.ResumeTiming();
    }
}

} // namespace benchsupport
