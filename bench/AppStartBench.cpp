// The example app as a host runs it: from the definition's text to its first screen drawn, and from a tap on a
// step's footer to the next step laid out and drawn.

#include "Components/NavigationFooterView.h"
#include "ExampleSceneDelegate.h"
#include "Shell/BVSceneDelegate.h"
#include "Workflow/BVStepViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "server/ExampleServer.h"
#include "ui/Control.h"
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

namespace {

// A container, the example server and a main bundle holding the example definition pointed at that server, for
// the whole run.
struct AppStartHost {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brivant-bench-" + std::to_string(::getpid()));
    example::ExampleServer server{BRIVANT_EXAMPLE_SERVER_FILES, root / "uploads"};
    std::optional<std::int64_t> serverId;

    AppStartHost() {
        std::filesystem::create_directories(root / "bundle");
        auto definition = fnd::Json::parse(std::ifstream(BRIVANT_EXAMPLE_DEFINITION));
        server.redirect(definition);
        serverId = example::firstServerId(definition);
        std::ofstream(root / "bundle" / "app.json", std::ios::binary) << definition.dump();
        fnd::FileManager::setContainerRoot(root / "home");
        fnd::Bundle::setMain(fnd::Bundle::create(root / "bundle"));
        // The tabs come up at once, without the welcome.
        fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
    }
    ~AppStartHost() { std::filesystem::remove_all(root); }
};

// One host for every benchmark of the run: they share the container and the server.
AppStartHost& appStartHost() {
    static AppStartHost host;
    return host;
}

struct RunningApp {
    explicit RunningApp(const AppStartHost& host)
        : delegate(std::make_shared<example::ExampleSceneDelegate>(host.serverId)),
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
};

void settleApp(dispatch::ManualClock& clock) {
    dispatch::drainMain();
    clock.advance(std::chrono::seconds(1));
    dispatch::drainMain();
}

std::size_t drawWindow(ui::Window& window) {
    window.layoutIfNeeded();
    auto image = ui::renderToImage(window, 2);
    return image ? 1 : 0;
}

void BM_ExampleAppStartToFirstScreen(benchmark::State& state) {
    auto& host = appStartHost();
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    std::optional<RunningApp> app;
    for (auto _ : state) {
        app.emplace(host);
        app->scene->connect();
        dispatch::runMainUntil([&] { return app->firstTab() && app->firstTab()->topViewController(); },
                               dispatch::Seconds(10));
        settleApp(clock);
        benchmark::DoNotOptimize(drawWindow(*app->delegate->window()));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExampleAppStartToFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ExampleAppTapToNextStep(benchmark::State& state) {
    auto& host = appStartHost();
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    RunningApp app(host);
    app.scene->connect();
    dispatch::runMainUntil([&] { return app.firstTab() && app.firstTab()->topViewController(); },
                           dispatch::Seconds(10));
    settleApp(clock);
    auto runner = app.firstTab();
    for (auto _ : state) {
        auto step = std::dynamic_pointer_cast<brivant::BVStepViewController>(runner->topViewController());
        auto button = step ? step->navigationFooterView()->primaryButton() : nullptr;
        if (!button || !ui::simulateTap(*button)) {
            state.SkipWithError("the first step has no footer button");
            break;
        }
        settleApp(clock);
        benchmark::DoNotOptimize(drawWindow(*app.delegate->window()));
        state.PauseTiming();
        runner->simulateBackButtonTap();
        settleApp(clock);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExampleAppTapToNextStep)->Unit(benchmark::kMillisecond);

} // namespace
