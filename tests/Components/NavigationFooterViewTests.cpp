/*
 * Checks the footer with its primary and secondary buttons, mostly by pinning it to the bottom of
 * a 390 by 400 screen and reading frames, colours and taps. A configuration is a value that
 * setConfig applies as a whole and updateConfig edits in place. It decides the titles, the
 * actions, the background and whether the secondary button shows. Hiding the footer works on its
 * height instead, and a new theme has no effect until a configuration is applied. Frames are valid
 * only after a layout pass, so the tests lay out between a change and a check.
 */
#include "Components/NavigationFooterView.h"
#include "ComponentsTestSupport.h"
#include "Configuration/Localizations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::ButtonConfig;
using brivant::ButtonStyle;
using brivant::NavigationFooterView;
using brivant::Theme;
using ui::Color;

namespace {

NavigationFooterView::Config config(
    std::function<void()> primary = [] {}, std::optional<std::function<void()>> secondary = std::nullopt,
    bool blurred = false) {
    NavigationFooterView::Config c{ButtonConfig{true, ButtonStyle::primary, "Next", std::move(primary)}, std::nullopt,
                                   blurred};
    // An absent action leaves the whole secondary button out of the configuration, which differs
    // from a button whose action does nothing.
    if (secondary) {
        c.secondaryButton = ButtonConfig{true, ButtonStyle::textOnly, "Skip", std::move(*secondary)};
    }
    return c;
}

struct FooterOnScreen {
    // Declared before the footer, so it is built first and destroyed last; the constructor's body
    // needs both.
    componentstest::Screen screen{390, 400};
    std::shared_ptr<NavigationFooterView> footer;

    explicit FooterOnScreen(NavigationFooterView::Config c = config([] {}, [] {}),
                            std::shared_ptr<Theme> theme = Theme::current())
        : footer(NavigationFooterView::create(std::move(c), std::move(theme))) {
        screen.pinToBottom(footer);
    }
    void layout() { screen.root->layoutIfNeeded(); }
};

} // namespace

TEST(NavigationFooterView, TheDefaultConfigurationIsNextAndSkipOnThePlainBackground) {
    auto c = NavigationFooterView::Config::defaultConfig();
    EXPECT_TRUE(c.primaryButton.isEnabled);
    EXPECT_EQ(c.primaryButton.style, ButtonStyle::primary);
    EXPECT_EQ(c.primaryButton.title, brivant::localizations::step::nextButtonTitle());
    ASSERT_TRUE(c.secondaryButton);
    EXPECT_EQ(c.secondaryButton->style, ButtonStyle::textOnly);
    EXPECT_EQ(c.secondaryButton->title, brivant::localizations::step::skipButtonTitle());
    EXPECT_FALSE(c.hasBlurredBackground);
    // Calling an empty std::function throws, so these two calls prove that the default actions are
    // set.
    c.primaryButton.action();
    c.secondaryButton->action();
}

TEST(NavigationFooterView, IsExactly163HighWhenShownAnd0WhenHiddenWithoutConflict) {
    uitest::CapturedDiagnostics diagnostics;
    FooterOnScreen f;
    // While shown, the height follows from the contents alone. The explicit constraint exists once
    // the footer has been hidden.
    EXPECT_FALSE(f.footer->heightConstraint());
    EXPECT_DOUBLE_EQ(f.footer->frame().height(), 163);

    f.footer->setHidden(true);
    f.layout();
    EXPECT_DOUBLE_EQ(f.footer->frame().height(), 0);
    // The bottom edge stays at 400, so the footer collapses downwards and leaves no gap.
    EXPECT_DOUBLE_EQ(f.footer->frame().maxY(), 400);
    ASSERT_TRUE(f.footer->heightConstraint());
    EXPECT_DOUBLE_EQ(f.footer->heightConstraint()->constant(), 0);

    f.footer->setHidden(false);
    f.layout();
    EXPECT_DOUBLE_EQ(f.footer->frame().height(), 163);
    // Gives a button's bounds in the footer's coordinates, so the checks hold however deep the
    // button is nested.
    auto inFooter = [&f](const std::shared_ptr<brivant::CustomButton>& button) {
        return button->convertTo(button->bounds(), f.footer);
    };
    EXPECT_DOUBLE_EQ(inFooter(f.footer->primaryButton()).minY(), 24);
    // The secondary button ends at 129, and 34 points stay free below it.
    EXPECT_DOUBLE_EQ(inFooter(f.footer->secondaryButton()).maxY(), 163 - 34);
    EXPECT_DOUBLE_EQ(inFooter(f.footer->primaryButton()).minX(), 16);
    EXPECT_DOUBLE_EQ(inFooter(f.footer->primaryButton()).maxX(), 390 - 16);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}

TEST(NavigationFooterView, WithoutASecondaryButtonItTurnsTransparentAndKeepsItsPlace) {
    FooterOnScreen f;
    // Taken before the change, as the reference that the later frames must equal.
    auto primaryBefore = f.footer->primaryButton()->frame();
    auto secondaryBefore = f.footer->secondaryButton()->frame();

    f.footer->setConfig(config());
    f.layout();
    // Transparent and not hidden, because the button has to keep its space: the primary button
    // must not move when the secondary one goes.
    EXPECT_DOUBLE_EQ(f.footer->secondaryButton()->alpha(), 0);
    EXPECT_FALSE(f.footer->secondaryButton()->isHidden());
    EXPECT_EQ(f.footer->primaryButton()->frame(), primaryBefore);
    EXPECT_EQ(f.footer->secondaryButton()->frame(), secondaryBefore);
    EXPECT_DOUBLE_EQ(f.footer->secondaryButton()->frame().height(), 50);
    // The old title stays, since a configuration without the button brings no new one.
    EXPECT_EQ(f.footer->secondaryButton()->title(ui::ControlState::normal), "Skip");

    f.footer->setConfig(config([] {}, [] {}));
    EXPECT_DOUBLE_EQ(f.footer->secondaryButton()->alpha(), 1);
}

TEST(NavigationFooterView, ManyConfigurationsAddOneTargetPerButtonAndATapRunsTheCurrentAction) {
    FooterOnScreen f;
    std::vector<std::string> ran;
    for (int i = 0; i < 3; ++i) {
        // Each round replaces both actions. If every configuration added its own target, one tap
        // would run several of them.
        f.footer->setConfig(config([&ran, i] { ran.push_back("primary " + std::to_string(i)); },
                                   [&ran, i] { ran.push_back("secondary " + std::to_string(i)); }));
    }
    // Changes the primary action only. The secondary one keeps the closure of the last round,
    // hence the 2 in the expected list.
    f.footer->updateConfig([&ran](NavigationFooterView::Config& c) {
        c.primaryButton.action = [&ran] { ran.push_back("primary changed"); };
    });
    f.layout();
    for (const auto& button : {f.footer->primaryButton(), f.footer->secondaryButton()}) {
        EXPECT_EQ(button->allTargets().size(), 1u);
        EXPECT_TRUE(ui::simulateTap(*button));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"primary changed", "secondary 2"}));
}

TEST(NavigationFooterView, ABlurSitsBehindTheButtonsOnceAndGoesWithThePlainBackground) {
    uitest::CapturedDiagnostics diagnostics;
    int taps = 0;
    FooterOnScreen f(config([&taps] { ++taps; }, [] {}, true));
    // The same blurred configuration a second time, to show that it does not stack another effect
    // view. Two subviews remain, with the blur in front of the list and so at the back of the
    // drawing.
    f.footer->setConfig(config([&taps] { ++taps; }, [] {}, true));
    f.layout();

    auto effect = f.footer->effectView();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->effect(), ui::BlurEffect{ui::BlurEffect::Style::systemChromeMaterial});
    EXPECT_EQ(f.footer->subviews().size(), 2u);
    EXPECT_EQ(f.footer->subviews().front(), effect);
    EXPECT_EQ(effect->frame(), f.footer->bounds());
    EXPECT_EQ(f.footer->backgroundColor(), Color::clear());
    // The tap must reach the button although the blur covers the whole footer.
    EXPECT_TRUE(ui::simulateTap(*f.footer->primaryButton()));
    EXPECT_EQ(taps, 1);

    f.footer->setHidden(true);
    f.layout();
    // The blur follows the footer down to no height, so nothing of it shows while the footer is
    // hidden.
    EXPECT_DOUBLE_EQ(effect->frame().height(), 0);
    f.footer->setHidden(false);

    f.footer->setConfig(config());
    EXPECT_FALSE(f.footer->effectView());
    // The local pointer still holds the effect view after the footer has dropped it, which is why
    // its superview can be asked for here.
    EXPECT_FALSE(effect->superview());
    EXPECT_EQ(f.footer->backgroundColor(), Theme::current()->primaryBackgroundColor());
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}

TEST(NavigationFooterView, ANewThemeWaitsForTheNextConfiguration) {
    FooterOnScreen f;
    auto other = Theme::defaultTheme(Color::systemOrange());
    f.footer->setTheme(other);
    // Setting the theme alone only stores it; the buttons keep theirs until setConfig hands them
    // the new one.
    EXPECT_EQ(f.footer->primaryButton()->currentTheme(), Theme::current());
    EXPECT_EQ(f.footer->primaryButton()->backgroundColor(), Theme::current()->primaryButtonColor());

    f.footer->setConfig(config([] {}, [] {}));
    EXPECT_EQ(f.footer->primaryButton()->currentTheme(), other);
    EXPECT_EQ(f.footer->secondaryButton()->currentTheme(), other);
    EXPECT_EQ(f.footer->primaryButton()->backgroundColor(), Color::systemOrange());
}

TEST(NavigationFooterView, ADisabledPrimaryButtonShowsItsDisabledColoursAndIgnoresTaps) {
    int taps = 0;
    auto c = config([&taps] { ++taps; }, [] {});
    // Set before the footer is built, so the disabled look must come from the first configuration
    // and not from a later change.
    c.primaryButton.isEnabled = false;
    FooterOnScreen f(c);
    f.layout();
    auto primary = f.footer->primaryButton();
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_EQ(primary->backgroundColor(), primary->currentColors().disabledBackgroundColor);
    EXPECT_EQ(primary->currentTitleColor(), primary->currentColors().disabledTintColor);
    // The result tells that the tap was not delivered, and the count below that the action did not
    // run.
    EXPECT_FALSE(ui::simulateTap(*primary));
    EXPECT_EQ(taps, 0);
}

TEST(NavigationFooterView, ABlurredFooterRendersAsTheReference) {
    componentstest::Screen screen(390, 200);
    // Gives the blur a colour to let through. The screen is 200 high and the footer 163, so 37
    // points of the plain colour stay visible above it.
    screen.root->setBackgroundColor(Color::systemTeal());
    auto footer = NavigationFooterView::create(config([] {}, [] {}, true), Theme::current());
    screen.pinToBottom(footer);
    componentstest::expectMatchesReference(*screen.root, "navigation-footer-blurred");
}
