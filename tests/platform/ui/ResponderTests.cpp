/*
 * These tests check how first responder status moves between views, and how actions and motions
 * climb from a view through its controller and superviews to the window. A fixture builds a small
 * tree whose two focusable views write what happens to them into a shared log, which the tests
 * compare in order. First responder status is global, not held by the tree, so teardown gives it
 * up by force before the next test. Handlers capture locals by reference, so whatever is
 * registered outside the tree must be cleared before the test returns.
 */
#include "ui/Control.h"
#include "ui/Responder.h"
#include "ui/SharedResponderActions.h"
#include "ui/View.h"

#include "support/ViewTestSupport.h"

#include "foundation/Boxed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FocusView : public ui::View {
public:
    using View::View;
    bool canBecome = true;
    bool refusesToResign = false;
    std::vector<std::string>* log = nullptr;

    bool canBecomeFirstResponder() const override { return canBecome; }
    bool resignFirstResponder() override {
        // A forced resignation skips the refusal, which is what lets teardown succeed after a test
        // has set refusesToResign.
        if (refusesToResign && !isResigningByForce()) {
            return false;
        }
        // Asked before the base call, which gives the status up; afterwards the check would fail
        // and nothing would be logged.
        if (log && isFirstResponder()) {
            log->push_back("resign " + accessibilityIdentifier());
        }
        return View::resignFirstResponder();
    }
    void motionEnded(ui::EventSubtype motion, const ui::Event& event) override {
        if (log) {
            // With a log the motion stops here. Without one the base class passes it on to the
            // next responder.
            log->push_back("shake at " + accessibilityIdentifier());
        } else {
            View::motionEnded(motion, event);
        }
    }
};

// A controller-like responder outside the view tree.
class Controller : public ui::Responder, public std::enable_shared_from_this<Controller> {
public:
    // shared_from_this needs a controller already owned by a shared_ptr, so tests create it with
    // make_shared.
    std::shared_ptr<ui::Responder> sharedResponder() override { return shared_from_this(); }
    std::shared_ptr<ui::Responder> nextResponder() const override { return next.lock(); }
    // Weak, so a controller does not keep its window alive; nextResponder() returns null once the
    // target is gone.
    std::weak_ptr<ui::Responder> next;
};

struct ResponderTree : ::testing::Test {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::View> container = ui::View::create({0, 0, 320, 200});
    std::shared_ptr<FocusView> first = std::make_shared<FocusView>(ui::Rect{0, 0, 100, 40});
    std::shared_ptr<FocusView> second = std::make_shared<FocusView>(ui::Rect{0, 50, 100, 40});
    std::vector<std::string> log;

    void SetUp() override {
        window->addSubview(container);
        container->addSubview(first);
        container->addSubview(second);
        first->setAccessibilityIdentifier("first");
        second->setAccessibilityIdentifier("second");
        first->log = second->log = &log;
    }
    // Forced, and run while the members still exist, because resigning writes through the views'
    // pointer into log.
    void TearDown() override { window->endEditing(true); }
};

TEST_F(ResponderTree, BecomingFirstResponderResignsThePreviousOne) {
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_TRUE(second->isFirstResponder());
    // Becoming first responder logs nothing, so the single entry shows that first was asked to
    // resign once.
    EXPECT_EQ(log, (std::vector<std::string>{"resign first"}));
    EXPECT_EQ(ui::Responder::currentFirstResponder(), second);
}

TEST_F(ResponderTree, RefusalsKeepTheCurrentFirstResponder) {
    second->canBecome = false;
    EXPECT_FALSE(second->becomeFirstResponder());

    auto outside = std::make_shared<FocusView>(ui::Rect{0, 0, 10, 10});
    EXPECT_FALSE(outside->becomeFirstResponder()) << "only a view in a window";

    ASSERT_TRUE(first->becomeFirstResponder());
    first->refusesToResign = true;
    // Willing again, so the failure that follows can come from first's refusal alone.
    second->canBecome = true;
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(window->endEditing(true)) << "forced, a refusal does not count";
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
}

TEST_F(ResponderTree, EndEditingOnlyReachesItsOwnTree) {
    ASSERT_TRUE(first->becomeFirstResponder());
    auto elsewhere = ui::View::create();
    window->addSubview(elsewhere);
    // Even force does not help: first lies under container, a sibling of elsewhere, so there is
    // nothing here to end.
    EXPECT_FALSE(elsewhere->endEditing(true));
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(container->endEditing(false));
    EXPECT_FALSE(first->isFirstResponder());
}

TEST_F(ResponderTree, NextResponderIsTheOwningControllerElseTheSuperview) {
    EXPECT_EQ(first->nextResponder(), container);
    auto controller = std::make_shared<Controller>();
    controller->next = window;
    container->setOwningViewController(controller);
    EXPECT_EQ(container->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), window);
    EXPECT_EQ(window->nextResponder(), nullptr);
    // Drops the last strong reference. The container then falls back to its superview, the window.
    controller.reset();
    EXPECT_EQ(container->nextResponder(), window) << "the link is weak";
}

TEST_F(ResponderTree, ActionWithoutTargetStartsAtTheFirstResponderAndClimbs) {
    EXPECT_FALSE(ui::sendActionToFirstResponder("save:", nullptr)) << "no first responder";

    auto controller = std::make_shared<Controller>();
    controller->next = window;
    container->setOwningViewController(controller);
    std::vector<std::string> performed;
    fnd::Id sender = fnd::Boxed<std::string>::make("button");
    controller->setActionHandler(
        "save:", [&](const fnd::Id& from) { performed.push_back("controller " + from->description()); });
    window->setActionHandler("close:", [&](const fnd::Id&) { performed.push_back("window"); });
    second->setActionHandler("close:", [&](const fnd::Id&) { performed.push_back("second"); });

    // The chain is now first, container, controller, window. "save:" stops at the controller,
    // "close:" climbs on to the window, and "print:" runs off the end and returns false.
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(ui::sendActionToFirstResponder("save:", sender));
    EXPECT_TRUE(ui::sendActionToFirstResponder("close:", nullptr)) << "a sibling is not on the chain";
    EXPECT_FALSE(ui::sendActionToFirstResponder("print:", nullptr));
    EXPECT_EQ(performed, (std::vector<std::string>{"controller button", "window"}));
    EXPECT_EQ(first->targetForAction("save:", nullptr), controller);

    // A control's action without a target or code takes the same way (the layer routes it so; set again in case
    // a test elsewhere replaced the router).
    ui::setActionRouter(ui::sendActionToFirstResponder);
    auto button = std::make_shared<ui::Control>(ui::Rect{0, 300, 80, 40});
    window->addSubview(button);
    button->addAction(ui::Action("close:"), ui::ControlEvents::touchUpInside);
    // Adds the third entry: the action finds the window's "close:" handler although the button
    // names no target.
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(performed.back(), "window");
    EXPECT_EQ(performed.size(), 3u);
}

TEST_F(ResponderTree, MotionsPassUpTheChain) {
    // A plain view without a handler of its own, so the shake climbs to first, which logs it and
    // stops it there.
    auto inner = ui::View::create();
    first->addSubview(inner);
    ui::Event shake(ui::EventType::motion, 0, ui::EventSubtype::motionShake);
    inner->motionEnded(ui::EventSubtype::motionShake, shake);
    EXPECT_EQ(log, (std::vector<std::string>{"shake at first"}));
}

} // namespace

TEST_F(ResponderTree, ASharedActionIsPerformedByTheFirstResponderUnlessItHasItsOwn) {
    std::vector<std::string> performed;
    // The handler receives the responder that performs the action; its identifier shows which one
    // that was.
    ui::setSharedResponderAction("report:", [&](ui::Responder& responder, const fnd::Id&) {
        auto* view = dynamic_cast<ui::View*>(&responder);
        performed.push_back(view ? view->accessibilityIdentifier() : "?");
    });
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(ui::sendActionToFirstResponder("report:", nullptr));
    first->setActionHandler("report:", [&](const fnd::Id&) { performed.push_back("own"); });
    EXPECT_TRUE(ui::sendActionToFirstResponder("report:", nullptr));
    // An empty function removes the shared action. Left in place, it would keep a reference to the
    // local performed after the test ends. With it gone, second finds no handler on its chain, as
    // first's own one is on a sibling.
    ui::setSharedResponderAction("report:", {});
    ASSERT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(ui::sendActionToFirstResponder("report:", nullptr));
    EXPECT_EQ(performed, (std::vector<std::string>{"first", "own"}));
}
