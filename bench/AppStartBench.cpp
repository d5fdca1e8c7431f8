// The example app as a host runs it: from the definition's text to its first screen drawn, and from a tap on a
// step's footer to the next step laid out and drawn.

#include "Components/NavigationFooterView.h"
#include "Shell/BVSceneDelegate.h"
#include "Workflow/BVStepViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/UserDefaults.h"
#include "ui/Control.h"
#include "ui/TabBarController.h"
#include "ui/ViewRenderer.h"
#include "ui/WindowScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// A container and a main bundle holding the example definition, for the whole run.
struct AppStartHost {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brivant-bench-" + std::to_string(::getpid()));

    AppStartHost() {
        std::filesystem::create_directories(root / "bundle");
        std::filesystem::copy_file(BRIVANT_EXAMPLE_DEFINITION, root / "bundle" / "app.json",
                                   std::filesystem::copy_options::overwrite_existing);
        fnd::FileManager::setContainerRoot(root / "home");
        fnd::Bundle::setMain(fnd::Bundle::create(root / "bundle"));
        // The tabs come up at once, without the welcome.
        fnd::UserDefaults::standard()->set("root.hasCompletedOnboarding", true);
    }
    ~AppStartHost() { std::filesystem::remove_all(root); }
};

struct RunningApp {
    std::shared_ptr<brivant::BVSceneDelegate> delegate = std::make_shared<brivant::BVSceneDelegate>();
    std::shared_ptr<ui::WindowScene> scene = ui::WindowScene::create(delegate);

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
    static AppStartHost host;
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    std::optional<RunningApp> app;
    for (auto _ : state) {
        app.emplace();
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
    static AppStartHost host;
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    RunningApp app;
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
