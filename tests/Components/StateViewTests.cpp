/*
 * Exercises the view that stands in for content while it loads, is empty or has failed, along with
 * the title and message chosen for an error and the controller that hosts the view. One configure
 * call sets spinner, texts, button and theme together, and each call replaces what the previous
 * one left, including the button's action. Errors go through the same view, with a title that
 * depends on the code a globally installed extractor reads from them. Layout is checked at two
 * widths and against a reference image.
 */
#include "Components/ErrorAlertComponents.h"
#include "Components/StateView.h"
#include "Components/StateViewController.h"
#include "ComponentsTestSupport.h"
#include "Configuration/Localizations.h"
#include "Network/ResponseError.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using brivant::ButtonStyle;
using brivant::StateView;
using brivant::Theme;
using ui::Color;

namespace {

// A theme whose text colour is red, so that it can be told from the current theme. Slots the tests
// do not look at share one grey; the arguments are positional, so their order has to match the
// Theme constructor.
std::shared_ptr<Theme> redTextTheme() {
    Color any = Color::gray();
    return std::make_shared<Theme>(Color::systemGreen(), any, any, any, any, Color::black(), any, any,
                                   Color::systemRed(), any, any, Color::systemGreen(), Color::white(),
                                   Color::systemRed(), Color::white(), 1.0, 6.0, any, any, any, any, any, any);
}

// Installs an error-code extractor for one test.
struct ExtractorScope {
    // The setter returns the extractor it replaces. Holding on to that and putting it back in the
    // destructor keeps the global change inside one test, even when an assertion leaves the test
    // early.
    explicit ExtractorScope(brivant::ErrorCodeExtractor extractor)
        : previous(brivant::setErrorCodeExtractor(std::move(extractor))) {}
    ~ExtractorScope() { brivant::setErrorCodeExtractor(std::move(previous)); }
    brivant::ErrorCodeExtractor previous;
};

// Takes a code but keeps its own domain, so a test can use a number such as 401 without it being a
// network error.
fnd::Error describedError(long code = 7) {
    return fnd::Error::described("Test.Domain", code, "The archive could not be read.");
}

} // namespace

TEST(StateView, StartsLoadingWithLabelsAndButtonHidden) {
    auto view = StateView::create();
    // A fresh view is already in the loading state, before any call to configure.
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    EXPECT_TRUE(view->titleLabel()->isHidden());
    EXPECT_TRUE(view->subtitleLabel()->isHidden());
    EXPECT_TRUE(view->actionButton()->isHidden());
    EXPECT_EQ(view->actionButton()->currentStyle(), ButtonStyle::primary);
    EXPECT_EQ(view->backgroundColor(), Theme::current()->primaryBackgroundColor());
}

TEST(StateView, AnEmptyTextHidesItsLabelAsAnAbsentOneDoes) {
    struct Case {
        std::optional<std::string> title, subtitle;
        bool titleHidden, subtitleHidden;
    } cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {"", "", true, true},
        {"Title", "", false, true},
        {std::nullopt, "Subtitle", true, false},
        {"Title", "Subtitle", false, false},
    };
    // One view serves all the cases, so each configuration also has to undo the one before: the
    // fourth case hides the title that the third one showed.
    auto view = StateView::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.value_or("<none>") + " / " + c.subtitle.value_or("<none>"));
        view->configure(false, c.title, c.subtitle, std::nullopt, Theme::current());
        EXPECT_EQ(view->titleLabel()->isHidden(), c.titleHidden);
        EXPECT_EQ(view->subtitleLabel()->isHidden(), c.subtitleHidden);
        EXPECT_FALSE(view->activityIndicator()->isAnimating());
        EXPECT_TRUE(view->activityIndicator()->isHidden());
    }
}

TEST(StateView, TheThemeColoursTextsAndButtonButNotTheBackground) {
    // Kept from the time of creation, because the background is expected to stay with this theme
    // after configure is given another.
    auto created = Theme::current();
    auto view = StateView::create();
    auto theme = redTextTheme();
    view->configure(false, "Title", "Subtitle", StateView::ButtonConfig{"Go", ButtonStyle::danger, [] {}}, theme);
    EXPECT_EQ(view->titleLabel()->textColor(), Color::systemRed());
    EXPECT_EQ(view->subtitleLabel()->textColor(), Color::systemRed());
    EXPECT_EQ(view->actionButton()->currentTheme(), theme);
    EXPECT_EQ(view->actionButton()->currentStyle(), ButtonStyle::danger);
    EXPECT_EQ(view->actionButton()->title(ui::ControlState::normal), "Go");
    EXPECT_EQ(view->backgroundColor(), created->primaryBackgroundColor());
}

TEST(StateView, AConfigurationWithoutAButtonHidesItAndReleasesTheOldAction) {
    auto view = StateView::create();
    // The action captures this token, so the weak pointer tells whether the view still holds the
    // action.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watched = token;
    view->configure(false, "Title", std::nullopt,
                    StateView::ButtonConfig{"Retry", ButtonStyle::outline, [token] { ++*token; }}, Theme::current());
    // Drops the test's own reference. The configuration passed above was a temporary and is gone
    // too, so whatever keeps the token alive now is inside the view.
    token.reset();
    ASSERT_FALSE(watched.expired());
    EXPECT_FALSE(view->actionButton()->isHidden());

    // Leaving out the button clears its action and title and puts the style back from outline to
    // primary, as well as hiding it. Otherwise captured objects would live on behind an invisible
    // button.
    view->configure(true, std::nullopt, std::nullopt, std::nullopt, Theme::current());
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(view->actionButton()->isHidden());
    EXPECT_FALSE(view->actionButton()->title(ui::ControlState::normal).has_value());
    EXPECT_EQ(view->actionButton()->currentStyle(), ButtonStyle::primary);
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    // Called directly, since a hidden button cannot be tapped. With no action stored it has to
    // return quietly.
    view->buttonTapped(); // nothing to run
}

TEST(StateView, AnErrorWithoutActionShowsItsTitleAndMessageAndNoButton) {
    auto view = StateView::create();
    // Without an action there is nothing for a button to do, so the error appears as texts only,
    // with the spinner stopped.
    view->configureForError(describedError(), Theme::current());
    EXPECT_EQ(view->titleLabel()->text(), brivant::localizations::alert::errorTitle());
    EXPECT_EQ(view->subtitleLabel()->text(), "The archive could not be read.");
    EXPECT_FALSE(view->titleLabel()->isHidden());
    EXPECT_TRUE(view->actionButton()->isHidden());
    EXPECT_FALSE(view->activityIndicator()->isAnimating());
}

TEST(StateView, AnErrorWithActionShowsAnOKButtonThatRunsItOnEveryTap) {
    componentstest::Screen screen(390, 844);
    auto view = StateView::create();
    // The view is placed on a screen and laid out before tapping, so that the simulated taps have
    // a button with a real frame to land on.
    screen.fill(view);
    int taps = 0;
    view->configureForError(describedError(), Theme::current(), [&taps] { ++taps; });
    screen.root->layoutIfNeeded();
    EXPECT_FALSE(view->actionButton()->isHidden());
    EXPECT_EQ(view->actionButton()->title(ui::ControlState::normal), brivant::localizations::alert::okTitle());
    EXPECT_EQ(view->actionButton()->currentStyle(), ButtonStyle::primary);
    EXPECT_TRUE(ui::simulateTap(*view->actionButton()));
    // The second tap shows that the action is kept after it has run: two taps, two calls.
    EXPECT_TRUE(ui::simulateTap(*view->actionButton()));
    EXPECT_EQ(taps, 2);
}

TEST(ErrorAlertComponents, AuthenticationCodesGiveTheUnauthorizedTitle) {
    const auto& unauthorized = brivant::localizations::alert::unauthorizedTitle();
    const auto& generic = brivant::localizations::alert::errorTitle();
    // The title depends on both domain and code. URL errors for authentication and the codes 401
    // and 403 give the unauthorized title, while 500, a response without a code and a lost
    // connection give the general one. The message is the error's own description in all cases.
    struct Case {
        fnd::Error error;
        std::string title;
    } cases[] = {
        {fnd::URLError::make(fnd::URLError::userAuthenticationRequired), unauthorized},
        {fnd::URLError::make(fnd::URLError::userCancelledAuthentication), unauthorized},
        {fnd::URLError::make(401), unauthorized},
        {brivant::SimpleResponseError("Go away", std::nullopt, 403).toError(), unauthorized},
        {brivant::SimpleResponseError("Broken", std::nullopt, 500).toError(), generic},
        {brivant::SimpleResponseError("No code", std::nullopt, std::nullopt).toError(), generic},
        {fnd::URLError::make(fnd::URLError::notConnectedToInternet), generic},
        // A code of 401 in another domain is no HTTP status.
        {describedError(401), generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.domain() + " " + std::to_string(c.error.code()));
        auto components = brivant::alertComponents(c.error);
        EXPECT_EQ(components.title, c.title);
        EXPECT_EQ(components.message, c.error.localizedDescription());
    }

    // Without an extractor no error has a code.
    ExtractorScope none(nullptr);
    // The same error gave the unauthorized title in the first case above. With the extractor
    // removed it falls back to the general one.
    EXPECT_EQ(brivant::alertComponents(fnd::URLError::make(fnd::URLError::userAuthenticationRequired)).title, generic);
}

TEST(StateView, TheButtonIsAtLeast280WideAnd44HighAndTheTrailingMarginGivesWayOnANarrowScreen) {
    for (double width : {390.0, 300.0}) {
        SCOPED_TRACE(width);
        // Collects what the layout reports while the constraints are solved, so that the narrow
        // case can be shown to give way without a conflict.
        uitest::CapturedDiagnostics diagnostics;
        componentstest::Screen screen(width, 600);
        auto view = StateView::create();
        screen.fill(view);
        view->configure(false, "Nothing here", "Pull to try again.",
                        StateView::ButtonConfig{"Retry", ButtonStyle::primary, [] {}}, Theme::current());
        screen.root->layoutIfNeeded();

        ui::Rect button = view->actionButton()->convertTo(view->actionButton()->bounds(), view);
        // Layout results are floating-point, hence the small tolerance here and below.
        EXPECT_GE(button.width(), 280 - 1e-6);
        EXPECT_NEAR(button.height(), 44, 1e-6);
        auto outer = view->subviews().back();
        EXPECT_NEAR(outer->frame().minX(), 20, 1e-6);
        // With 390 points there is room for both margins: the container runs from 20 to 370, and
        // the button keeps its minimum of 280, centred at 195, from 55 to 335.
        if (width == 390) {
            EXPECT_NEAR(outer->frame().maxX(), 370, 1e-6);
            EXPECT_NEAR(button.width(), 280, 1e-6);
            EXPECT_NEAR(button.midX(), 195, 1e-6);
        } else {
            // 280 + 2 × 20 does not fit in 300: the leading margin holds, the trailing one gives way.
            EXPECT_NEAR(button.minX(), 20, 1e-6);
            // The button starts at 20 and needs 280, so the container reaches the screen's edge at
            // 300 and no trailing margin is left.
            EXPECT_NEAR(outer->frame().maxX(), 300, 1e-6);
        }
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
    }
}

TEST(StateView, AnErrorStateRendersAsTheReference) {
    componentstest::Screen screen(320, 480);
    auto view = StateView::create();
    screen.fill(view);
    // The action is empty but has to be there, as without one the picture would have no button.
    view->configureForError(describedError(), Theme::current(), [] {});
    componentstest::expectMatchesReference(*screen.root, "state-view-error");
}

TEST(StateViewController, ItsViewIsTheStateViewAndANewOneWaitsForTheNextLoad) {
    auto controller = std::make_shared<brivant::StateViewController>();
    auto first = controller->stateView();
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->view(), first);
    // Reading view() has loaded the state view, so setting another one afterwards does not replace
    // what is on screen.
    EXPECT_TRUE(first->subviews().size() == 1);

    auto second = StateView::create();
    controller->setStateView(second);
    EXPECT_EQ(controller->view(), first);
    // Clearing the view makes the next call to view() load again, and this load picks up the state
    // view set above.
    controller->setView(nullptr);
    EXPECT_EQ(controller->view(), second);
}
