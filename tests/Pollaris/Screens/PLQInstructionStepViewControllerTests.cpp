/*
 * Drives three step screens through a test harness and checks what a participant would see: body
 * items revealed press by press, footer buttons and titles, the tick of a completion screen and a
 * page presented modally. A test either starts a whole fixture workflow, where presses can lead to
 * a finish reason, or makes one screen from a fixture step and puts it in the window itself. In
 * the second case the step view is built when the view loads, so it is read only after the screen
 * is shown and the harness has settled.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Screens/PLQInstructionStepViewController.h"
#include "Pollaris/Screens/PageTestScreen.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

using pollaris::PLQInstructionStepViewController;
using pollaris::PLQCompletionStepViewController;
using pollaris::PLQLearnMoreStepViewController;
using pollaris::PLQLocalizedString;

namespace {

// The screen at the root of a navigation controller in the harness's window.
template <class Screen> std::shared_ptr<Screen> showInstructionScreen(screenstest::StepScreenHarness& harness,
                                                                      const std::string& fixture) {
    // Only the step is taken from the fixture and no workflow is started, so the caller works on
    // the returned pointer and not on a finish reason.
    auto screen = pollaris::PLQStepViewController::make<Screen>(harness.step(fixture));
    harness.showRoot(ui::NavigationController::create(screen));
    // Settling before the return lets callers read the step view and its subviews at once.
    harness.settle();
    return screen;
}

// Counts the items a participant can see in the body of the page. The step view must already
// exist, because it is dereferenced without a check.
std::size_t visibleBodyItems(const PLQInstructionStepViewController& screen) {
    std::size_t visible = 0;
    for (const auto& item : screen.stepView()->stepContentView()->bodyContainerView()->subviews()) {
        // The condition adds 1 or 0. Both halves matter: an item may be unhidden and yet fully
        // transparent, and that one must not count as revealed.
        visible += !item->isHidden() && item->alpha() > 0;
    }
    return visible;
}

} // namespace

// The step has three body items and starts with one showing, so two presses reveal and the third
// has nothing left to reveal and finishes the workflow.
TEST(PLQInstructionStepViewController, BuildingInRevealsOneItemPerPressBeforeTheThirdPressFinishes) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("instruction-build-in"));
    auto screen = harness.top<PLQInstructionStepViewController>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->stepView(), nullptr);
    EXPECT_EQ(screen->stepView()->superview(), screen->view());
    EXPECT_EQ(screen->navigationFooterView(), screen->stepView()->navigationFooterView());
    EXPECT_EQ(visibleBodyItems(*screen), 1u);
    // The first press takes the count from 1 to 2 and the second from 2 to 3. After each one the
    // workflow must still be on the same step with no finish reason.
    for (std::size_t shown : {2u, 3u}) {
        ASSERT_TRUE(harness.tapContinue());
        EXPECT_EQ(visibleBodyItems(*screen), shown);
        EXPECT_FALSE(harness.finishReason().has_value()) << "revealing is no finish";
        EXPECT_EQ(harness.topIdentifier(), "intro");
    }
    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    // The screen is still held by this test after the workflow has finished, so its result can be
    // read and must carry the identifier of its step.
    EXPECT_EQ(screen->result()->identifier, "intro");
}

// Each block has its own harness because finishing ends the workflow: a press on continue in the
// first would leave nothing to skip in the second.
TEST(PLQInstructionStepViewController, WithoutBuildInTheFirstPressFinishesAndAnOptionalStepCanBeSkipped) {
    {
        screenstest::StepScreenHarness harness;
        ASSERT_TRUE(harness.startFixture("instruction-optional"));
        auto screen = harness.top<PLQInstructionStepViewController>();
        ASSERT_NE(screen, nullptr);
        // All three items show from the start here, which is why a single press is enough to
        // finish.
        EXPECT_EQ(visibleBodyItems(*screen), 3u);
        EXPECT_EQ(screen->navigationFooterView()->footnoteLabel()->text(), "You can skip this page.");
        ASSERT_TRUE(harness.tapContinue());
        ASSERT_TRUE(harness.finishReason().has_value());
        EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    }
    {
        screenstest::StepScreenHarness harness;
        ASSERT_TRUE(harness.startFixture("instruction-optional"));
        auto screen = harness.top<PLQInstructionStepViewController>();
        auto footer = screen->navigationFooterView();
        ASSERT_NE(screen->skipButtonItem(), nullptr);
        EXPECT_TRUE(footer->skipButton()->isEnabled());
        EXPECT_GT(footer->skipButton()->alpha(), 0);
        // Taking the item away and putting the internal one back shows that the button follows the
        // item each time it is set, not just when the page is built. The item has to be back
        // before the skip below can work.
        screen->setSkipButtonItem(nullptr);
        EXPECT_FALSE(footer->skipButton()->isEnabled()) << "enabled only while there is a skip item";
        screen->setSkipButtonItem(screen->internalSkipButtonItem());
        EXPECT_TRUE(footer->skipButton()->isEnabled());
        ASSERT_TRUE(harness.tapSkip());
        ASSERT_TRUE(harness.finishReason().has_value());
        // A finish reason alone would not tell a skip from a press on continue, so the screen's
        // own flag is checked too.
        EXPECT_TRUE(screen->wasSkipped());
    }
}

// Both screens are made but never shown: the title belongs to the button item, which exists before
// the view loads.
TEST(PLQInstructionStepViewController, GetStartedTitlesTheNextItemOnlyWithoutAContinueTitle) {
    screenstest::StepScreenHarness harness;
    auto plain = pollaris::PLQStepViewController::make<PLQInstructionStepViewController>(harness.step("completion-step"));
    plain->useAppropriateButtonTitleAsLastBeginningInstructionStep();
    EXPECT_EQ(plain->internalContinueButtonItem()->title(), PLQLocalizedString("BUTTON_GET_STARTED"));
    // If the lookup gave back the key for want of a translation, the comparison above would still
    // hold. This line makes sure there is a real text behind the key.
    EXPECT_NE(PLQLocalizedString("BUTTON_GET_STARTED"), "BUTTON_GET_STARTED");

    auto titled = pollaris::PLQStepViewController::make<PLQInstructionStepViewController>(harness.step("completion-step"));
    // The title is set before the call, since the call has to find it there in order to leave it
    // alone.
    titled->setContinueButtonTitle("Let's go");
    titled->useAppropriateButtonTitleAsLastBeginningInstructionStep();
    EXPECT_EQ(titled->internalContinueButtonItem()->title(), "Let's go");
}

// Uses the optional fixture, so the picture takes in the three body items, the skip button and the
// footnote as well.
TEST(PLQInstructionStepViewController, RendersAsTheReference) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("instruction-optional"));
    harness.expectMatchesLightAndDarkReferences("instruction");
}

// The cancel item is set while no view exists, so it can be present at first and must be gone
// after loading.
TEST(PLQCompletionStepViewController, ACancelItemGivenAfterCreationIsGoneOnceTheViewHasLoaded) {
    screenstest::StepScreenHarness harness;
    auto screen = pollaris::PLQStepViewController::make<PLQCompletionStepViewController>(harness.step("completion-step"));
    EXPECT_EQ(screen->stepView(), nullptr) << "no page before the view loads";
    screen->setCancelButtonItem(ui::BarButtonItem::system(ui::BarButtonItem::SystemItem::cancel));
    // Proves that the item was really taken. Without this, the null check after loading would also
    // pass for a setter that did nothing.
    ASSERT_NE(screen->cancelButtonItem(), nullptr);
    harness.showRoot(ui::NavigationController::create(screen));
    harness.settle();
    ASSERT_NE(screen->stepView(), nullptr);
    EXPECT_EQ(screen->cancelButtonItem(), nullptr);
    EXPECT_EQ(screen->stepView()->stepContentView()->stepHeaderTextAlignment(), ui::TextAlignment::center);
    EXPECT_TRUE(screen->stepView()->customContentFillsAvailableSpace());
}

// The animation point runs from 0, nothing drawn, to 1, the whole tick. The first showing is
// unanimated and the second is played by calling the appearance methods by hand.
TEST(PLQCompletionStepViewController, TheTickIsDrawnAtOnceWithoutAnimationAndAfterAppearingWithIt) {
    screenstest::StepScreenHarness harness;
    auto screen = showInstructionScreen<PLQCompletionStepViewController>(harness, "completion-step");
    auto tick = screen->completionCheckmarkView();
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick, screen->stepView()->stepContentView()->completionCheckmarkView());
    EXPECT_DOUBLE_EQ(tick->animationPoint(), 1) << "shown without animation";

    // The two calls must come in this order, as in a real appearance: the first winds the tick
    // back to 0 and the second brings it to 1, which can be read at once without settling.
    screen->viewWillAppear(true);
    EXPECT_DOUBLE_EQ(tick->animationPoint(), 0) << "nothing drawn before appearing";
    screen->viewDidAppear(true);
    EXPECT_DOUBLE_EQ(tick->animationPoint(), 1);

    // The colour set on the screen must reach the tick view as its tint. It is set before the
    // comparison, so the references show a red tick.
    screen->setCheckmarkColor(ui::Color::systemRed());
    EXPECT_EQ(tick->tintColor(), ui::Color::systemRed());
    harness.expectMatchesLightAndDarkReferences("completion");
}

// A plain screen serves as presenter, because a dismissal can only be seen from the controller
// that presented the page.
TEST(PLQLearnMoreStepViewController, PresentedModallyItsDoneItemDismissesIt) {
    screenstest::StepScreenHarness harness;
    auto presenter = pollaris::PLQStepViewController::make<screenstest::PageTestScreen>(harness.step("plain-step"));
    harness.showRoot(ui::NavigationController::create(presenter));
    harness.settle();
    auto screen = pollaris::PLQStepViewController::make<PLQLearnMoreStepViewController>(harness.step("learn-more-step"));
    // The page gets a navigation controller of its own, whose bar holds the done item. That
    // controller is what gets presented, not the page itself.
    auto navigation = ui::NavigationController::create(screen);
    presenter->present(navigation, false);
    harness.settle();
    ASSERT_EQ(presenter->presentedViewController(), navigation);
    ASSERT_NE(screen->stepView(), nullptr);
    // With the footer hidden there is no continue button, which leaves the done item in the bar as
    // the way out that this test uses.
    EXPECT_TRUE(screen->stepView()->navigationFooterView()->isHidden());
    EXPECT_DOUBLE_EQ(screen->stepView()->scrollViewCustomContentInset(), 40);
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), nullptr);
    auto done = screen->navigationItem().rightBarButtonItem();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->title(), PLQLocalizedString("BUTTON_DONE"));
    EXPECT_EQ(done->style(), ui::BarButtonItem::Style::done);
    EXPECT_NE(navigation->navigationBar().shadowImage(), nullptr);

    // Pressing the item runs its action, and the presenter lets go of the page only once the
    // harness has settled.
    EXPECT_TRUE(done->press());
    harness.settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}
