/*
 * Checks the footer bar that carries a step's continue and skip buttons: what it shows, who
 * receives a tap, how it lays itself out and how it looks. Most tests build a fixture that pins a
 * bar to the bottom of a test window on a manual clock, give the bar button items, set its flags,
 * then read the buttons back or tap them. An accepted tap runs the item's action, which stores the
 * sender in one of two lists. Time moves when a test advances the clock, so the half-second tap
 * guard and the opacity animation are checked without waiting.
 */
#include "Configuration/Theme.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// A footer pinned to the bottom of a window, on the manual clock; items record who sent their actions.
struct StepFooterFixture {
    dispatch::ManualClock clock;
    // Declared before the window and the bar, so both are created, and later destroyed, while the
    // manual clock is in force.
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<uitest::TestWindow> window;
    std::shared_ptr<PLQNavigationContainerView> bar = PLQNavigationContainerView::create();
    std::vector<fnd::Id> continueSenders, skipSenders;

    explicit StepFooterFixture(ui::Rect frame = {0, 0, 390, 844})
        : window(std::make_shared<uitest::TestWindow>(frame)) {
        // With the mask translation left on, the bar's frame would become constraints that compete
        // with these. No height is given here: it has to come from the bar's own content.
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(bar);
        ui::LayoutConstraint::activate({bar->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                        bar->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                        bar->bottomAnchor().constraintEqualTo(window->bottomAnchor())});
    }
    std::shared_ptr<ui::BarButtonItem> continueItem(std::optional<std::string> title = "Next") {
        // The action captures the fixture by address, so an item must not be tapped after its
        // fixture is gone.
        return ui::BarButtonItem::withTitle(
            title, ui::BarButtonItem::Style::plain,
            ui::Action("next", [this](const fnd::Id& s) { continueSenders.push_back(s); }));
    }
    std::shared_ptr<ui::BarButtonItem> skipItem(std::optional<std::string> title = "Not now") {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItem::Style::plain,
                                            ui::Action("skip", [this](const fnd::Id& s) { skipSenders.push_back(s); }));
    }
    // Moves the clock first and then drains the main queue, so that work which came due and was
    // posted there has run before the next expectation.
    void advance(double seconds) {
        clock.advance(dispatch::Seconds(seconds));
        dispatch::drainMain();
    }
    // Lays out first, so the tap meets the button at its current frame. The result tells whether
    // the tap was taken; the guard tests rely on it being false.
    bool tapContinue() {
        window->layoutIfNeeded();
        return ui::simulateTap(*bar->continueButton());
    }
};

// No item or flag is set, so this pins the defaults: both buttons are transparent, the skip button
// already has a title, and there is no cancel button.
TEST(StepFooter, ANewBarShowsNothingAndNamesItsSkipButton) {
    StepFooterFixture f;
    EXPECT_EQ(f.bar->continueButton()->alpha(), 0.0);
    EXPECT_FALSE(f.bar->continueButton()->isEnabled());
    EXPECT_EQ(f.bar->skipButton()->alpha(), 0.0);
    EXPECT_EQ(f.bar->skipButton()->title(ui::ControlState::normal), PLQLocalizedString("BUTTON_SKIP"));
    // Without this, a missing translation that fell back to the key would satisfy the title check
    // above.
    EXPECT_NE(PLQLocalizedString("BUTTON_SKIP"), "BUTTON_SKIP");
    EXPECT_EQ(f.bar->skipButtonStyle(), 1);
    EXPECT_TRUE(f.bar->skipButton()->useBoldFont());
    EXPECT_FALSE(f.bar->cancelButton());
    EXPECT_EQ(f.bar->effectViewOpacity(), PLQEffectViewOpacityVisible);
}

// In this mode the continue button stands in for the skip button: it takes the skip item's title
// and hint, and tapping it runs the skip action. The action still sees the skip button as its
// sender, so handlers that look at the sender need no special case.
TEST(StepFooter, NextForSkipPressesTheSkipItemWithTheSkipButtonAsSender) {
    StepFooterFixture f;
    f.bar->setUseNextForSkip(true);
    auto skip = f.skipItem();
    skip->setAccessibilityHint("Skips this question");
    f.bar->setSkipButtonItem(skip);
    auto next = f.bar->continueButton();
    EXPECT_EQ(next->title(ui::ControlState::normal), "Not now");
    EXPECT_EQ(next->accessibilityHint(), "Skips this question");
    EXPECT_EQ(next->alpha(), 1.0);
    EXPECT_TRUE(next->isEnabled()) << "enabled with continueEnabled off";
    EXPECT_EQ(f.bar->skipButton()->alpha(), 0.0);

    ASSERT_TRUE(f.tapContinue());
    ASSERT_EQ(f.skipSenders.size(), 1u);
    EXPECT_EQ(f.skipSenders[0], f.bar->skipButton());
    EXPECT_TRUE(f.continueSenders.empty());
}

// Having a skip item is not enough to show the button; the step must also be optional. Tapping it
// additionally needs skipEnabled, which is set just before the first tap.
TEST(StepFooter, AnOptionalStepShowsItsSkipButton) {
    StepFooterFixture f;
    f.bar->setSkipButtonItem(f.skipItem());
    EXPECT_EQ(f.bar->skipButton()->alpha(), 0.0) << "not optional";
    f.bar->setOptional(true);
    f.bar->updateContinueAndSkipEnabled();
    EXPECT_EQ(f.bar->skipButton()->alpha(), 1.0);
    EXPECT_EQ(f.bar->skipButton()->title(ui::ControlState::normal), "Not now");
    f.bar->setSkipEnabled(true);
    f.window->layoutIfNeeded();
    ASSERT_TRUE(ui::simulateTap(*f.bar->skipButton()));
    ASSERT_EQ(f.skipSenders.size(), 1u);
    EXPECT_EQ(f.skipSenders[0], f.bar->skipButton());
    // The clock has not moved since the accepted tap, so this one falls inside the guard and adds
    // no sender. After 0.5 seconds the third tap counts, giving two.
    EXPECT_FALSE(ui::simulateTap(*f.bar->skipButton())) << "guarded for half a second";
    f.advance(0.5);
    EXPECT_TRUE(ui::simulateTap(*f.bar->skipButton()));
    EXPECT_EQ(f.skipSenders.size(), 2u);
}

// Taps come at 0, 0.3 and 0.5 seconds; the first and last are taken and the middle one is refused.
// While the guard runs, the bar reports a recent press and the button reports a transition.
TEST(StepFooter, TwoContinueTapsWithinHalfASecondFireOnce) {
    StepFooterFixture f;
    f.bar->setContinueButtonItem(f.continueItem());
    f.bar->setContinueEnabled(true);
    auto next = f.bar->continueButton();
    EXPECT_TRUE(f.tapContinue());
    EXPECT_TRUE(f.bar->wasContinueOrSkipButtonJustPressed());
    EXPECT_TRUE(next->isInTransition());
    f.advance(0.3);
    EXPECT_FALSE(f.tapContinue());
    ASSERT_EQ(f.continueSenders.size(), 1u);
    EXPECT_EQ(f.continueSenders[0], f.bar) << "the bar is the sender";
    // 0.3 + 0.2 reaches 0.5 seconds after the first tap. The refused tap must not restart the
    // guard, or it would last until 0.8 and the next checks would fail.
    f.advance(0.2);
    EXPECT_FALSE(f.bar->wasContinueOrSkipButtonJustPressed());
    EXPECT_FALSE(next->isInTransition());
    EXPECT_TRUE(f.tapContinue());
    EXPECT_EQ(f.continueSenders.size(), 2u);
}

// Two things can block touches on the continue button, the spinner and the tap guard. Neither may
// undo the other's block, and the button must end up usable once both are over.
TEST(StepFooter, TheButtonComesBackAfterTheGuardOnceTheSpinnerIsHidden) {
    StepFooterFixture f;
    f.bar->setContinueButtonItem(f.continueItem());
    f.bar->setContinueEnabled(true);
    auto next = f.bar->continueButton();
    f.bar->showActivityIndicator(true);
    ASSERT_TRUE(f.bar->activityIndicator());
    EXPECT_TRUE(f.bar->activityIndicator()->isAnimating());
    EXPECT_EQ(f.bar->activityIndicator()->superview(), next);
    EXPECT_FALSE(next->isUserInteractionEnabled());
    // Enabling again during the spinner is the risky order: a setter that simply turned
    // interaction on would let taps through here.
    f.bar->setContinueEnabled(true);
    EXPECT_FALSE(next->isUserInteractionEnabled()) << "not while the spinner turns";

    f.bar->showActivityIndicator(false);
    EXPECT_FALSE(f.bar->activityIndicator()->isAnimating());
    EXPECT_EQ(f.bar->activityIndicator()->superview(), next) << "kept, stopped";
    // With the spinner stopped, interaction follows the enabled flag again, off and then on.
    f.bar->setContinueEnabled(false);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(next->isUserInteractionEnabled());
    f.bar->setContinueEnabled(true);
    EXPECT_TRUE(next->isUserInteractionEnabled());

    EXPECT_TRUE(f.tapContinue());
    f.advance(0.5);
    EXPECT_TRUE(next->isUserInteractionEnabled()) << "the guard's end restores it";
    EXPECT_TRUE(f.tapContinue());
    EXPECT_EQ(f.continueSenders.size(), 2u);
}

// Three separate bars: one with a continue item, one with no items, one with a footnote. Their
// clock overrides nest, and the fixtures are destroyed in reverse order, so the overrides unwind
// last in, first out.
TEST(StepFooter, FlattensOnlyWhenItHasNothingToShow) {
    StepFooterFixture with;
    with.bar->setContinueButtonItem(with.continueItem());
    with.bar->flattenIfNeeded();
    EXPECT_FALSE(with.bar->isHidden());

    StepFooterFixture without;
    without.bar->footnoteLabel()->setText("");
    without.bar->flattenIfNeeded();
    EXPECT_TRUE(without.bar->isHidden());
    // Being hidden and taking no room are separate results; the height is read after a layout pass
    // so that it reflects the flattened bar.
    without.window->layoutIfNeeded();
    EXPECT_EQ(without.bar->frame().height(), 0);

    StepFooterFixture footnote;
    footnote.bar->footnoteLabel()->setText("Your answers are kept on this device.");
    footnote.bar->flattenIfNeeded();
    EXPECT_FALSE(footnote.bar->isHidden());
}

// The opacity can be set at once or animated; the animated change is read after 0.2 seconds. Once
// the styling is removed, neither a new opacity nor a button update may bring it back.
TEST(StepFooter, RemovedStylingStaysRemoved) {
    StepFooterFixture f;
    f.bar->setStylingOpacity(PLQEffectViewOpacityHidden, false);
    EXPECT_EQ(f.bar->effectViewOpacity(), 0.0);
    f.bar->setStylingOpacity(PLQEffectViewOpacityVisible, true);
    f.advance(0.2);
    EXPECT_EQ(f.bar->effectViewOpacity(), 1.0);
    // Kept in a local because the bar gives up its effect view on removal, and the test still has
    // to see that it left the view tree.
    auto effect = f.bar->effectView();
    f.bar->removeStyling();
    EXPECT_FALSE(effect->superview());
    f.bar->setStylingOpacity(PLQEffectViewOpacityVisible, false);
    EXPECT_EQ(f.bar->effectViewOpacity(), 0.0);
    f.bar->updateContinueAndSkipEnabled();
    EXPECT_FALSE(f.bar->effectView());
}

// Vertical distances are the same for the three window sizes, while the side padding is asked of
// the window. The button spans 24 to 74, skip starts at 79 and is at least 50 high, so it ends at
// 129 or lower and the bar is at least 129 + 34 = 163 high. The step is never made optional here,
// yet the skip button's room is counted.
TEST(StepFooter, LaysOutItsButtonsByTheWindowsPadding) {
    for (ui::Rect frame : {ui::Rect(0, 0, 390, 844), ui::Rect(0, 0, 320, 568), ui::Rect(0, 0, 768, 1024)}) {
        SCOPED_TRACE(frame.width());
        StepFooterFixture f(frame);
        f.bar->setContinueButtonItem(f.continueItem());
        f.bar->setSkipButtonItem(f.skipItem());
        f.window->layoutIfNeeded();
        double p = PLQStepContainerLeftRightPaddingForWindow(f.window);
        auto next = f.bar->continueButton()->frame();
        auto skip = f.bar->skipButton()->frame();
        EXPECT_DOUBLE_EQ(next.minY(), 24);
        EXPECT_DOUBLE_EQ(next.height(), 50);
        EXPECT_DOUBLE_EQ(next.minX(), p);
        EXPECT_DOUBLE_EQ(next.maxX(), frame.width() - p);
        EXPECT_DOUBLE_EQ(skip.minY(), next.maxY() + 5);
        EXPECT_GE(skip.height(), 50);
        EXPECT_DOUBLE_EQ(f.bar->bounds().height(), skip.maxY() + 34);
        EXPECT_EQ(f.bar->effectView()->frame(), f.bar->bounds());

        // Switching the padding after a first layout checks that the flag also reaches a bar that
        // is already laid out.
        f.bar->setUseExtendedPadding(true);
        f.window->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(f.bar->continueButton()->frame().minX(),
                         PLQStepContainerExtendedLeftRightPaddingForWindow(f.window));
    }
}

// A parent normally rejects points outside its bounds before its children are asked, so the bar
// has to widen its own hit area for the button.
TEST(StepFooter, ATouchJustAboveTheBarOnTheContinueButtonReachesIt) {
    StepFooterFixture f;
    f.bar->setContinueButtonItem(f.continueItem());
    f.bar->setContinueEnabled(true);
    f.window->layoutIfNeeded();
    auto next = f.bar->continueButton();
    // Moved up so that its top pokes out of the bar: the part outside the bar still takes touches.
    next->setTransform(ui::AffineTransform::makeTranslation(0, -30));
    auto button = next->convertTo(next->bounds(), f.window);
    // Two points above the bar. With the button's top 24 points down, as in the layout test,
    // moving it up by 30 puts it at -6, so -2 lies on the button but outside the bar.
    ui::Point above{button.midX(), f.bar->frame().minY() - 2};
    ASSERT_LT(button.minY(), above.y);
    EXPECT_TRUE(f.bar->pointInside(f.bar->convertFrom(above, f.window)));
    // Same height but near the window's left edge, beside the button: the hit area grows by the
    // button's shape, not by a full-width strip.
    EXPECT_FALSE(f.bar->pointInside(f.bar->convertFrom(ui::Point{2, above.y}, f.window)));
    EXPECT_EQ(f.window->hitTest(above), next);
}

// No colour is set by hand; adding the bar to the window is what must apply the theme. The
// continue button has its own text colour, while the skip button uses the tint for both roles.
TEST(StepFooter, TakesTheThemeColoursWhenEnteringAWindow) {
    auto bar = PLQNavigationContainerView::create();
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 390, 300));
    window->addSubview(bar);
    auto theme = brivant::Theme::current();
    auto rgba = [](const ui::Color& color) { return color.getRGBA(); };
    EXPECT_EQ(rgba(bar->continueButton()->normalTintColor()), rgba(theme->primaryButtonColor()));
    EXPECT_EQ(rgba(bar->continueButton()->titleColor()), rgba(theme->primaryButtonTextColor()));
    EXPECT_EQ(rgba(bar->skipButton()->normalTintColor()), rgba(theme->primaryTintColor()));
    EXPECT_EQ(rgba(bar->skipButton()->titleColor()), rgba(theme->primaryTintColor()));
}

TEST(StepFooter, AFooterOverScrolledContentRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 300));
    window->setBackgroundColor(ui::Color::systemBackground());
    // The last label starts at 10 + 7 * 34 = 248 and ends at 278, inside the 300-point window. The
    // labels are added before the bar, so the bar draws over the lower ones and its effect shows
    // in the picture.
    for (int line = 0; line < 8; ++line) {
        auto text = ui::Label::create("Content under the footer, line " + std::to_string(line + 1));
        text->setFrame({16, 10.0 + line * 34, 288, 30});
        window->addSubview(text);
    }
    auto bar = PLQNavigationContainerView::create();
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(bar);
    ui::LayoutConstraint::activate({bar->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                    bar->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                    bar->bottomAnchor().constraintEqualTo(window->bottomAnchor())});
    bar->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
    bar->setSkipButtonItem(ui::BarButtonItem::withTitle("Skip this question"));
    bar->setOptional(true);
    bar->setContinueEnabled(true);
    bar->setSkipEnabled(true);
    viewstest::expectMatchesLightAndDarkReferences(*window, "step-footer");
}

} // namespace
