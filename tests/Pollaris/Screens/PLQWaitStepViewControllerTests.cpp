/*
 * Exercises the wait screen and the permissions screen inside a navigation controller. Steps come
 * from JSON fixtures through the harness, a screen is made from its step, and showStatusScreen
 * then puts it on view; the checks tell apart what holds before that call and after it. For the
 * permissions screen the cards are made first and hung on the step, because the screen builds its
 * view as soon as it gets the step. The tests keep hold of those cards and switch them later to
 * see the continue button follow.
 */
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQRequestPermissionsStep.h"
#include "Pollaris/Common/Screens/PLQWaitStepViewController.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

using pollaris::PLQWaitStepViewController;
using pollaris::PLQRequestPermissionsStepViewController;
using pollaris::PLQRequestPermissionView;
using pollaris::PLQRequestPermissionsStep;
using pollaris::PLQPermissionType;

namespace {

// Settles before returning, so that callers can check what the screen does only once it has
// appeared.
template <class Screen>
void showStatusScreen(screenstest::StepScreenHarness& harness, const std::shared_ptr<Screen>& screen) {
    harness.showRoot(ui::NavigationController::create(screen));
    harness.settle();
}

// The icon is built from 24 × 24 = 576 equal opaque pixels, so a card needs no image file and
// looks the same in each comparison.
std::shared_ptr<PLQRequestPermissionView> statusCard(const std::string& title) {
    auto icon = viewstest::imageFromPixels(24, 24, std::vector<ui::Bitmap::Pixel>(24 * 24, {40, 120, 220, 255}));
    auto card = PLQRequestPermissionView::initWithIconImage(icon, title, "Needed for this step.");
    auto button = card->requestPermissionButton();
    button->setTitle("Allow", ui::ControlState::normal);
    button->setTitleEdgeInsets({});
    button->setContentEdgeInsets({5, 8, 5, 8});
    button->setBackgroundColor(ui::Color::systemGray5());
    return card;
}

// The step of the fixture with a permission type per card.
std::shared_ptr<PLQRequestPermissionsStep>
permissionsStep(screenstest::StepScreenHarness& harness,
                const std::vector<std::shared_ptr<PLQRequestPermissionView>>& cards) {
    // The cast gives null when the fixture did not build or is another kind of step. That null is
    // handed on to the caller.
    auto step = std::dynamic_pointer_cast<PLQRequestPermissionsStep>(harness.step("permissions-step"));
    std::vector<std::shared_ptr<PLQPermissionType>> types;
    for (const auto& card : cards) {
        auto type = std::make_shared<PLQPermissionType>();
        // The type shares the caller's card instead of having one of its own, which lets a test
        // switch a card after the screen is built.
        type->cardView = card;
        types.push_back(type);
    }
    if (step) {
        step->permissionTypes = types;
    }
    return step;
}

} // namespace

TEST(PLQWaitStepViewController, AProgressPageMovesItsBarAndStartsAgainAtZeroWithANewText) {
    screenstest::StepScreenHarness harness;
    auto screen = pollaris::PLQStepViewController::make<PLQWaitStepViewController>(harness.step("wait-progress"));
    // There is no page yet to take this text, so the call has to get by without one.
    screen->updateText("Given too early");
    EXPECT_EQ(screen->waitStepView(), nullptr) << "no page before the view loads";
    showStatusScreen(harness, screen);
    auto page = screen->waitStepView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->stepText(), "Your form is on its way.") << "the step's text replaces an early one";
    ASSERT_NE(page->progressView(), nullptr);
    EXPECT_EQ(screen->navigationFooterView(), page->navigationFooterView());
    EXPECT_TRUE(page->navigationFooterView()->neverHasContinueButton()) << "no continue button";

    screen->setProgress(0.5, false);
    EXPECT_FLOAT_EQ(page->progressView()->progress(), 0.5f);
    harness.expectMatchesLightAndDarkReferences("wait-progress");

    // A new text brings a whole new page. The local pointer keeps the old one alive, so the checks
    // can tell that the page is another object, that the old one has left the view tree, and that
    // the bar went from 0.5 back to 0.
    screen->updateText("Almost there.");
    harness.settle();
    ASSERT_NE(screen->waitStepView(), page);
    EXPECT_EQ(page->superview(), nullptr);
    EXPECT_EQ(screen->waitStepView()->stepText(), "Almost there.");
    EXPECT_FLOAT_EQ(screen->waitStepView()->progressView()->progress(), 0.f);
    EXPECT_TRUE(screen->waitStepView()->navigationFooterView()->neverHasContinueButton());
}

TEST(PLQWaitStepViewController, AnActivityPageIgnoresProgress) {
    screenstest::StepScreenHarness harness;
    auto screen = pollaris::PLQStepViewController::make<PLQWaitStepViewController>(harness.step("wait-activity"));
    showStatusScreen(harness, screen);
    auto page = screen->waitStepView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->progressView(), nullptr);
    ASSERT_NE(page->activityIndicatorView(), nullptr);
    EXPECT_TRUE(page->activityIndicatorView()->isAnimating());
    // With no bar to move, the call must leave the same page in place, unlike a new text, which
    // replaces it.
    screen->setProgress(0.5, true);
    EXPECT_EQ(screen->waitStepView(), page);
    harness.expectMatchesLightAndDarkReferences("wait-activity");
}

TEST(PLQRequestPermissionsStepViewController, ContinueFollowsEveryCardOnceTheScreenHasAppeared) {
    screenstest::StepScreenHarness harness;
    std::vector<std::shared_ptr<PLQRequestPermissionView>> cards{statusCard("Camera"), statusCard("Microphone"),
                                                                 statusCard("Location")};
    auto step = permissionsStep(harness, cards);
    ASSERT_NE(step, nullptr);
    auto screen = pollaris::PLQStepViewController::make<PLQRequestPermissionsStepViewController>(step);
    ASSERT_NE(screen->permissionsView(), nullptr) << "built when the step is set";
    EXPECT_EQ(screen->fetchCardViews(), cards);
    // Switched off by hand first: finding the button on after the screen has appeared then shows
    // that the cards were asked, and not that a starting value was left alone.
    screen->navigationFooterView()->setContinueEnabled(false);
    showStatusScreen(harness, screen);
    auto footer = screen->navigationFooterView();
    EXPECT_TRUE(footer->continueButton()->isEnabled()) << "evaluated once the screen has appeared";
    EXPECT_TRUE(step->optional);
    // The step is optional and still must offer no skipping. A missing, a transparent and a hidden
    // button all pass.
    EXPECT_FALSE(footer->skipButton() && footer->skipButton()->alpha() > 0 && !footer->skipButton()->isHidden())
        << "never a skip button";

    // Continue needs the consent of all three cards. With the second off it is off; switching on
    // the first changes nothing, as the second still refuses; switching on the second brings it
    // back.
    cards[1]->setEnableContinueButton(false);
    EXPECT_FALSE(footer->continueButton()->isEnabled());
    cards[0]->setEnableContinueButton(true);
    EXPECT_FALSE(footer->continueButton()->isEnabled()) << "one card still says no";
    cards[1]->setEnableContinueButton(true);
    EXPECT_TRUE(footer->continueButton()->isEnabled());
    harness.expectMatchesLightAndDarkReferences("permissions");
}

TEST(PLQRequestPermissionsStepViewController, WithoutPermissionTypesContinueIsEnabled) {
    screenstest::StepScreenHarness harness;
    auto step = permissionsStep(harness, {});
    // The helper leaves an empty list on the step. This puts no list at all in its place, so the
    // screen has to cope with the absent value.
    step->permissionTypes = std::nullopt;
    auto screen = pollaris::PLQStepViewController::make<PLQRequestPermissionsStepViewController>(step);
    screen->navigationFooterView()->setContinueEnabled(false);
    showStatusScreen(harness, screen);
    EXPECT_TRUE(screen->permissionsView()->contentView()->subviews().empty());
    EXPECT_TRUE(screen->navigationFooterView()->continueButton()->isEnabled());
}
