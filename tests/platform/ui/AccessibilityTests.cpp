/*
 * Tests what views report to assistive technology and how requests from it reach them. Views
 * compute default values from their kind and state until a value is set explicitly. Notifications
 * are appended to a log that tests can read, and gestures are offered to a view and then to its
 * ancestors. The log and the running flags are global, so the tests clear or reset what they
 * touch.
 */
#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Accessibility, EachKindOfViewHasItsDefaultsUntilTheViewSetsItsOwn) {
    auto disabled = Button::create(ButtonType::system);
    disabled->setTitle("Send", ControlState::normal);
    disabled->setEnabled(false);
    struct Case {
        const char* name;
        std::shared_ptr<View> view;
        bool element;
        std::optional<std::string> label;
        AccessibilityTraits traits;
    };
    // An image view has the image trait but is not an element by default, while a label and a
    // button are elements whose label is their text. The disabled button combines two traits.
    const Case cases[] = {
        {"view", View::create(), false, std::nullopt, AccessibilityTraits::none},
        {"label", Label::create("Hello"), true, "Hello", AccessibilityTraits::staticText},
        {"image", ImageView::create(), false, std::nullopt, AccessibilityTraits::image},
        {"disabled button", disabled, true, "Send", AccessibilityTraits::button | AccessibilityTraits::notEnabled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.view->isAccessibilityElement(), c.element) << c.name;
        EXPECT_EQ(c.view->accessibilityLabel(), c.label) << c.name;
        EXPECT_EQ(c.view->accessibilityTraits(), c.traits) << c.name;
    }

    disabled->setEnabled(true); // the defaults follow the state
    EXPECT_EQ(disabled->accessibilityTraits(), AccessibilityTraits::button);
    // The three explicit values are set first, then title and enabled state change. None of the
    // defaults may show through again: the label stays "Send the form" and notEnabled is not
    // added.
    disabled->setAccessibilityLabel("Send the form");
    disabled->setAccessibilityTraits(AccessibilityTraits::button | AccessibilityTraits::header);
    disabled->setIsAccessibilityElement(false);
    disabled->setTitle("Sent", ControlState::normal);
    disabled->setEnabled(false);
    EXPECT_EQ(disabled->accessibilityLabel(), "Send the form");
    EXPECT_EQ(disabled->accessibilityTraits(), AccessibilityTraits::button | AccessibilityTraits::header);
    EXPECT_FALSE(disabled->isAccessibilityElement());
}

TEST(Accessibility, PostedNotificationsAreLoggedWithTheirArgument) {
    // The log is shared by the whole process, so entries from earlier tests would upset the count
    // and the indexes below.
    accessibility::clearPostedNotifications();
    auto field = View::create();
    accessibility::post(AccessibilityNotification::screenChanged);
    accessibility::post(AccessibilityNotification::layoutChanged, field);
    accessibility::post(AccessibilityNotification::announcement, std::string("Recording finished"));

    const auto& log = accessibility::postedNotifications();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].notification, AccessibilityNotification::screenChanged);
    // A notification posted without an element holds an empty weak pointer, which also reports
    // expired. Line order in the log is the order of posting.
    EXPECT_TRUE(log[0].element.expired());
    EXPECT_FALSE(log[0].text);
    EXPECT_EQ(log[1].notification, AccessibilityNotification::layoutChanged);
    EXPECT_EQ(log[1].element.lock(), field);
    EXPECT_EQ(log[2].notification, AccessibilityNotification::announcement);
    EXPECT_EQ(log[2].text, "Recording finished");

    field.reset(); // the log does not keep elements alive
    EXPECT_TRUE(accessibility::postedNotifications()[1].element.expired());
    accessibility::clearPostedNotifications();
    EXPECT_TRUE(accessibility::postedNotifications().empty());
}

TEST(Accessibility, TheRunningFlagsAreSettings) {
    EXPECT_FALSE(accessibility::isScreenReaderRunning());
    EXPECT_FALSE(accessibility::isSwitchControlRunning());
    // The two flags are independent: turning on switch control must leave the screen reader flag
    // off.
    accessibility::setSwitchControlRunning(true);
    EXPECT_TRUE(accessibility::isSwitchControlRunning());
    EXPECT_FALSE(accessibility::isScreenReaderRunning());
    // Puts the global flag back, since later tests may start from the assumption that it is off.
    accessibility::setSwitchControlRunning(false);
}

// A screen that goes back on the escape gesture, and captures on the magic tap when it can.
class CaptureScreen : public View {
public:
    // Returning true means the gesture was handled, which ends the search. The counter shows that
    // the screen was asked exactly once.
    bool accessibilityPerformEscape() override {
        ++escapes;
        return true;
    }
    // Returning false declines the tap, so the same tree can be tested with and without a taker.
    bool accessibilityPerformMagicTap() override { return canCapture; }
    int escapes = 0;
    bool canCapture = false;
};

TEST(Accessibility, EscapeAndMagicTapAreAskedUpTheTree) {
    auto screen = std::make_shared<CaptureScreen>();
    auto inner = View::create();
    auto button = Button::create();
    inner->addSubview(button);
    screen->addSubview(inner);

    // The button and the inner view do not handle the gesture, so it climbs from button to inner
    // to screen.
    EXPECT_TRUE(accessibility::performEscape(button));
    EXPECT_EQ(screen->escapes, 1);
    EXPECT_FALSE(accessibility::performMagicTap(button));
    screen->canCapture = true;
    EXPECT_TRUE(accessibility::performMagicTap(button));
    // A lone plain view has no ancestor to ask, so the gesture ends unhandled.
    EXPECT_FALSE(accessibility::performEscape(View::create()));
}

TEST(Accessibility, CustomActionsRunTheirHandler) {
    auto view = View::create();
    int dismissed = 0;
    view->setAccessibilityCustomActions({std::make_shared<AccessibilityCustomAction>("Dismiss keyboard", [&] {
        ++dismissed;
        // The handler's result becomes the result of perform.
        return true;
    })});
    ASSERT_EQ(view->accessibilityCustomActions().size(), 1u);
    EXPECT_EQ(view->accessibilityCustomActions()[0]->name(), "Dismiss keyboard");
    EXPECT_TRUE(view->accessibilityCustomActions()[0]->perform());
    EXPECT_EQ(dismissed, 1);
    // Without a handler, perform answers false and does not try to call one.
    EXPECT_FALSE(AccessibilityCustomAction("Nothing", nullptr).perform());
}

} // namespace
