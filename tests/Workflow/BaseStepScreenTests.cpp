/*
 * Tests the base class of the step screens through a small subclass, mostly shown in a navigation
 * controller, with a delegate that records what the screen asks and reports. The usual path is
 * makeScreen, which ties a screen to the fixture's step and delegate, then show, which makes it
 * appear and so fills both the footer and the log; after that a test taps buttons or reads the
 * navigation item. Step and delegate live for the whole test, so loops that build several screens
 * clear the log for each one. The last test stands apart and compares workflow finish reasons.
 */
#include "Workflow/BVStepViewController.h"

#include "Configuration/Localizations.h"
#include "Session/DictionaryResult.h"
#include "Workflow/BVStep.h"
#include "Workflow/WorkflowViewController.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/BarButtonItem.h"
#include "ui/Control.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVStepViewController;
using brivant::NavigationDirection;
using brivant::NavigationFooterView;
using brivant::StepViewController;
using brivant::Theme;
using brivant::WorkflowFinishReason;
namespace localizations = brivant::localizations;

namespace {

// Answers the screen's questions as set and writes down every call, in order.
class RecordingDelegate : public brivant::StepViewControllerDelegate {
public:
    // The answers given to the screen; a test sets them before the screen appears, since the
    // footer and back button are refreshed then.
    bool hasNext = false;
    bool hidesBack = false;
    std::vector<std::string> log;
    // The back-button hiding as it stood when the screen announced itself.
    std::optional<bool> hidesBackAtWillAppear;

    // The flag is read inside the callback because a check after the appearance could not tell
    // whether it was set before or after the announcement.
    void bvStepViewControllerWillAppear(StepViewController& screen) override {
        log.push_back("willAppear");
        hidesBackAtWillAppear = screen.asViewController()->navigationItem().hidesBackButton();
    }
    void bvStepViewController(StepViewController&, NavigationDirection direction) override {
        log.push_back(direction == NavigationDirection::forward ? "forward" : "backward");
    }
    void bvStepViewControllerDidFail(StepViewController&, const std::optional<fnd::Error>&) override {
        log.push_back("failed");
    }
    // The answer is fixed, but the question is still logged, so a screen that began to ask it
    // while appearing would break the exact log comparisons.
    bool bvStepViewControllerHasPreviousStep(StepViewController&) override {
        log.push_back("hasPrevious");
        return false;
    }
    bool bvStepViewControllerHasNextStep(StepViewController&) override {
        log.push_back("hasNext");
        return hasNext;
    }
    bool bvStepViewControllerShouldHideBackButton(StepViewController&) override {
        log.push_back("shouldHideBack");
        return hidesBack;
    }
};

// A screen that places the footer along the bottom of its view, as the content screens do, so that its buttons
// take taps.
class FooterScreen : public BVStepViewController {
public:
    using BVStepViewController::BVStepViewController;

    // Leading, trailing and bottom are pinned but no height is set here: the footer brings its
    // own, which is what lets a hidden one shrink to zero.
    void viewDidLoad() override {
        BVStepViewController::viewDidLoad();
        auto footer = navigationFooterView();
        view()->addSubview(footer);
        ui::LayoutConstraint::activate({
            footer->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
            footer->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
            footer->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
        });
    }
};

// Two colours stand out from the gray, the dark second argument and the pale sixth. The arguments
// go by position, so shifting one would give these colours to other roles.
std::shared_ptr<Theme> darkBarTheme() {
    auto gray = ui::Color::rgba(0.5, 0.5, 0.5);
    return std::make_shared<Theme>(gray, ui::Color::rgba(0.05, 0.05, 0.2), gray, gray, gray,
                                   ui::Color::rgba(0.9, 0.8, 0.7), gray, gray, gray, gray, gray, gray, gray, gray, gray,
                                   1, 8, gray, gray, gray, gray, gray, gray);
}

class BaseStepScreen : public vctest::WindowFixture {
protected:
    // Must be declared before the step, whose initializer uses it; members are initialized in the
    // order of declaration.
    std::shared_ptr<Theme> theme = darkBarTheme();
    std::shared_ptr<brivant::BVStep> step =
        std::make_shared<brivant::BVStep>("s", "Title", std::nullopt, std::nullopt, theme);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    // Each call makes a new screen for the same step, so changes to the step must come first if
    // the screen is to show them. Without the delegate the log stays untouched by that screen.
    template <class Screen = FooterScreen> std::shared_ptr<Screen> makeScreen(bool withDelegate = true) {
        auto screen = std::make_shared<Screen>(step);
        if (withDelegate) {
            screen->setBvDelegate(delegate);
        }
        return screen;
    }

    // Puts the screen under a new navigation controller, replacing the one shown before, and
    // settles, so that the appearance callbacks have run when this returns.
    void show(const std::shared_ptr<BVStepViewController>& screen) {
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        settle();
    }

    static std::optional<std::string> primaryTitle(BVStepViewController& screen) {
        return screen.navigationFooterView()->primaryButton()->currentTitle();
    }
};

// The exact log fixes the order: the footer asks for a next step, the back button for its hiding,
// and the announcement comes last, when the hiding is already in place.
TEST_F(BaseStepScreen, WillAppearRefreshesTheFooterThenTheBackButtonThenTellsTheDelegate) {
    delegate->hidesBack = true;
    auto screen = makeScreen();
    show(screen);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"hasNext", "shouldHideBack", "willAppear"}));
    EXPECT_EQ(delegate->hidesBackAtWillAppear, true);
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    EXPECT_EQ(screen->view()->backgroundColor(), theme->primaryBackgroundColor());
}

TEST_F(BaseStepScreen, ContinueButtonSaysNextOnlyWhenTheDelegateKnowsANextStep) {
    struct Case {
        bool withDelegate;
        bool hasNext;
        const std::string& title;
    };
    for (const auto& c : {Case{true, true, localizations::step::nextButtonTitle()},
                          Case{true, false, localizations::step::doneButtonTitle()},
                          Case{false, true, localizations::step::doneButtonTitle()}}) {
        SCOPED_TRACE(c.withDelegate ? (c.hasNext ? "next" : "no next") : "no delegate");
        delegate->hasNext = c.hasNext;
        // Needed for the last case, which expects an empty log after two cases that wrote to it.
        delegate->log.clear();
        auto screen = makeScreen(c.withDelegate);
        show(screen);
        EXPECT_EQ(primaryTitle(*screen), c.title);
        EXPECT_EQ(screen->hasNextStep(), c.withDelegate && c.hasNext);
        // The tap must land in the case without a delegate too: the button stays enabled there,
        // and the tap simply has no one to tell.
        EXPECT_TRUE(ui::simulateTap(*screen->navigationFooterView()->primaryButton()));
        if (c.withDelegate) {
            EXPECT_EQ(delegate->log.back(), "forward");
        } else {
            EXPECT_TRUE(delegate->log.empty());
        }
    }
}

// The fixture's delegate exists but is not attached, so its empty log shows that neither call
// reached it.
TEST_F(BaseStepScreen, WithoutADelegateTheBackButtonShowsAndLeavingDoesNothing) {
    auto screen = makeScreen(false);
    show(screen);
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    screen->goForward();
    screen->goBackward();
    EXPECT_FALSE(screen->hasNextStep());
    EXPECT_TRUE(delegate->log.empty());
}

TEST_F(BaseStepScreen, OnlyAnOptionalStepOffersASkipButtonThatGoesForward) {
    for (bool optional : {false, true}) {
        SCOPED_TRACE(optional ? "optional" : "required");
        step->setIsOptional(optional);
        delegate->log.clear();
        auto screen = makeScreen();
        show(screen);
        auto footer = screen->navigationFooterView();
        // Also guards the dereferences of the optional configuration in the branch below.
        ASSERT_EQ(footer->config().secondaryButton.has_value(), optional);
        // The button object exists for a required step as well, but at alpha 0. Its tap is tried
        // in both rounds and the result ignored, as the log tells whether it acted.
        ui::simulateTap(*footer->secondaryButton());
        if (optional) {
            EXPECT_EQ(footer->config().secondaryButton->title, localizations::step::skipButtonTitle());
            EXPECT_EQ(footer->config().secondaryButton->style, brivant::ButtonStyle::textOnly);
            EXPECT_EQ(footer->secondaryButton()->alpha(), 1);
            EXPECT_EQ(delegate->log.back(), "forward");
        } else {
            EXPECT_EQ(footer->secondaryButton()->alpha(), 0);
            // The appearance wrote this entry last, so the tap on the invisible button added
            // nothing.
            EXPECT_EQ(delegate->log.back(), "willAppear");
        }
    }
}

TEST_F(BaseStepScreen, FooterActionsHoldTheScreenWeakly) {
    auto screen = makeScreen();
    // The screen is never shown here, so the footer has to be filled by hand; that refresh
    // accounts for the "hasNext" in the log.
    screen->updateNavigationFooterView();
    auto footer = screen->navigationFooterView();
    footer->primaryAction();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"hasNext", "forward"}));

    std::weak_ptr<BVStepViewController> weak = screen;
    screen.reset();
    // The footer is still held at this point. If its actions owned the screen, the screen would
    // live on and the call below would prove nothing.
    ASSERT_TRUE(weak.expired());
    delegate->log.clear();
    footer->primaryAction();
    EXPECT_TRUE(delegate->log.empty());
}

TEST_F(BaseStepScreen, RightItemsAreCancelThenUtility) {
    auto screen = makeScreen();
    auto cancel = ui::BarButtonItem::system(ui::BarButtonItem::SystemItem::cancel);
    auto utility = ui::BarButtonItem::withTitle("More");
    using Items = std::vector<std::shared_ptr<ui::BarButtonItem>>;
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(), Items{});
    // Utility is set first and cancel second, yet cancel ends up in front, so the order does not
    // depend on which setter runs first.
    screen->setUtilityButtonItem(utility);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(), Items{utility});
    screen->setCancelButtonItem(cancel);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(), (Items{cancel, utility}));
    // Clears the cancel item as well as taking it off the bar, while the utility item stays.
    screen->disableCancel();
    EXPECT_EQ(screen->cancelButtonItem(), nullptr);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(), Items{utility});
    screen->setUtilityButtonItem(nullptr);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(), Items{});
}

TEST_F(BaseStepScreen, SettingTheFooterConfigurationAppliesAtOnceAndNoneRestoresTheDefault) {
    // Makes the default title the one for a next step, so that the restored default can be checked
    // by name at the end.
    delegate->hasNext = true;
    auto screen = makeScreen();
    show(screen);
    // The primary action would add 1 and the secondary adds 10, so a total of 10 means one
    // secondary tap and no primary one.
    int taps = 0;
    screen->setNavigationFooterConfig(NavigationFooterView::Config{
        brivant::ButtonConfig{false, brivant::ButtonStyle::danger, "Send", [&] { ++taps; }},
        brivant::ButtonConfig{true, brivant::ButtonStyle::outline, "Later", [&] { taps += 10; }}, false});
    auto footer = screen->navigationFooterView();
    EXPECT_EQ(primaryTitle(*screen), "Send");
    EXPECT_FALSE(footer->primaryButton()->isEnabled());
    ui::simulateTap(*footer->secondaryButton());
    EXPECT_EQ(taps, 10);

    // Also after another appearance the screen keeps its own configuration.
    screen->viewWillAppear(false);
    EXPECT_EQ(primaryTitle(*screen), "Send");

    // Going back to the default also enables the primary button again and removes the secondary
    // one.
    screen->setNavigationFooterConfig(std::nullopt);
    EXPECT_EQ(primaryTitle(*screen), localizations::step::nextButtonTitle());
    EXPECT_TRUE(footer->primaryButton()->isEnabled());
    EXPECT_FALSE(footer->config().secondaryButton.has_value());
}

TEST_F(BaseStepScreen, FooterHiddenBeforeTheViewLoadsStaysHiddenAtNoHeight) {
    auto hidden = makeScreen<FooterScreen>();
    hidden->hideNavigationFooterView();
    // Hiding must not load the view by itself, or the case of a footer hidden before loading would
    // not be tested.
    EXPECT_FALSE(hidden->isViewLoaded());
    show(hidden);
    hidden->view()->layoutIfNeeded();
    EXPECT_TRUE(hidden->navigationFooterView()->isHidden());
    EXPECT_EQ(hidden->navigationFooterView()->frame().size.height, 0);

    // The counterpart: the same steps without the hiding give the full height, so the zero above
    // is not just a layout that never ran.
    auto shown = makeScreen<FooterScreen>();
    show(shown);
    shown->view()->layoutIfNeeded();
    EXPECT_EQ(shown->navigationFooterView()->frame().size.height, NavigationFooterView::shownHeight);
}

// Both results carry the identifier "s", and the comparison is by pointer, so it tells the second
// object from the first.
TEST_F(BaseStepScreen, AddingAResultReplacesTheEarlierOne) {
    auto screen = makeScreen();
    auto first = std::make_shared<brivant::DictionaryResult>("s", fnd::Any::Map{{"n", 1}});
    auto second = std::make_shared<brivant::DictionaryResult>("s", fnd::Any::Map{{"n", 2}});
    screen->addStepResult(first);
    screen->addStepResult(second);
    EXPECT_EQ(screen->bvResult(), second);
}

TEST_F(BaseStepScreen, ThemesTheBarsAndStaysInPortrait) {
    auto screen = makeScreen();
    show(screen);
    EXPECT_EQ(screen->titleMode(), brivant::StepViewControllerTitleMode::largeTitle);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::lightContent);

    auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation);
    screen->configureNavigationBar(navigation->navigationBar());
    EXPECT_TRUE(navigation->navigationBar().prefersLargeTitles());
    EXPECT_EQ(navigation->navigationBar().tintColor(), theme->primaryNavBarTintColor());
    const auto& appearance = screen->navigationItem().standardAppearance();
    // Stops the test before the appearance is dereferenced when none is set.
    ASSERT_TRUE(appearance.has_value());
    EXPECT_EQ(appearance->shadowColor(), theme->primaryNavBarShadowColor());
    // Both appearances are equal, so the bar looks the same whether or not content is scrolled
    // beneath it.
    EXPECT_EQ(screen->navigationItem().scrollEdgeAppearance(), appearance);
}

TEST(WorkflowFinishReason, EqualityComparesTheCaseOnly) {
    const auto failedWithError = WorkflowFinishReason::failed(fnd::Error("Step", 4));
    // Equal although one side carries an error and the other does not; code that cares about the
    // error has to compare it separately, as the next check does.
    EXPECT_EQ(failedWithError, WorkflowFinishReason::failed());
    EXPECT_EQ(failedWithError.error(), fnd::Error("Step", 4));
    EXPECT_NE(WorkflowFinishReason::discarded(), WorkflowFinishReason::completed());
    EXPECT_NE(WorkflowFinishReason::failed(), WorkflowFinishReason::discarded());
    EXPECT_EQ(WorkflowFinishReason::completed(), WorkflowFinishReason::completed());
    EXPECT_EQ(WorkflowFinishReason::discarded().error(), std::nullopt);
}

} // namespace
