/*
 * Checks the behaviour shared by step screens, using a small test page, a delegate that logs its
 * calls and a window on a manual clock. The tests make a screen with or without a step, put it in
 * a navigation controller where appearance matters, and then read its state, its bar items and the
 * delegate's log. Much of what they pin down is order: what may be set before the first
 * appearance, what the delegate hears before an exception, and which dates change as the screen is
 * covered and uncovered. Appearance and layout are settled before they are read.
 */
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Screens/PageTestScreen.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "foundation/Exception.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Accessibility.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pollaris::PLQStepViewControllerDelegate;
using screenstest::PageTestScreen;

namespace {

// Writes each call it gets, in order; answers the questions as told, and implements only the optional operations
// it is told to.
class StepScreenRecordingDelegate : public PLQStepViewControllerDelegate {
public:
    // One entry for each call, questions included, so a test can compare the whole sequence and
    // catch an extra or misplaced call.
    std::vector<std::string> calls;
    bool hasNext = false;
    // Reported to the screen as the set of operations it may rely on. Narrowing it makes the
    // delegate act as if the others were absent, although the methods still exist here.
    Operation implemented = Operation::all;

    Operation implementedOperations() const override { return implemented; }
    // The direction is logged as its raw number. In the tests below a forward finish reads "finish
    // 0" and a backward one "finish 1".
    void stepViewController(pollaris::PLQStepViewController&, std::int64_t direction) override {
        calls.push_back("finish " + std::to_string(direction));
    }
    void stepViewControllerResultDidChange(pollaris::PLQStepViewController&) override { calls.push_back("changed"); }
    void stepViewControllerDidFail(pollaris::PLQStepViewController&, const std::optional<fnd::Error>&) override {
        calls.push_back("failed");
    }
    void stepViewControllerWillAppear(pollaris::PLQStepViewController&) override { calls.push_back("willAppear"); }
    bool stepViewControllerHasNextStep(pollaris::PLQStepViewController&) override {
        calls.push_back("hasNext");
        return hasNext;
    }
};

// A window on the manual clock under the fixture theme, with the plain step of the fixtures.
struct StepScreenFixture : vctest::WindowFixture {
    screenstest::FixtureTheme theme;
    std::shared_ptr<pollaris::PLQStep> step = pollaris::PLQStep::create("plain");

    StepScreenFixture() { step->title = "Before you start"; }
    ~StepScreenFixture() override {
        // The destructor body runs before the members are destroyed, so the window lets go of its
        // screen while the theme and the step still exist.
        window->setRootViewController(nullptr);
        settle();
    }

    // The screen in a navigation controller at the root of the window, appeared.
    std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<pollaris::PLQStepViewController>& screen) {
        auto navigation = ui::NavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
        return navigation;
    }
};

// Gives "name: reason" for a framework exception, so that one comparison covers both parts. Work
// that raises nothing gives a text no expected message matches, and exceptions of other types pass
// through to the test runner.
std::string exceptionReason(const std::function<void()>& work) {
    try {
        work();
    } catch (const fnd::Exception& exception) {
        return exception.name() + ": " + exception.reason();
    }
    return "nothing raised";
}

} // namespace

using PLQStepViewController = StepScreenFixture;

// The alias above makes this suite name stand for the fixture, so within these tests the screen
// class itself has to be written with its pollaris qualifier.
TEST_F(PLQStepViewController, SettingTheStepRebuildsThePageUntilTheFirstAppearanceAndThenRaises) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    EXPECT_EQ(screen->pageBuilds, 1);
    auto other = pollaris::PLQStep::create("other");
    other->title = "Another step";
    screen->setStep(other);
    EXPECT_EQ(screen->pageBuilds, 2);
    EXPECT_EQ(screen->titleLabel->text(), "Another step");
    EXPECT_FALSE(screen->hasBeenPresented());

    show(screen);
    EXPECT_TRUE(screen->hasBeenPresented());
    // The exception must come before any change: the step set earlier is still in place afterwards
    // and the page has not been built a third time.
    EXPECT_EQ(exceptionReason([&] { screen->setStep(step); }),
              "NSGenericException: Cannot set step after presenting step view controller");
    EXPECT_EQ(screen->step(), other);
    EXPECT_EQ(screen->pageBuilds, 2);
}

TEST_F(PLQStepViewController, AppearingWithoutAStepTellsTheDelegateBeforeRaising) {
    auto screen = pollaris::PLQStepViewController::makeWithoutStep<PageTestScreen>();
    auto delegate = std::make_shared<StepScreenRecordingDelegate>();
    screen->setDelegate(delegate);
    // Appearance is called directly, with no window, so the exception reaches this lambda instead
    // of passing through navigation code.
    EXPECT_EQ(exceptionReason([&] { screen->viewWillAppear(false); }),
              "NSGenericException: Cannot present step view controller without a step");
    // The question about a next step comes first, then the notice of appearing, then the
    // exception. A delegate may therefore hear that a screen will appear that never counts as
    // presented: neither the flag nor the date is set.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"hasNext", "willAppear"}));
    EXPECT_FALSE(screen->hasBeenPresented());
    EXPECT_FALSE(screen->presentedDate().has_value());
}

TEST_F(PLQStepViewController, TheContinueItemIsChosenAgainOnAppearing) {
    using Operation = PLQStepViewControllerDelegate::Operation;
    struct Case {
        const char* name;
        bool withDelegate;
        Operation implemented;
        bool expectNext;
    };
    // The third delegate would answer yes, but declares just the appearance operation, so its
    // answer must not be used and the item stays Done, as with no delegate.
    const Case cases[] = {
        {"a delegate with a next step", true, Operation::all, true},
        {"no delegate", false, Operation::all, false},
        {"a delegate that cannot tell", true, Operation::willAppear, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<StepScreenRecordingDelegate>();
        delegate->hasNext = true;
        delegate->implemented = c.implemented;
        auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
        // Made before it has a delegate, a screen starts with Done.
        EXPECT_EQ(screen->continueButtonItem(), screen->internalDoneButtonItem());
        if (c.withDelegate) {
            screen->setDelegate(delegate);
        }
        // The delegate was attached after the screen was made, so the choice has to be made again
        // on appearing. Without that, the first case would still show Done.
        show(screen);
        const auto& expected = c.expectNext ? screen->internalContinueButtonItem() : screen->internalDoneButtonItem();
        EXPECT_EQ(screen->continueButtonItem(), expected);
        EXPECT_EQ(screen->navigationFooterView()->continueButton()->title(ui::ControlState::normal),
                  c.expectNext ? "Next" : "Done");
        EXPECT_EQ(screen->skipButtonItem(), screen->internalSkipButtonItem());
        EXPECT_EQ(screen->internalSkipButtonItem()->title(), "Skip");
        // Takes the screen out of the shared window before the next case, while this case's
        // delegate is still alive.
        window->setRootViewController(nullptr);
        settle();
    }
}

TEST_F(PLQStepViewController, ASecondAppearanceKeepsThePresentedDateAndClearsTheDismissedOne) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    auto unseen = screen->result();
    // Before any appearance there are no presented or dismissed dates to report, yet the result
    // can be read; its start and end are then the same.
    EXPECT_EQ(unseen->startDate, unseen->endDate);
    EXPECT_EQ(unseen->identifier, "plain");

    auto navigation = show(screen);
    auto presented = screen->presentedDate();
    ASSERT_TRUE(presented.has_value());
    EXPECT_FALSE(screen->dismissedDate().has_value());

    // Pushing another controller takes the screen off the top, which counts as a dismissal. The
    // result then runs from the presented date to the dismissed one.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    auto dismissed = screen->dismissedDate();
    ASSERT_TRUE(dismissed.has_value());
    EXPECT_EQ(screen->result()->startDate, presented);
    EXPECT_EQ(screen->result()->endDate, dismissed);

    navigation->popViewController(false);
    settle();
    // Coming back keeps the first presented date, so time spent on the covering screen does not
    // restart the step, and the old dismissed date is removed.
    EXPECT_EQ(screen->presentedDate(), presented);
    EXPECT_FALSE(screen->dismissedDate().has_value());

    // Something presented over the screen leaves it on top: no dismissal.
    screen->present(std::make_shared<ui::ViewController>(), false);
    settle();
    EXPECT_FALSE(screen->dismissedDate().has_value());
}

// Results are compared by value but kept as separate copies. After "name" and "town" are added the
// list is [name, town]; adding "name" again gives [new name, earlier name, town]. The equal one is
// neither replaced nor moved, and the new copy goes in just before it instead of at the end.
TEST_F(PLQStepViewController, AnEqualResultGoesInAheadOfTheEarlierCopy) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    auto first = pollaris::PLQTextQuestionResult::create("name");
    first->textAnswer = fnd::String::make("Ada");
    auto other = pollaris::PLQTextQuestionResult::create("town");
    screen->addResult(first);
    screen->addResult(other);
    auto earlier = screen->addedResults()[0];
    // Different pointers: the screen stored a copy, not the object it was handed.
    EXPECT_NE(earlier, first);
    screen->addResult(first);

    const auto& added = screen->addedResults();
    ASSERT_EQ(added.size(), 3u);
    EXPECT_NE(added[0], earlier);
    EXPECT_EQ(added[1], earlier);
    EXPECT_TRUE(added[0]->isEqual(*first));
    EXPECT_EQ(added[2]->identifier, "town");
    // The copies are the screen's: a later change to what was added reaches none of them.
    first->textAnswer = fnd::String::make("Grace");
    // The stored copy still says "Ada" while the caller's object now says "Grace", so the two are
    // no longer equal.
    EXPECT_FALSE(added[0]->isEqual(*first));

    auto result = screen->result();
    // The step's result carries the added results in the same order, the duplicate included.
    ASSERT_EQ(result->results().size(), 3u);
    EXPECT_EQ(result->results()[2]->identifier, "town");
}

TEST_F(PLQStepViewController, SkippingIsRememberedUntilTheNextForwardFinish) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    auto delegate = std::make_shared<StepScreenRecordingDelegate>();
    screen->setDelegate(delegate);
    ui::accessibility::clearPostedNotifications();

    // Skipping finishes with the same direction as going forward, so the log alone cannot tell
    // them apart; the flag is what does.
    screen->internalSkipButtonItem()->press();
    EXPECT_TRUE(screen->wasSkipped());
    // Going backward leaves the flag as it was. It is the forward finish after it that clears it.
    screen->goBackward();
    EXPECT_TRUE(screen->wasSkipped());
    screen->goForward();
    EXPECT_FALSE(screen->wasSkipped());
    // The accessibility escape gesture acts as going back, which is why the last logged call is
    // "finish 1".
    EXPECT_TRUE(screen->accessibilityPerformEscape());

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finish 0", "finish 1", "finish 0", "finish 1"}));
    const auto& posted = ui::accessibility::postedNotifications();
    // One notification for each of the four finishes above, whichever way they went.
    ASSERT_EQ(posted.size(), 4u);
    for (const auto& post : posted) {
        EXPECT_EQ(post.notification, ui::AccessibilityNotification::screenChanged);
    }

    // Without a delegate a finish goes nowhere, and the screen still announces itself.
    screen->setDelegate(nullptr);
    screen->goForward();
    EXPECT_EQ(ui::accessibility::postedNotifications().size(), 5u);
    EXPECT_EQ(delegate->calls.size(), 4u);
}

// The return value says whether the alert was shown. It is false outside a window, with no text to
// show, and while something else is being presented; callers must not assume that the user has
// seen the message.
TEST_F(PLQStepViewController, AValidityAlertIsShownOnlyWhenItCanBe) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    // Not in a window yet.
    EXPECT_FALSE(screen->showValidityAlertWithMessage("Too large"));
    show(screen);
    // No title and an empty message leave nothing to show, so this is refused even though the
    // screen is now in a window.
    EXPECT_FALSE(screen->showValidityAlertWithTitle(std::nullopt, ""));

    EXPECT_TRUE(screen->showValidityAlertWithMessage("Too large"));
    // Asked before the window settles, so the first alert already blocks others while it is still
    // on its way in.
    EXPECT_FALSE(screen->showValidityAlertWithTitle("Another", "Still presenting the first"));
    settle();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // The form that takes just a message supplies this title itself.
    EXPECT_EQ(alert->title(), "Invalid value");
    EXPECT_EQ(alert->message(), "Too large");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
    // The button reads "Cancel" but has the default style, so code looking for a cancel-style
    // action would not find it.
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::default_);

    // While the alert is up nothing else can be presented; once it is closed the next one shows.
    EXPECT_FALSE(screen->showValidityAlertWithTitle("Another", "Over the first"));
    ASSERT_TRUE(alert->simulateTap("Cancel"));
    // The dismissal has to run to its end before another alert can be presented, so the settle
    // comes between the tap and the next request.
    settle();
    // A message without a title is enough; the refusal above needed both to be missing.
    EXPECT_TRUE(screen->showValidityAlertWithTitle(std::nullopt, "Only a message"));
}

TEST_F(PLQStepViewController, DisablingCancelGoesThroughTheCancelItemSetter) {
    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    auto cancel = ui::BarButtonItem::system(ui::BarButtonItem::SystemItem::cancel);
    auto utility = ui::BarButtonItem::withTitle("More");
    screen->setCancelButtonItem(cancel);
    screen->setUtilityButtonItem(utility);
    // Cancel comes first in the array, ahead of the utility item.
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(),
              (std::vector<std::shared_ptr<ui::BarButtonItem>>{cancel, utility}));

    screen->disableCancel();
    // The test page records what its cancel setter receives. The null as second entry shows that
    // disabling goes through that setter, so a subclass overriding it hears of the removal.
    EXPECT_EQ(screen->cancelItems, (std::vector<std::shared_ptr<ui::BarButtonItem>>{cancel, nullptr}));
    // The bar is rebuilt without the cancel item and keeps the utility item, with no null left in
    // the array.
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems(),
              (std::vector<std::shared_ptr<ui::BarButtonItem>>{utility}));

    auto back = ui::BarButtonItem::withTitle("Back");
    screen->setBackButtonItem(back);
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), back);
    // The label is put on the very item that was passed in, which the caller still holds.
    EXPECT_EQ(back->accessibilityLabel(), "Go back");
}

TEST_F(PLQStepViewController, TheWideScreenFrameIsInstalledOnTheWidestTabletWindowOnly) {
    struct Case {
        double width, height;
        bool ignoreiPadDesign;
        bool expectWide;
    };
    // The phone size gets no wide frame, the large tablet size does, and the same tablet size with
    // the design ignored does not.
    const Case cases[] = {{390, 844, false, false}, {1366, 1024, false, true}, {1366, 1024, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.ignoreiPadDesign ? ", ignored" : ""));
        window->setFrame(ui::Rect(0, 0, c.width, c.height));
        // Made without a step so that the ignore flag is set before setting the step builds the
        // page. The window is sized earlier still, because the choice is checked below before the
        // screen is shown.
        auto screen = pollaris::PLQStepViewController::makeWithoutStep<PageTestScreen>();
        screen->setShouldIgnoreiPadDesign(c.ignoreiPadDesign);
        screen->setStep(step);
        auto content = screen->viewForiPadLayoutConstraints();
        ASSERT_EQ(content != nullptr, c.expectWide);
        if (!content) {
            continue;
        }
        show(screen);
        window->layoutIfNeeded();
        auto frame = content->convertTo(content->bounds(), window);
        auto safe = screen->view()->safeAreaLayoutGuide()->layoutFrame();
        auto safeInWindow = screen->view()->convertTo(safe, window);
        // The content sits 115 + 15 points in from both sides of the safe area and 50 + 15 up from
        // its bottom. With a safe area as wide as the 1366-point window, it would run from 130 to
        // 1236. Both frames are converted to window coordinates first, since they start out in
        // different views.
        EXPECT_DOUBLE_EQ(frame.minX(), safeInWindow.minX() + 115 + 15);
        EXPECT_DOUBLE_EQ(frame.maxX(), safeInWindow.maxX() - 115 - 15);
        EXPECT_DOUBLE_EQ(frame.maxY(), safeInWindow.maxY() - 50 - 15);
        auto title = screen->iPadStepTitleLabel();
        EXPECT_DOUBLE_EQ(title->convertTo(title->bounds(), window).minY(), safeInWindow.minY() + 50);
        window->setRootViewController(nullptr);
        settle();
    }
}

TEST_F(PLQStepViewController, TheStatusBarFollowsTheCurrentThemesBar) {
    auto screen = pollaris::PLQStepViewController::makeWithoutStep<PageTestScreen>();
    // The fixture theme's bar is a dark green.
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::lightContent);
    auto white = brivant::Theme::defaultTheme(ui::Color::systemBlue());
    // Copies the default theme's colours but for two: the second argument, the bar colour, becomes
    // white, and the sixth, the background, becomes red. The arguments go by position, so a
    // swapped pair of colours would still compile.
    brivant::Theme::setCurrent(std::make_shared<brivant::Theme>(
        white->primaryTintColor(), ui::Color::white(), white->primaryNavBarTintColor(),
        white->primaryNavBarTitleColor(), white->primaryNavBarShadowColor(), ui::Color::rgba(0.9, 0.2, 0.2),
        white->marginBackgroundColor(), white->imagePlaceholderBackgroundColor(), white->primaryTextColor(),
        white->secondaryTextColor(), white->warningTextColor(), white->primaryButtonColor(),
        white->primaryButtonTextColor(), white->destructiveButtonColor(), white->destructiveButtonTextColor(),
        white->buttonBorderWidth(), white->buttonCornerRadius(), white->groupedNavBarBackgroundColor(),
        white->groupedNavBarTintColor(), white->groupedNavBarTitleColor(), white->groupedNavBarShadowColor(),
        white->groupedBackgroundColor(), white->groupedCellBackgroundColor()));
    // The same screen now answers differently, so the style is worked out from the current theme
    // at the time of asking and not stored when the screen is made.
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::darkContent);
    // The background is taken when the view loads.
    EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::rgba(0.9, 0.2, 0.2));
}

TEST_F(PLQStepViewController, HidingTheFooterCollapsesItOnceThereIsOne) {
    auto blank = pollaris::PLQStepViewController::makeWithoutStep<PageTestScreen>();
    // With no step there is no page and no footer, and the call must do nothing instead of failing
    // or creating one.
    blank->hideNavigationFooterView();
    EXPECT_EQ(blank->navigationFooterView(), nullptr);

    auto screen = pollaris::PLQStepViewController::make<PageTestScreen>(step);
    show(screen);
    auto footer = screen->navigationFooterView();
    ASSERT_NE(footer, nullptr);
    screen->hideNavigationFooterView();
    // Frames change in a layout pass, so the zero height can be read only after this. The footer
    // is kept, not removed, and told never to offer a Continue button.
    window->layoutIfNeeded();
    EXPECT_TRUE(footer->neverHasContinueButton());
    EXPECT_DOUBLE_EQ(footer->frame().height(), 0);
}
