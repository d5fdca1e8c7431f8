/*
 * Drives Pollaris step screens and checks what their Brivant runner gets to see. A screen asks or
 * tells its delegate something, the bridge translates the call, and a recording runner writes it
 * down so a test can compare the whole sequence. The early tests call bridge and screen directly;
 * the later ones start a workflow through the harness and read the finish reason and the session
 * values left behind. Page screens for those runs come from a maker that has to be installed
 * before the workflow starts.
 */
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/StepViewControllerDelegateBridge.h"
#include "Pollaris/Screens/PageTestScreen.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "Session/PollarisResultBridge.h"
#include "foundation/Class.h"
#include "ui/NavigationBarAppearance.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivant::NavigationDirection;
using brivant::StepViewControllerDelegateBridge;
using screenstest::PageTestScreen;

namespace {

// The runner's side: writes each call it gets.
class BridgeRecordingRunner : public brivant::StepViewControllerDelegate {
public:
    // Kept in call order and compared as a whole, so an extra, missing or swapped call fails a
    // test.
    std::vector<std::string> calls;

    void bvStepViewControllerWillAppear(brivant::StepViewController&) override { calls.push_back("willAppear"); }
    void bvStepViewController(brivant::StepViewController&, NavigationDirection direction) override {
        // Whatever is not forward is written as "backward"; the recording does not tell other
        // values apart.
        calls.push_back(direction == NavigationDirection::forward ? "forward" : "backward");
    }
    void bvStepViewControllerDidFail(brivant::StepViewController&, const std::optional<fnd::Error>& error) override {
        // The code is appended only when there is an error: code 9 gives "failed 9", an empty
        // optional gives "failed".
        calls.push_back(error ? "failed " + std::to_string(error->code()) : "failed");
    }
    // This query and the two after it answer true, so a false seen on the screen cannot have come
    // from this runner.
    bool bvStepViewControllerHasPreviousStep(brivant::StepViewController&) override {
        calls.push_back("hasPrevious");
        return true;
    }
    bool bvStepViewControllerHasNextStep(brivant::StepViewController&) override {
        calls.push_back("hasNext");
        return true;
    }
    bool bvStepViewControllerShouldHideBackButton(brivant::StepViewController&) override {
        calls.push_back("hideBack");
        return true;
    }
};

// Only the Pollaris side.
class BridgePollarisOnlyDelegate : public pollaris::PLQStepViewControllerDelegate {
public:
    // Empty bodies are enough: what matters is that the type does not also derive from the
    // runner's delegate interface.
    void stepViewController(pollaris::PLQStepViewController&, std::int64_t) override {}
    void stepViewControllerResultDidChange(pollaris::PLQStepViewController&) override {}
    void stepViewControllerDidFail(pollaris::PLQStepViewController&, const std::optional<fnd::Error>&) override {}
};

// The title differs from the identifier, so a mix-up of the two shows: "shown" becomes "Step
// shown".
std::shared_ptr<pollaris::PLQStep> bridgeStep(const std::string& identifier) {
    auto step = pollaris::PLQStep::create(identifier);
    step->title = "Step " + identifier;
    return step;
}

// The class of that name, registered here as a bare class below the screen base when this build has none.
const fnd::Class& bridgeScreenClassNamed(const std::string& name, const fnd::Class& superclass) {
    // Looking up first keeps a name from being registered twice when several tests ask for it. An
    // existing class is returned as it is, and the superclass argument is then ignored.
    if (const auto* existing = fnd::Class::named(name)) {
        return *existing;
    }
    fnd::Class::Definition definition;
    definition.name = name;
    definition.superclass = &superclass;
    return fnd::Class::registerClass(std::move(definition));
}

} // namespace

TEST(StepViewControllerDelegateBridge, PollarisCallsReachTheRunnerWithTheDirectionMapped) {
    screenstest::FixtureTheme theme;
    auto runner = std::make_shared<BridgeRecordingRunner>();
    // The bridge must not keep the runner alive: the end of this test drops the only other
    // reference and expects the bridge to act as if it had no runner.
    auto bridge = std::make_shared<StepViewControllerDelegateBridge>(runner);
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(bridgeStep("a"));
    screen->setBvDelegate(bridge);
    // One object has to come back through both getters. The casts select its two base types, so
    // that each comparison is between pointers of the same type.
    EXPECT_EQ(screen->delegate(), std::static_pointer_cast<pollaris::PLQStepViewControllerDelegate>(bridge));
    EXPECT_EQ(screen->bvDelegate(), std::static_pointer_cast<brivant::StepViewControllerDelegate>(bridge));

    // 0 maps to forward, while 1 and 7 both arrive as backward, so a number without a meaning of
    // its own still reaches the runner as a direction.
    for (std::int64_t direction : {0, 1, 7}) {
        bridge->stepViewController(*screen, direction);
    }
    screen->notifyDelegateOnResultChange();
    // These go from the screen through the bridge to the runner, which is why "hasNext" and
    // "hasPrevious" appear in the recording in this order.
    EXPECT_TRUE(screen->hasNextStep());
    EXPECT_TRUE(screen->hasPreviousStep());
    bridge->stepViewControllerDidFail(*screen, fnd::Error::described("Test", 9, "broken"));
    bridge->stepViewControllerWillAppear(*screen);
    // The result change reaches nobody.
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"forward", "backward", "backward", "hasNext", "hasPrevious",
                                                       "failed 9", "willAppear"}));

    // Gone runner: nothing happens and the screen shows Done.
    runner.reset();
    // The recorder went with the last reference, so there are no calls left to compare; the line
    // passes if it returns normally.
    bridge->stepViewController(*screen, 0);
    EXPECT_FALSE(screen->hasNextStep());
    // The buttons are worked out again here. With no next step reported, the continue item has to
    // become the Done item.
    screen->setupButtons();
    EXPECT_EQ(screen->continueButtonItem(), screen->internalDoneButtonItem());
}

TEST(StepViewControllerDelegateBridge, OnlyADelegateOfBothKindsIsTheScreensDelegate) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(bridgeStep("a"));
    auto pollarisOnly = std::make_shared<BridgePollarisOnlyDelegate>();
    screen->setDelegate(pollarisOnly);
    EXPECT_EQ(screen->bvDelegate(), nullptr);

    auto runnerOnly = std::make_shared<BridgeRecordingRunner>();
    // Setting the runner's delegate also displaces the Pollaris one set above: the Pollaris getter
    // now returns null instead of the earlier object.
    screen->setBvDelegate(runnerOnly);
    EXPECT_EQ(screen->delegate(), nullptr);
    // Without a delegate its finishes go nowhere.
    screen->goForward();
    EXPECT_TRUE(runnerOnly->calls.empty());
}

TEST(StepViewControllerDelegateBridge, QuestionFormAndSignatureScreensTakeTheGroupedBarColours) {
    const auto& base = pollaris::PLQStepViewController::staticClass();
    for (const char* name :
         {"PLQQuestionStepViewController", "PLQFormStepViewController", "PLQSignatureStepViewController"}) {
        SCOPED_TRACE(name);
        const auto& screenClass = bridgeScreenClassNamed(name, base);
        EXPECT_TRUE(pollaris::PLQUsesGroupedNavigationBar(screenClass));
        // Registered one level further down, for instance as
        // "BridgePLQFormStepViewControllerSubclass", so the answer has to come from the superclass
        // chain and not from the class's own name.
        const auto& subclass = bridgeScreenClassNamed(std::string("Bridge") + name + "Subclass", screenClass);
        EXPECT_TRUE(pollaris::PLQUsesGroupedNavigationBar(subclass));
    }
    for (const char* name : {"PLQImageCaptureStepViewController", "PLQVideoCaptureStepViewController",
                             "PLQVideoInstructionStepViewController"}) {
        SCOPED_TRACE(name);
        // A class registered here has the same direct superclass as the grouped ones above, so
        // only its name can make the answer differ.
        EXPECT_FALSE(pollaris::PLQUsesGroupedNavigationBar(bridgeScreenClassNamed(name, base)));
    }
    EXPECT_FALSE(pollaris::PLQUsesGroupedNavigationBar(base));

    // Any other screen: the current theme's primary colours, no shadow line.
    screenstest::FixtureTheme theme;
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(bridgeStep("a"));
    auto navigation = ui::NavigationController::create(screen);
    // Hidden beforehand, so that the visible bar checked below can only be the work of
    // configureNavigationBar.
    navigation->setNavigationBarHidden(true);
    screen->configureNavigationBar(navigation->navigationBar());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->navigationBar().tintColor(), theme.theme()->primaryNavBarTintColor());
    const auto& appearance = screen->navigationItem().standardAppearance();
    // Fatal on failure, because the following lines dereference the optional.
    ASSERT_TRUE(appearance.has_value());
    EXPECT_EQ(appearance->titleTextAttributes().foregroundColor, theme.theme()->primaryNavBarTitleColor());
    EXPECT_EQ(appearance->shadowColor(), std::nullopt);
    // Both appearances have to match, or the bar could change its look as content scrolls beneath
    // it.
    EXPECT_EQ(screen->navigationItem().scrollEdgeAppearance(), appearance);
}

TEST(StepViewControllerDelegateBridge, EachShowingOfAStepGetsANewScreenWithAnEmptyResult) {
    auto step = bridgeStep("shown");
    auto added = pollaris::PLQTextQuestionResult::create("kept");
    // One adapter serves both screens, so anything they wrongly shared through it would show up
    // below.
    auto adapter = std::make_shared<pollaris::PLQStepAdapter>(step);
    auto first = adapter->instantiateViewController();
    auto second = adapter->instantiateViewController();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    for (const auto& screen : {first, second}) {
        // The adapter hands out the runner's view of the screen; the cast reaches the Pollaris
        // side of the same object, where step() lives.
        auto pollarisScreen = std::dynamic_pointer_cast<pollaris::PLQStepViewController>(screen);
        ASSERT_NE(pollarisScreen, nullptr);
        // The step itself is shared by both screens, compared here by pointer. Only the results
        // are separate.
        EXPECT_EQ(pollarisScreen->step(), step);
        EXPECT_EQ(screen->asViewController()->restorationIdentifier(), "shown");
        EXPECT_EQ(screen->titleMode(), brivant::StepViewControllerTitleMode::customOrNone);
        EXPECT_EQ(screen->bvStep()->identifier(), "shown");
        EXPECT_EQ(screen->bvStep()->title(), "Step shown");
        auto result = std::dynamic_pointer_cast<brivant::StepResultCollection>(screen->bvResult());
        // A screen without answers still has a result collection, an empty one and not null,
        // already carrying the step's identifier.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->identifier(), "shown");
        EXPECT_TRUE(result->bvResults().empty());
    }
    // What one screen adds stays its own.
    std::dynamic_pointer_cast<pollaris::PLQStepViewController>(first)->addResult(added);
    EXPECT_EQ(std::dynamic_pointer_cast<brivant::StepResultCollection>(first->bvResult())->bvResults().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<brivant::StepResultCollection>(second->bvResult())->bvResults().empty());
}

TEST(StepViewControllerDelegateBridge, ATwoStepWorkflowRunsToCompletionByTaps) {
    screenstest::StepScreenHarness harness;
    // Comes before startFixture, since the first screen is built during the start. The variable
    // needs its name: an unnamed temporary would be destroyed at the end of this statement.
    screenstest::ScopedStepViewControllerMaker pages("PLQStepViewController",
                                                     pollaris::PLQStepViewControllerMakerFor<PageTestScreen>());
    ASSERT_TRUE(harness.startFixture("two-steps"));
    auto first = harness.top<PageTestScreen>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(harness.topIdentifier(), "first");
    // The first of two steps has a successor and so shows Continue; the second, checked after the
    // tap, shows Done.
    EXPECT_EQ(first->continueButtonItem(), first->internalContinueButtonItem());
    EXPECT_EQ(first->outputDirectory(), fnd::URL::fileURLWithPath(harness.outputPath().string(), true));
    // The runner titles nothing and gives the screen its Cancel item.
    EXPECT_EQ(first->navigationItem().title(), std::nullopt);
    ASSERT_NE(first->cancelButtonItem(), nullptr);
    harness.expectMatchesLightAndDarkReferences("step-screen");

    ASSERT_TRUE(harness.tapContinue());
    auto second = harness.top<PageTestScreen>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(harness.topIdentifier(), "second");
    EXPECT_EQ(second->continueButtonItem(), second->internalDoneButtonItem());
    // The local shared pointer keeps the first screen alive after it has left the display, so its
    // dismissal date can still be read.
    EXPECT_NE(first->dismissedDate(), std::nullopt);

    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    // Each answer is stored under the step's identifier followed by ".answer", so the two steps do
    // not overwrite each other.
    EXPECT_EQ(harness.session()->fetchValue("first.answer").as<std::string>(), "First of two");
    EXPECT_EQ(harness.session()->fetchValue("second.answer").as<std::string>(), "Second of two");
    // The order matters: the first step disappears before the second appears, and "finished" comes
    // only after the last one has disappeared.
    EXPECT_EQ(harness.delegate->calls,
              (std::vector<std::string>{"willAppear first", "willDisappear first", "willAppear second",
                                        "willDisappear second", "finished"}));
}

TEST(StepViewControllerDelegateBridge, GoingBackFromTheFirstScreenDiscards) {
    screenstest::StepScreenHarness harness;
    screenstest::ScopedStepViewControllerMaker pages("PLQStepViewController",
                                                     pollaris::PLQStepViewControllerMakerFor<PageTestScreen>());
    ASSERT_TRUE(harness.startFixture("two-steps"));
    // There is no earlier step to return to, so the backward request ends the whole run. It is
    // made on the screen directly, and settle() follows before the outcome is read.
    harness.top<PageTestScreen>()->goBackward();
    harness.settle();
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::discarded);
    // A discarded run leaves no answer in the session, whereas the completed run above stores one
    // under this same key.
    EXPECT_FALSE(harness.session()->fetchValue("first.answer").hasValue());
}

TEST(StepViewControllerDelegateBridge, FixtureStepsComeWithTheHarnessSession) {
    screenstest::StepScreenHarness harness;
    // The argument names the fixture, not the step: "plain-step" holds a step whose identifier is
    // "plain".
    auto plain = harness.step("plain-step");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->identifier(), "plain");
    EXPECT_EQ(plain->title, "Before you start");
    EXPECT_EQ(plain->uuid, "u-plain");
    // The step must carry the very session the harness was set up with, so that both work on the
    // same values.
    EXPECT_EQ(plain->bvSession, harness.options().session);
    auto question = harness.step("question-step");
    ASSERT_NE(question, nullptr);
    // The class is given by name as a string, one of the names that take the grouped bar colours
    // above.
    EXPECT_EQ(question->stepViewControllerClass(), "PLQQuestionStepViewController");
    EXPECT_EQ(question->bvSession, harness.options().session);
}
