/*
 * Checks how a control keeps and sends its actions, how a simulated tap finds the control, and how
 * bar button items send theirs. Many tests share a scene of one window, one control and a log;
 * actions made by logging() write their name there, so the log shows both order and number of
 * calls. An action with code runs that code, provided a target given with it still exists, while
 * an action with only a name goes to a router. That router is shared by all tests, so a test that
 * replaces it has to put it back.
 */
#include "support/ViewTestSupport.h"
#include "ui/BarButtonItem.h"
#include "ui/Control.h"
#include "ui/Responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// A window with a control at (20, 20; 100 x 40) and a log of the actions it sent.
struct ControlScene {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 200, 200));
    std::shared_ptr<Control> control = std::make_shared<Control>(Rect(20, 20, 100, 40));
    std::vector<std::string> log;

    // Taps are looked up from the window down, so the control must be in it before a test starts.
    ControlScene() { window->addSubview(control); }

    // The action keeps a pointer to this scene, so the scene must stay where it is and outlive the
    // sending. The sender is compared by identity, and a wrong one shows in the log as a different
    // text.
    Action logging(const std::string& name) {
        return Action(name, [this, name](const fnd::Id& sender) {
            log.push_back(sender.get() == control.get() ? name : name + " from another sender");
        });
    }
};

// The scene is kept apart from the test base class so that a test can also build further scenes of
// its own, as the table of untouchable controls does.
struct ControlFixture : ::testing::Test, ControlScene {};

using ControlTargetAction = ControlFixture;
using ControlTap = ControlFixture;

// The second action is registered for two events and so answers both sends. In the combined send
// it matches through valueChanged and runs once; nothing is registered for editingChanged. Actions
// with and without a target share one order.
TEST_F(ControlTargetAction, SendsTheActionsOfTheEventInTheOrderTheyWereAdded) {
    auto target = std::make_shared<int>(0);
    control->addTarget(target, logging("first"), ControlEvents::touchUpInside);
    control->addAction(logging("second"), ControlEvents::touchUpInside | ControlEvents::valueChanged);
    control->addTarget(target, logging("third"), ControlEvents::valueChanged);

    control->sendActions(ControlEvents::touchUpInside);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    control->sendActions(ControlEvents::valueChanged | ControlEvents::editingChanged);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third"}));
}

TEST_F(ControlTargetAction, TestsReadWhichActionsATargetHas) {
    auto target = std::make_shared<int>(0);
    // Holds the same value as target but is another object, so the lookups below show that targets
    // are told apart by identity.
    auto other = std::make_shared<int>(0);
    control->addTarget(target, Action("save"), ControlEvents::touchUpInside);
    control->addTarget(target, Action("save"), ControlEvents::touchDown); // widens the same registration
    control->addTarget(target, Action("log"), ControlEvents::touchUpInside);

    EXPECT_EQ(control->actions(target, ControlEvents::touchUpInside), (std::vector<std::string>{"save", "log"}));
    EXPECT_EQ(control->actions(target, ControlEvents::touchDown), (std::vector<std::string>{"save"}));
    // A target without a matching action gives no list at all, rather than an empty one.
    EXPECT_EQ(control->actions(target, ControlEvents::valueChanged), std::nullopt);
    EXPECT_EQ(control->actions(other, ControlEvents::touchUpInside), std::nullopt);
    // Three registrations with the same target are reported as one target.
    EXPECT_EQ(control->allTargets(), (std::vector<std::shared_ptr<void>>{target}));
    EXPECT_EQ(control->allControlEvents(), ControlEvents::touchUpInside | ControlEvents::touchDown);

    // Narrows the registration of "save" to touchUpInside; the target itself stays until the
    // removal over all events below.
    control->removeTarget(target, "save", ControlEvents::touchDown);
    EXPECT_EQ(control->actions(target, ControlEvents::touchDown), std::nullopt);
    control->removeTarget(target, "", ControlEvents::allEvents);
    EXPECT_TRUE(control->allTargets().empty());
}

TEST_F(ControlTargetAction, ATargetThatHasGoneGetsNothing) {
    auto target = std::make_shared<int>(0);
    control->addTarget(target, logging("gone"), ControlEvents::touchUpInside);
    control->addAction(logging("kept"), ControlEvents::touchUpInside);
    // Gives up the test's reference, which destroys the target, since the control does not keep
    // its targets alive. The action added without a target is not affected.
    target.reset();

    control->sendActions(ControlEvents::touchUpInside);
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(control->allTargets(), (std::vector<std::shared_ptr<void>>{nullptr}));
}

TEST_F(ControlTargetAction, AnActionWithoutCodeGoesByNameToTheRouter) {
    std::vector<std::string> routed;
    // The router refers to local variables of this test, so it must be replaced before the test
    // ends.
    setActionRouter([&](const std::string& name, const fnd::Id& sender) {
        routed.push_back(sender.get() == control.get() ? name : "?");
        return true;
    });
    control->addAction(Action("copy:"), ControlEvents::touchUpInside);
    control->sendActions(ControlEvents::touchUpInside);
    setActionRouter(nullptr);
    control->sendActions(ControlEvents::touchUpInside); // no router: nothing happens, nothing breaks
    setActionRouter(sendActionToFirstResponder);        // the chain's router again, for later tests
    // One entry for two sends: the second came while no router was set.
    EXPECT_EQ(routed, (std::vector<std::string>{"copy:"}));
}

TEST_F(ControlTargetAction, StatesCombine) {
    EXPECT_EQ(control->state(), ControlState::normal);
    control->setSelected(true);
    control->setHighlighted(true);
    EXPECT_EQ(control->state(), ControlState::selected | ControlState::highlighted);
    // Disabling drops the highlight but leaves the selection, so two of the three states remain.
    control->setEnabled(false); // a disabled control is never highlighted
    EXPECT_EQ(control->state(), ControlState::selected | ControlState::disabled);
}

TEST_F(ControlTap, ATapSendsTouchDownTouchUpInsideAndThePrimaryActionOnce) {
    control->addAction(logging("down"), ControlEvents::touchDown);
    control->addAction(logging("up"), ControlEvents::touchUpInside);
    control->addAction(logging("primary"), ControlEvents::primaryActionTriggered);
    bool highlightedOnTouchDown = false;
    // Looks at the highlight from inside a touchDown action, which shows that it is set before the
    // actions are sent; after the tap it is gone again.
    control->addAction(Action("peek", [&] { highlightedOnTouchDown = control->isHighlighted(); }),
                       ControlEvents::touchDown);

    // The point lies inside the control, which covers 20 to 120 across and 20 to 60 down; the tap
    // returns the control it reached.
    EXPECT_EQ(simulateTap(*window, {30, 30}), control);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "primary"}));
    EXPECT_TRUE(highlightedOnTouchDown);
    EXPECT_FALSE(control->isHighlighted());
}

TEST_F(ControlTap, NothingHappensWhereTheControlCannotBeTouched) {
    struct Case {
        const char* name;
        // Takes the scene as an argument, because each case prepares one of its own.
        std::function<void(ControlScene&)> setUp;
    };
    // The last two cases leave the control itself as it was: one lays a view added later over it,
    // the other switches off touches for the window around it.
    const Case cases[] = {
        {"disabled", [](ControlScene& f) { f.control->setEnabled(false); }},
        {"not interactive", [](ControlScene& f) { f.control->setUserInteractionEnabled(false); }},
        {"hidden", [](ControlScene& f) { f.control->setHidden(true); }},
        {"covered", [](ControlScene& f) { f.window->addSubview(View::create(Rect(0, 0, 200, 200))); }},
        {"superview not interactive", [](ControlScene& f) { f.window->setUserInteractionEnabled(false); }},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so that one obstacle does not hide whether the next one
        // works.
        ControlScene f;
        c.setUp(f);
        f.control->addAction(f.logging("up"), ControlEvents::touchUpInside);
        EXPECT_FALSE(simulateTap(*f.control)) << c.name;
        EXPECT_TRUE(f.log.empty()) << c.name;
    }
}

TEST_F(ControlTap, ATapOnAViewInsideAControlReachesTheControl) {
    auto inner = View::create(Rect(10, 10, 20, 20));
    control->addSubview(inner);
    control->addAction(logging("up"), ControlEvents::touchUpInside);
    // The inner view covers 30 to 50 in window coordinates, its own 10 plus the control's 20, so
    // (35, 35) hits it first and the tap passes up to the control.
    EXPECT_EQ(simulateTap(*window, {35, 35}), control);
    EXPECT_EQ(simulateTap(*window, {150, 150}), nullptr); // outside: the window, no control
    EXPECT_EQ(log, (std::vector<std::string>{"up"}));
}

// Goes through the reasons for press() to return false, one after the other; the counter must stay
// at the single press that went through.
TEST(BarButtonItem, PressSendsItsActionUnlessDisabledASpaceOrItsTargetHasGone) {
    auto target = std::make_shared<int>(0);
    int presses = 0;
    // The action has its own code, yet the target still matters: once it is gone, the item no
    // longer runs that code.
    auto item = BarButtonItem::system(BarButtonItem::SystemItem::done, Action("done", [&] { ++presses; }), target);
    EXPECT_EQ(item->title(), "Done");
    EXPECT_EQ(item->style(), BarButtonItem::Style::done);
    EXPECT_EQ(item->action().name, "done");
    EXPECT_TRUE(item->press());
    item->setEnabled(false);
    EXPECT_FALSE(item->press());
    item->setEnabled(true);
    target.reset();
    EXPECT_FALSE(item->press());
    EXPECT_EQ(presses, 1);

    auto space = BarButtonItem::flexibleSpace();
    // Even with an action set, a space does not send it.
    space->setAction(Action("never", [&] { ++presses; }));
    EXPECT_FALSE(space->press());
    EXPECT_TRUE(BarButtonItem::fixedSpace(12)->isSpace());
    EXPECT_EQ(BarButtonItem::fixedSpace(12)->width(), 12);
    EXPECT_EQ(presses, 1);
}

// Unlike press(), sendAction() does not look at whether the item is enabled, but it does stop when
// the target has gone. The sender given by the caller reaches the action unchanged.
TEST(BarButtonItem, SendActionPassesAnotherSenderUnlessTheTargetHasGone) {
    auto target = std::make_shared<int>(0);
    std::vector<fnd::Id> senders;
    auto item =
        BarButtonItem::withTitle("Next", BarButtonItem::Style::plain,
                                 Action("next", [&](const fnd::Id& sender) { senders.push_back(sender); }), target);
    auto standIn = std::make_shared<View>();
    item->setEnabled(false);
    EXPECT_TRUE(item->sendAction(standIn)) << "a stand-in decides itself whether it may be pressed";
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], standIn);
    target.reset();
    EXPECT_FALSE(item->sendAction(standIn));
    EXPECT_EQ(senders.size(), 1u);
    // The hint has no fallback, so it stays unset until it is given.
    EXPECT_FALSE(item->accessibilityHint());
    item->setAccessibilityHint("Goes on");
    EXPECT_EQ(item->accessibilityHint(), "Goes on");
}

TEST(BarButtonItem, TheAccessibilityLabelFallsBackToTheTitle) {
    auto item = BarButtonItem::withTitle("Cancel");
    EXPECT_EQ(item->accessibilityLabel(), "Cancel");
    item->setAccessibilityLabel("Cancel the survey");
    EXPECT_EQ(item->accessibilityLabel(), "Cancel the survey");
    // With an image and no title there is nothing to fall back on; the image's name is not used in
    // its place.
    EXPECT_EQ(BarButtonItem::withImage(Image::systemNamed("xmark"))->accessibilityLabel(), std::nullopt);
}

} // namespace

TEST(ControlTapLayout, ATapOnAControlFindsItWhereLayoutPutsIt) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 200, 200));
    // Starts without any size, so a tap can only land once the constraints have been applied.
    auto control = std::make_shared<Control>(Rect(0, 0, 0, 0));
    // Otherwise the zero frame would itself be turned into constraints that contradict those
    // below.
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(control);
    // These place the control at (120, 150) with a size of 60 x 30, so it ends at (180, 180),
    // inside the window of 200 x 200.
    LayoutConstraint::activate({control->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 120),
                                control->topAnchor().constraintEqualTo(window->topAnchor(), 150),
                                control->widthAnchor().constraintEqualToConstant(60),
                                control->heightAnchor().constraintEqualToConstant(30)});
    int taps = 0;
    control->addAction(Action("up", [&] { ++taps; }), ControlEvents::touchUpInside);
    // The test does not ask for layout itself, so simulating the tap must bring the layout up to
    // date before it looks for the control.
    EXPECT_TRUE(simulateTap(*control));
    EXPECT_EQ(taps, 1);
}
