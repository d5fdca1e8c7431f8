/*
 * Tests a workflow step that shows a loading screen for a number of seconds and then moves on by
 * itself, without sending a request or leaving a value in the session. Parsing is checked on steps
 * built alone from JSON, timing on workflows run in a harness and on two bare screens with a
 * counting delegate. Time is a test clock: the timing tests advance it and then drain the main
 * queue before they look at the result. The tap on continue already uses up one second of the
 * wait, so later advances are worked out from there.
 */
#include "Steps/SimulateNetwork/BVSimulateNetworkStep.h"
#include "Steps/StepsTestSupport.h"
#include "dispatch/MainLoop.h"
#include "support/ForwardCountingStepDelegate.h"
#include "support/WorkflowHarness.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using brivant::BVSimulateNetworkStep;
using brivant::BVSimulateNetworkStepViewController;

TEST(BVSimulateNetworkStep, TheIntervalIsAWholeNumberAndTheTextsAreTranslated) {
    struct Case {
        const char* interval; // the JSON value, none for an absent key
        std::optional<std::int64_t> expected;
    };
    // A number without a fraction counts as whole even when written 2.0, while 1.5 is dropped
    // rather than rounded. Zero and negative values are kept, and a string or null reads like an
    // absent key.
    const Case cases[] = {{"1", 1},
                          {"0", 0},
                          {"-1", -1},
                          {"2.0", 2},
                          {"1.5", std::nullopt},
                          {"\"2\"", std::nullopt},
                          {"null", std::nullopt},
                          {nullptr, std::nullopt}};
    auto session = stepstest::freshSession();
    auto services = stepstest::servicesWith({{"Sending", "Senden"}, {"Please wait", ""}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval ? c.interval : "absent");
        // The object stays open because the interval is optional; the brace that closes it is
        // added after that.
        std::string json = R"({"type": "simulateNetwork", "identifier": "wait", "uuid": "u-w", "title": "Sending",
                              "text": "Please wait")";
        if (c.interval) {
            json += std::string(R"(, "interval": )") + c.interval;
        }
        json += "}";
        auto step = stepstest::buildCoreStep<BVSimulateNetworkStep>(brivant::CoreStepType::simulateNetwork, json,
                                                                    services, session);
        // A null step ends the test here, before it is dereferenced.
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->interval(), c.expected);
        EXPECT_EQ(step->title(), "Senden");
        EXPECT_EQ(step->text(), "Please wait");
    }
    // A title of the wrong type and a missing text both read as none, and the step still builds.
    auto bare = stepstest::buildCoreStep<BVSimulateNetworkStep>(
        brivant::CoreStepType::simulateNetwork,
        R"({"type": "simulateNetwork", "identifier": "w", "uuid": "u", "title": 4})", services, session);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->title(), std::nullopt);
    EXPECT_EQ(bare->text(), std::nullopt);
}

namespace {

// A note, the wait, then a note; the wait has the given "interval" JSON (none for the default).
std::string simulateNetworkWorkflow(const char* interval) {
    std::string wait = R"({"type": "simulateNetwork", "identifier": "wait", "uuid": "u-wait", "title": "Sending",
                           "text": "Hello {name}")";
    if (interval) {
        wait += std::string(R"(, "interval": )") + interval;
    }
    wait += "}";
    return R"({"id": "9", "identifier": "sim", "name": "Sim", "steps": [
        {"type": "note", "identifier": "before", "uuid": "u-before", "text": "Before"},)" +
           wait + R"(,
        {"type": "note", "identifier": "after", "uuid": "u-after", "text": "After"}]})";
}

} // namespace

TEST(SimulateNetworkEndToEnd, TheWaitHidesTheBackButtonAndEndsAfterItsInterval) {
    struct Case {
        const char* interval;
        double seconds;
    };
    // For 3.0 the screen is followed through 1 + 1.9 + 0.1 seconds. For 1.0 the second that passes
    // in tapContinue is the whole wait, so just the outcome is checked.
    for (const Case& c : {Case{nullptr, 3.0}, Case{"1", 1.0}}) {
        SCOPED_TRACE(c.interval ? c.interval : "default");
        testsupport::WorkflowHarness harness;
        ASSERT_TRUE(harness.start(simulateNetworkWorkflow(c.interval)));
        // Tapping continue pushes the wait at once, then the harness lets a second pass.
        ASSERT_TRUE(harness.tapContinue());
        double passed = 1.0;
        if (c.seconds > passed) {
            auto wait = harness.top<BVSimulateNetworkStepViewController>();
            ASSERT_NE(wait, nullptr);
            EXPECT_TRUE(wait->isLoading());
            EXPECT_TRUE(wait->navigationItem().hidesBackButton());
            EXPECT_FALSE(wait->loadingView()->isHidden());
            // The overlay shows the texts as stored.
            EXPECT_EQ(wait->loadingView()->subtitleLabel()->text(), "Hello {name}");
            harness.clock.advance(dispatch::Seconds(c.seconds - passed - 0.1));
            dispatch::drainMain();
            EXPECT_EQ(harness.topIdentifier(), "wait");
            harness.clock.advance(dispatch::Seconds(0.1));
            dispatch::drainMain();
            EXPECT_FALSE(wait->isLoading());
            EXPECT_FALSE(wait->navigationItem().hidesBackButton());
        }
        harness.settle();
        EXPECT_EQ(harness.topIdentifier(), "after");
        // The wait leaves no value under its identifier.
        EXPECT_FALSE(harness.session()->fetchValue("wait").hasValue());
    }
}

TEST(BVSimulateNetworkStep, AScreenGoneBeforeTheWaitEndsDoesNothing) {
    vctest::WindowHarness harness;
    auto step = std::make_shared<BVSimulateNetworkStep>("wait", 2, brivant::Theme::current());
    auto counter = std::make_shared<testsupport::ForwardCountingStepDelegate>();
    auto kept = step->instantiateViewController();
    auto gone = step->instantiateViewController();
    // The braced list holds copies of both pointers that die with the loop, so the reset below
    // drops the test's last reference.
    for (const auto& screen : {kept, gone}) {
        screen->setBvDelegate(counter);
        screen->asViewController()->viewWillAppear(false);
    }
    gone.reset();
    harness.clock.advance(dispatch::Seconds(2));
    dispatch::drainMain();
    // Both waits were due after two seconds, so a count of 2 would mean that the released screen
    // had still gone forward.
    EXPECT_EQ(counter->forward, 1);
}

TEST(SimulateNetworkEndToEnd, OnTheTourTheWaitSendsNothingAndEndsAtThreeSecondsNotBefore) {
    stepstest::FixtureApp app("tour");
    ASSERT_TRUE(stepstest::startTour(app));
    auto& harness = app.harness;
    auto intro = harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(app.pumpUntil([&] { return stepstest::showsServedPicture(*intro); }));
    // The picture is the one request so far. Waiting for it first keeps a late download from being
    // blamed on the wait.
    ASSERT_EQ(app.server().requestCount(), 1u);

    // The wait starts as it is pushed; the harness lets a second pass.
    ASSERT_TRUE(harness.tapContinue());
    auto wait = harness.top<BVSimulateNetworkStepViewController>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->navigationItem().hidesBackButton());
    EXPECT_EQ(wait->loadingView()->titleLabel()->text(), "Sending your answers");
    // The placeholder stays unfilled although startTour has put a visitor name in the session.
    EXPECT_EQ(wait->loadingView()->subtitleLabel()->text(), "This takes a moment, {visitor.name}.");
    harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "simulate-network-loading");

    // 1 + 1.9 = 2.9 seconds, just short of the end; the 0.1 below completes the three.
    harness.clock.advance(dispatch::Seconds(1.9));
    dispatch::drainMain();
    EXPECT_EQ(harness.topIdentifier(), "sending");
    EXPECT_TRUE(wait->isLoading());
    harness.clock.advance(dispatch::Seconds(0.1));
    dispatch::drainMain();
    EXPECT_FALSE(wait->isLoading());
    harness.settle();
    EXPECT_EQ(harness.topIdentifier(), "finished");
    EXPECT_EQ(app.server().requestCount(), 1u);
}
