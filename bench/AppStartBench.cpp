// The example app as a host runs it: from the definition's text to its first screen drawn, and from a tap on a
// step's footer to the next step laid out and drawn.

#include "AppHost.h"
#include "Components/NavigationFooterView.h"
#include "Workflow/BVStepViewController.h"
#include "ui/Control.h"

#include <benchmark/benchmark.h>

namespace {

using benchsupport::appHost;
using benchsupport::RunningApp;
using benchsupport::settleApp;

void BM_ExampleAppStartToFirstScreen(benchmark::State& state) {
    auto& host = appHost();
    host.useDefinition(benchsupport::AppHost::exampleDefinition());
    benchsupport::startToFirstScreen(state, host);
}
BENCHMARK(BM_ExampleAppStartToFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ExampleAppTapToNextStep(benchmark::State& state) {
    auto& host = appHost();
    host.useDefinition(benchsupport::AppHost::exampleDefinition());
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    RunningApp app(host);
    if (!app.start()) {
        state.SkipWithError("the first tab shows no step");
        return;
    }
    // A tap lands on a screen already drawn: the frames before it laid it out.
    settleApp(clock);
    benchsupport::drawWindow(*app.delegate->window());
    auto runner = app.firstTab();
    for (auto _ : state) {
        auto step = std::dynamic_pointer_cast<brivant::BVStepViewController>(runner->topViewController());
        auto button = step ? step->navigationFooterView()->primaryButton() : nullptr;
        if (!button || !ui::simulateTap(*button)) {
            state.SkipWithError("the first step has no footer button");
            break;
        }
        settleApp(clock);
        benchmark::DoNotOptimize(benchsupport::drawWindow(*app.delegate->window()));
        state.PauseTiming();
        runner->simulateBackButtonTap();
        settleApp(clock);
        benchsupport::drawWindow(*app.delegate->window());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExampleAppTapToNextStep)->Unit(benchmark::kMillisecond);

} // namespace
