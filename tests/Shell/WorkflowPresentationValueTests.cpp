/*
 * Checks that fadeInAfterDismiss runs its callback before it changes the view, and that it accepts
 * a null callback and a null screen. The view's own alpha jumps to its end value at once, so the
 * course of the fade is read from the presentation layer while the test moves the clock by hand.
 */
#include "Shell/WorkflowPresentationValue.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using brivant::WorkflowFinishReason;

namespace {
struct WorkflowPresentationValue : vctest::WindowFixture {};
} // namespace

TEST_F(WorkflowPresentationValue, FadeInCallsTheCallbackFirstThenFadesOverTwoTenths) {
    auto screen = this->screen("root");
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
    screen->view()->setAlpha(0);

    std::vector<std::string> calls;
    brivant::fadeInAfterDismiss(
        WorkflowFinishReason::discarded(),
        [&](const WorkflowFinishReason& reason) {
            EXPECT_EQ(reason, WorkflowFinishReason::discarded());
            // The cast cuts off fractions, so this records 0 for any alpha below 1.
            calls.push_back("didDismiss alpha " + std::to_string(static_cast<int>(screen->view()->alpha())));
        },
        screen);
    EXPECT_EQ(calls, (std::vector<std::string>{"didDismiss alpha 0"}));
    EXPECT_EQ(screen->view()->alpha(), 1.0);

    clock.advance(std::chrono::milliseconds(100));
    double halfway = screen->view()->layer()->presentation()->opacity();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    // Makes 210 ms in all, just past the 200 ms fade.
    clock.advance(std::chrono::milliseconds(110));
    dispatch::drainMain();
    EXPECT_EQ(screen->view()->layer()->presentation()->opacity(), 1.0);
}

TEST_F(WorkflowPresentationValue, WithoutAViewOnlyTheCallbackRuns) {
    int called = 0;
    brivant::fadeInAfterDismiss(
        WorkflowFinishReason::completed(), [&](const WorkflowFinishReason&) { ++called; }, nullptr);
    // Settling before the count also exposes a second, delayed call.
    settle();
    EXPECT_EQ(called, 1);
    // Without a callback either, nothing at all happens.
    brivant::fadeInAfterDismiss(WorkflowFinishReason::completed(), nullptr, nullptr);
    settle();
    EXPECT_EQ(called, 1);
}
