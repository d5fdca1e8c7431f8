/*
 * Checks how the bordered button family chooses its fill, title colour, font, corners and size,
 * and how it answers touches. The fixture places buttons in a window and replaces real time with a
 * manual clock, so delayed fades run exactly when a test moves time on. Appearance defaults and
 * the current theme are shared between tests, so a test that changes them has to put them back.
 * The last test compares rendered rows with stored light and dark references.
 */
#include "Configuration/Theme.h"
#include "Pollaris/Common/Views/PLQBorderedButton.h"
#include "Pollaris/Common/Views/PLQPlaybackButton.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/AppearanceDefaults.h"
#include "ui/StackView.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// Given without an alpha, so the expected highlighted and disabled fills below are the same three
// components with 0.7 and 0.3 added.
const ui::Color borderedTint = ui::Color::rgba(0.1, 0.4, 0.8);

// A button in a window at (20, 20), with the main queue pumped on the manual clock.
struct BorderedButtonFixture {
    // The clock must be declared before the override that refers to it. Members are destroyed in
    // reverse order, so the override is gone before the clock is.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 200));

    // Returns the pointer with its concrete type, so creation and placement fit in one expression
    // and the subclass methods stay reachable.
    template <class T> std::shared_ptr<T> place(std::shared_ptr<T> button, ui::Rect frame = {20, 20, 150, 44}) {
        button->setFrame(frame);
        window->addSubview(button);
        return button;
    }
    // Moving the clock makes delayed work due, and draining the main queue then runs it on this
    // thread. Without the second step a fade would still be pending when the test checks the
    // colour.
    void advance(double seconds) {
        clock.advance(dispatch::Seconds(seconds));
        dispatch::drainMain();
    }
};

TEST(PLQBorderedButton, FillsFollowTheStateAndTheTintColours) {
    BorderedButtonFixture f;
    auto plain = f.place(PLQBorderedButton::create());
    plain->setTitle("Skip", ui::ControlState::normal);
    // With no tint set, disabling must leave the background empty instead of inventing a fill;
    // just the title is dimmed, to 0.3 of its white.
    plain->setEnabled(false);
    EXPECT_FALSE(plain->backgroundColor()) << "no disabled tint was ever set";
    EXPECT_EQ(plain->currentTitleColor(), plain->titleColor().withAlphaComponent(0.3));
    EXPECT_EQ(plain->titleColor(), ui::Color::white());

    auto tinted = f.place(PLQBorderedButton::create());
    // A single setter drives both the fill and the border colour.
    tinted->setNormalTintColor(borderedTint);
    EXPECT_EQ(tinted->backgroundColor(), borderedTint);
    EXPECT_EQ(tinted->layer()->borderColor(), borderedTint);
    tinted->setHighlighted(true);
    EXPECT_EQ(tinted->backgroundColor(), ui::Color::rgba(0.1, 0.4, 0.8, 0.7));
    tinted->setHighlighted(false);
    tinted->setEnabled(false);
    EXPECT_EQ(tinted->backgroundColor(), ui::Color::rgba(0.1, 0.4, 0.8, 0.3));
    EXPECT_EQ(tinted->titleLabel()->font(), tinted->defaultFont());

    tinted->setEnabled(true);
    // As a text button it gives up its fill, and the tint moves to the title so that it stays
    // visible.
    tinted->setAppearanceAsBoldTextButton();
    EXPECT_EQ(tinted->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(tinted->titleLabel()->font(), tinted->defaultBoldTextFont());
    EXPECT_EQ(tinted->titleColor(ui::ControlState::normal), borderedTint);
    tinted->setAppearanceAsTextButton();
    // The qualified call skips the bordered button's own defaultFont and asks the text button base
    // class, whose font this appearance must use.
    EXPECT_EQ(tinted->titleLabel()->font(), tinted->PLQTextButton::defaultFont());
    // Nothing sets the tint again here, so the button must have kept it through both text
    // appearances for the fill to return.
    tinted->resetAppearanceAsBorderedButton();
    EXPECT_EQ(tinted->backgroundColor(), borderedTint);
    EXPECT_EQ(tinted->titleColor(ui::ControlState::normal), ui::Color::white());
}

TEST(PLQBorderedButton, TheNormalFillReturnsAfterTheFadeDelayUnlessTheStateChangedAgain) {
    BorderedButtonFixture f;
    auto button = f.place(PLQBorderedButton::create());
    button->setNormalTintColor(borderedTint);
    const auto highlight = ui::Color::rgba(0.1, 0.4, 0.8, 0.7);

    button->setHighlighted(true);
    button->setHighlighted(false);
    EXPECT_EQ(button->backgroundColor(), borderedTint) << "no delay: at once";

    // From here on, leaving the highlighted state keeps the pressed fill for half a second.
    button->setFadeDelay(0.5);
    button->setHighlighted(true);
    button->setHighlighted(false);
    EXPECT_EQ(button->backgroundColor(), highlight);
    f.advance(0.4);
    EXPECT_EQ(button->backgroundColor(), highlight);
    // 0.4 and 0.1 seconds add up to the 0.5 delay, so the fill must change on reaching the delay,
    // not some time after it.
    f.advance(0.1);
    EXPECT_EQ(button->backgroundColor(), borderedTint);

    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have different types and the braced list could not be deduced.
    for (auto again :
         {+[](PLQBorderedButton& b) { b.setHighlighted(true); }, +[](PLQBorderedButton& b) { b.setSelected(true); },
          +[](PLQBorderedButton& b) { b.setEnabled(false); }}) {
        // Clears whatever state the previous pass left behind, so each pass starts from an
        // enabled, unselected button.
        button->setHighlighted(false);
        button->setSelected(false);
        button->setEnabled(true);
        button->setFadeDelay(0.5);
        button->setHighlighted(true);
        button->setHighlighted(false);
        // The second change comes 0.2 seconds into the fade. Another 0.5 makes 0.7 in total, well
        // past the 0.5 delay, so a fade that was still live would have replaced the colour by
        // then.
        f.advance(0.2);
        again(*button);
        auto during = button->backgroundColor();
        f.advance(0.5);
        EXPECT_EQ(button->backgroundColor(), during) << "the late fade does nothing";
    }
}

TEST(PLQBorderedButton, AnAppearanceTitleColourReachesExistingButtonsAndTheThemeGivesTheCorners) {
    BorderedButtonFixture f;
    auto bordered = f.place(PLQBorderedButton::create());
    auto next = f.place(PLQContinueButton::create("Next", false));
    auto own = f.place(PLQBorderedButton::create());
    // A colour set on the instance must outrank the class-wide defaults that follow.
    own->setTitleColor(ui::Color::systemRed());
    // The default is set after the buttons exist, yet must reach them, including the continue
    // button, which picks it up from PLQBorderedButton.
    ui::AppearanceDefaults::set(PLQBorderedButton::staticClass(), "titleColor", ui::Color::black());
    EXPECT_EQ(bordered->titleColor(ui::ControlState::normal), ui::Color::black());
    EXPECT_EQ(next->titleColor(ui::ControlState::normal), ui::Color::black());
    EXPECT_EQ(own->titleColor(ui::ControlState::normal), ui::Color::systemRed());
    // A default on the more specific class wins for its own buttons and must not leak to plain
    // bordered ones.
    ui::AppearanceDefaults::set(PLQContinueButton::staticClass(), "titleColor", ui::Color::systemGreen());
    EXPECT_EQ(next->titleColor(ui::ControlState::normal), ui::Color::systemGreen());
    EXPECT_EQ(bordered->titleColor(ui::ControlState::normal), ui::Color::black());
    // Cleans up shared state. The entry for PLQBorderedButton goes back to white instead of being
    // removed, and white is the title colour the fill test expects.
    ui::AppearanceDefaults::remove(PLQContinueButton::staticClass(), "titleColor");
    ui::AppearanceDefaults::set(PLQBorderedButton::staticClass(), "titleColor", ui::Color::white());

    // Held so that the same theme object can be put back at the end; the reference t below also
    // relies on it staying alive.
    auto previous = brivant::Theme::current();
    EXPECT_EQ(bordered->layer()->cornerRadius(), previous->buttonCornerRadius());
    const auto& t = *previous;
    // Arguments are matched by position, so each getter must stay in its place. The corner radius,
    // raised by 7, is the one value that differs.
    auto rounder = std::make_shared<brivant::Theme>(
        t.primaryTintColor(), t.primaryNavBarBackgroundColor(), t.primaryNavBarTintColor(), t.primaryNavBarTitleColor(),
        t.primaryNavBarShadowColor(), t.primaryBackgroundColor(), t.marginBackgroundColor(),
        t.imagePlaceholderBackgroundColor(), t.primaryTextColor(), t.secondaryTextColor(), t.warningTextColor(),
        t.primaryButtonColor(), t.primaryButtonTextColor(), t.destructiveButtonColor(), t.destructiveButtonTextColor(),
        t.buttonBorderWidth(), t.buttonCornerRadius() + 7, t.groupedNavBarBackgroundColor(), t.groupedNavBarTintColor(),
        t.groupedNavBarTitleColor(), t.groupedNavBarShadowColor(), t.groupedBackgroundColor(),
        t.groupedCellBackgroundColor());
    brivant::Theme::setCurrent(rounder);
    // Setting a tint makes the button refresh its look. The radius is checked after this call, not
    // straight after the theme change.
    bordered->setNormalTintColor(ui::Color::systemOrange());
    EXPECT_EQ(bordered->layer()->cornerRadius(), previous->buttonCornerRadius() + 7);
    brivant::Theme::setCurrent(previous);
}

TEST(PLQContinueButton, IsFiftyHighAndHitTenPointsBeyondItsEdges) {
    BorderedButtonFixture f;
    auto button = PLQContinueButton::create("Done", true);
    EXPECT_TRUE(button->isDoneButton());
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    f.window->addSubview(button);
    // Position and width are fixed but not the height, so the 50 in the expected frame comes from
    // the button itself.
    ui::LayoutConstraint::activate({button->leadingAnchor().constraintEqualTo(f.window->leadingAnchor(), 50),
                                    button->topAnchor().constraintEqualTo(f.window->topAnchor(), 50),
                                    button->widthAnchor().constraintEqualToConstant(120)});
    f.window->layoutIfNeeded();
    EXPECT_EQ(button->frame(), ui::Rect(50, 50, 120, 50));
    EXPECT_EQ(button->contentEdgeInsets(), ui::EdgeInsets(0, 6, 0, 6));

    ui::TouchDelivery touches(f.window);
    int presses = 0;
    button->addAction(ui::Action("pressed", [&] { ++presses; }), ui::ControlEvents::touchUpInside);
    // The frame spans x 50 to 170 and y 50 to 100. Each point lies 5 points beyond one edge, for
    // example x 45 on the left or y 105 below, and so within the 10-point margin.
    for (ui::Point outside : {ui::Point{45, 75}, ui::Point{175, 75}, ui::Point{110, 45}, ui::Point{110, 105}}) {
        EXPECT_EQ(f.window->hitTest(outside), button) << outside.x << ", " << outside.y;
        EXPECT_EQ(ui::simulateTap(*f.window, outside), button);
    }
    // One press for each of the four taps, which shows that the margin triggers the action and
    // doesn't just pass the hit test.
    EXPECT_EQ(presses, 4);
    // These lie 11 points outside, for example 50 - 39 or 181 - 170, just past the margin.
    for (ui::Point farther : {ui::Point{39, 75}, ui::Point{181, 75}, ui::Point{110, 39}, ui::Point{110, 111}}) {
        EXPECT_NE(f.window->hitTest(farther), button) << farther.x << ", " << farther.y;
    }
}

TEST(PLQRoundTappingButton, ANewDiameterReplacesTheSizeConstraints) {
    BorderedButtonFixture f;
    // Collects messages during the layout passes. If the old 104-point constraints stayed active
    // beside the new 60-point ones, the two sets would conflict.
    uitest::CapturedDiagnostics diagnostics;
    auto button = PLQRoundTappingButton::create();
    EXPECT_EQ(button->fadeDelay(), 0.2);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    f.window->addSubview(button);
    f.window->layoutIfNeeded();
    EXPECT_EQ(button->frame().size, ui::Size(104, 104));
    // Held so that the old constraint can still be examined after the button has replaced it.
    auto first = button->widthConstraint();
    button->setDiameter(60);
    f.window->layoutIfNeeded();
    EXPECT_EQ(button->frame().size, ui::Size(60, 60));
    // Half the diameter, 60 / 2 = 30, keeps the button round.
    EXPECT_EQ(button->layer()->cornerRadius(), 30);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(button->widthConstraint()->isActive());
    button->setNormalTintColor(ui::Color::systemPink());
    EXPECT_EQ(button->layer()->cornerRadius(), 30) << "the circle wins over the theme's radius";
    // The message after the check is evaluated only on failure, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}

TEST(PLQPlaybackButton, ShowsItsCaptionUnderTheImageAndIsExactlyAsWide) {
    BorderedButtonFixture f;
    // The symbol is made at 40 points while the image view must be 60 by 60, so the view's size
    // doesn't follow the symbol's.
    auto image = ui::Image::systemNamed("play.fill", ui::SymbolConfiguration::withPointSize(40));
    auto button = PLQPlaybackButton::create("Play the introduction", image);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    f.window->addSubview(button);
    // Just the position is pinned, which leaves both width and height to the button's own
    // constraints.
    ui::LayoutConstraint::activate({button->leadingAnchor().constraintEqualTo(f.window->leadingAnchor(), 10),
                                    button->topAnchor().constraintEqualTo(f.window->topAnchor(), 10)});
    f.window->layoutIfNeeded();
    auto label = button->textLabel();
    auto icon = button->playbackImageView();
    EXPECT_EQ(icon->frame().size, ui::Size(60, 60));
    EXPECT_DOUBLE_EQ(label->frame().minY(), icon->frame().maxY() + 2);
    EXPECT_DOUBLE_EQ(button->frame().width(), label->intrinsicContentSize().width);
    // 62 is the 60-point image plus the 2-point gap above the caption.
    EXPECT_DOUBLE_EQ(button->frame().height(), 62 + label->frame().height());
    EXPECT_DOUBLE_EQ(icon->frame().midX(), button->bounds().midX());

    button->setTintColor(ui::Color::systemRed());
    EXPECT_EQ(label->textColor(), ui::Color::systemRed());
    // Set while the button is not highlighted, so it must have no visible effect until line-up
    // with the highlighted state below.
    button->setHighlightTintColor(ui::Color::systemGreen());
    button->setNormalTintColor(ui::Color::systemGray());
    EXPECT_EQ(label->textColor(), ui::Color::systemGray()) << "not highlighted";
    button->setHighlighted(true);
    EXPECT_EQ(label->textColor(), ui::Color::systemGreen());
    EXPECT_EQ(icon->tintColor(), ui::Color::systemGreen());
    // Disabled outranks highlighted. The highlight flag isn't cleared, so enabling the button
    // again brings the green back without another setHighlighted call.
    button->setEnabled(false);
    EXPECT_EQ(label->textColor(), ui::Color::systemGray());
    button->setEnabled(true);
    EXPECT_EQ(icon->tintColor(), ui::Color::systemGreen());
}

TEST(PLQSegmentedControl, ATapOnTheSelectedSegmentSendsOneValueChange) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 100));
    auto control = PLQSegmentedControl::create({"One", "Two"});
    control->setFrame({0, 0, 200, 32});
    window->addSubview(control);
    // Selected before the action is attached, so this can't add to the count.
    control->setSelectedSegmentIndex(0);
    int changes = 0;
    control->addAction(ui::Action("changed", [&] { ++changes; }), ui::ControlEvents::valueChanged);
    // Two segments share 200 points, so x 50 falls in the first, already selected one, and x 150
    // below falls in the second.
    ui::simulateTap(*window, {50, 16});
    EXPECT_EQ(changes, 1);
    ui::simulateTap(*window, {150, 16});
    // The extra event for a repeated tap must not be added to the normal one: a real change has to
    // raise the count from 1 to 2, not to 3.
    EXPECT_EQ(changes, 2) << "a new segment, once";
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
}

TEST(PLQBorderedButton, BorderedAndContinueButtonsRenderAsTheReferences) {
    auto row = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 360, 60));
    row->setBackgroundColor(ui::Color::systemBackground());
    auto stack = ui::StackView::create();
    stack->setSpacing(10);
    stack->setDistribution(ui::StackView::Distribution::fillEqually);
    // State 0 is normal, 1 is highlighted and 2 is disabled. The stack is 340 wide, so after two
    // 10-point gaps the three buttons share 320 equally.
    for (int state = 0; state < 3; ++state) {
        auto button = PLQBorderedButton::create();
        button->setTitle(state == 0 ? "Normal" : state == 1 ? "Pressed" : "Disabled", ui::ControlState::normal);
        button->setNormalTintColor(ui::Color::systemBlue());
        button->setHighlighted(state == 1);
        button->setEnabled(state != 2);
        stack->addArrangedSubview(button);
    }
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    row->addSubview(stack);
    ui::LayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(row->leadingAnchor(), 10),
                                    stack->trailingAnchor().constraintEqualTo(row->trailingAnchor(), -10),
                                    stack->topAnchor().constraintEqualTo(row->topAnchor(), 10),
                                    stack->heightAnchor().constraintEqualToConstant(40)});
    viewstest::expectMatchesLightAndDarkReferences(*row, "bordered-button");

    auto footer = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 70));
    footer->setBackgroundColor(ui::Color::systemBackground());
    auto next = PLQContinueButton::create("Next", false);
    next->setNormalTintColor(ui::Color::systemBlue());
    next->setTranslatesAutoresizingMaskIntoConstraints(false);
    footer->addSubview(next);
    // No height is given, so the button's own 50 points, centred in 70, leave 10 above and below.
    ui::LayoutConstraint::activate({next->leadingAnchor().constraintEqualTo(footer->leadingAnchor(), 20),
                                    next->trailingAnchor().constraintEqualTo(footer->trailingAnchor(), -20),
                                    next->centerYAnchor().constraintEqualTo(footer->centerYAnchor())});
    viewstest::expectMatchesLightAndDarkReferences(*footer, "continue-button");
}

} // namespace
