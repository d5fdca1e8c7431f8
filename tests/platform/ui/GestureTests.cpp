/*
 * Drives gesture recognisers with simulated touches and a clock that moves only when told to, then
 * checks which of them act, in what order, and which touches the views still get. The Gestures
 * fixture puts a logging view in a window, and attach adds recognisers whose actions append their
 * name and state to one shared list. Touches enter through TouchDelivery; when a recogniser
 * succeeds, the view's touch is cancelled unless the recogniser is told otherwise. Comparing the
 * action list with the view logs therefore shows both sides of each sequence.
 */
#include "ui/Button.h"
#include "ui/GestureRecognizers.h"
#include "ui/TouchDelivery.h"
#include "ui/View.h"

#include "support/ViewTestSupport.h"

#include "dispatch/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::GestureRecognizerState;
using ui::Point;

std::string stateName(GestureRecognizerState state) {
    switch (state) {
    case GestureRecognizerState::possible:
        return "possible";
    case GestureRecognizerState::began:
        return "began";
    case GestureRecognizerState::changed:
        return "changed";
    case GestureRecognizerState::ended:
        return "ended";
    case GestureRecognizerState::cancelled:
        return "cancelled";
    case GestureRecognizerState::failed:
        return "failed";
    }
    // Reached for a value the switch does not name.
    return "?";
}

// A view that logs the touches it gets.
class TouchLogView : public ui::View {
public:
    using View::View;
    std::vector<std::string> log;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override { note("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override { note("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override { note("ended", touches); }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event&) override { note("cancelled", touches); }

private:
    // An entry is the phase and the number of touches in the call, such as "began 1".
    void note(const std::string& what, const ui::TouchSet& touches) {
        log.push_back(what + " " + std::to_string(touches.size()));
    }
};

// Records what reaches a recogniser, and recognises nothing.
class RecordingRecognizer : public ui::GestureRecognizer {
public:
    // The values are copied during the call, because the same touch object goes on changing
    // through the sequence.
    struct Seen {
        std::string phase;
        ui::TouchType type;
        double force;
        double maximumForce;
        Point inView;
    };
    std::vector<Seen> seen;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override { record("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override { record("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override {
        record("ended", touches);
        // Ending in the failed state means nothing was recognised, so the view's touch is not
        // cancelled.
        setState(GestureRecognizerState::failed);
    }

private:
    void record(const std::string& phase, const ui::TouchSet& touches) {
        for (const auto& t : touches) {
            seen.push_back({phase, t->type(), t->force(), t->maximumPossibleForce(), t->location(view())});
        }
    }
};

// Velocities come from clock readings in seconds, so they are only nearly exact.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

struct Gestures : ::testing::Test {
    dispatch::ManualClock clock;
    // Declared after the clock it refers to and before the window and the touch delivery, so those
    // are created while the manual clock is in force and destroyed before the override is.
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 320, 480});
    // Covers (20, 100) to (220, 300) in the window, so a touch at (50, 150) is at (30, 50) in this
    // view.
    std::shared_ptr<TouchLogView> target = std::make_shared<TouchLogView>(ui::Rect{20, 100, 200, 200});
    ui::TouchDelivery touches{window};
    std::vector<std::string> actions;

    void SetUp() override { window->addSubview(target); }

    // Adds a recogniser to the given view, or to the target when there is none. The action copies
    // the name, since it runs after this call has returned, and reads the state at the moment it
    // fires, so a continuous gesture logs one entry for each state it reports.
    template <class R> std::shared_ptr<R> attach(const std::string& name, std::shared_ptr<ui::View> to = nullptr) {
        auto recognizer = std::make_shared<R>();
        recognizer->addAction(
            name, [this, name](ui::GestureRecognizer& r) { actions.push_back(name + " " + stateName(r.state())); });
        (to ? to : target)->addGestureRecognizer(recognizer);
        return recognizer;
    }
    using Log = std::vector<std::string>;
};

TEST_F(Gestures, LongPressBeginsOnlyOnceTheClockPassesItsMinimumDuration) {
    auto press = attach<ui::LongPressGestureRecognizer>("press");
    press->setMinimumPressDuration(0.5);

    auto touch = touches.touchDown({50, 150});
    // 490 ms stays just under the 500 ms minimum, and the 20 ms added next take it to 510.
    clock.advance(std::chrono::milliseconds(490));
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(press->state(), GestureRecognizerState::possible);
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(actions, (Log{"press began"}));
    // Once the press has begun, a move no longer makes it fail but is reported as a change.
    touches.touchMove(touch, {55, 150});
    touches.touchUp(touch);
    EXPECT_EQ(actions, (Log{"press began", "press changed", "press ended"}));
    EXPECT_EQ(target->log, (Log{"began 1", "cancelled 1"})) << "the view loses the touch once the press begins";
    EXPECT_EQ(press->state(), GestureRecognizerState::possible) << "reset after the sequence";
}

TEST_F(Gestures, LongPressFailsWhenLiftedOrMovedTooEarly) {
    auto press = attach<ui::LongPressGestureRecognizer>("press");
    auto touch = touches.touchDown({50, 150});
    clock.advance(std::chrono::milliseconds(300));
    touches.touchUp(touch);
    // A second more shows that the early lift also ended the wait: nothing fires later.
    clock.advance(std::chrono::seconds(1));

    touch = touches.touchDown({50, 150});
    // Moving 20 points before the minimum duration makes the press fail, so the second that
    // follows brings no action although the finger is still down.
    touches.touchMove(touch, {50, 170});
    clock.advance(std::chrono::seconds(1));
    touches.touchUp(touch);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(target->log, (Log{"began 1", "ended 1", "began 1", "moved 1", "ended 1"}));
}

TEST_F(Gestures, StylusTouchWithForceReachesTheRecogniserBeforeTheView) {
    auto recorder = attach<RecordingRecognizer>("record");
    ui::TouchOptions stylus{ui::TouchType::stylus, 2.5, 4.0};
    auto touch = touches.touchDown({70, 160}, stylus);
    // The last argument is the new force; the maximum of 4 given at touch-down stays.
    touches.touchMove(touch, {80, 170}, 3.25);
    touches.touchUp(touch);

    ASSERT_EQ(recorder->seen.size(), 3u);
    EXPECT_EQ(recorder->seen[0].type, ui::TouchType::stylus);
    EXPECT_DOUBLE_EQ(recorder->seen[0].force, 2.5);
    EXPECT_DOUBLE_EQ(recorder->seen[1].force, 3.25);
    EXPECT_DOUBLE_EQ(recorder->seen[1].maximumForce, 4.0);
    // The window point (80, 170) less the view's origin (20, 100).
    EXPECT_EQ(recorder->seen[1].inView, (Point{60, 70})) << "in the recogniser's view";
    EXPECT_EQ(recorder->seen[2].phase, "ended");
    EXPECT_EQ(target->log, (Log{"began 1", "moved 1", "ended 1"})) << "nothing recognised, the view gets all";
    // A null view asks for window coordinates. The lift brings no new position, so the previous
    // location is still the one from before the move.
    EXPECT_EQ(touch->previousLocation(nullptr), (Point{70, 160}));
    EXPECT_EQ(touch->phase(), ui::TouchPhase::ended);
}

TEST_F(Gestures, TouchesReachTheRecognisersOfTheHitViewAndItsAncestorsOnly) {
    auto inner = std::make_shared<TouchLogView>(ui::Rect{10, 10, 50, 50});
    target->addSubview(inner);
    auto sibling = std::make_shared<TouchLogView>(ui::Rect{240, 100, 60, 60});
    window->addSubview(sibling);
    auto outerTap = attach<ui::TapGestureRecognizer>("outer");
    // By default the tap would cancel the touch in the inner view, whose log would then end in
    // "cancelled 1".
    outerTap->setCancelsTouchesInView(false);
    attach<ui::TapGestureRecognizer>("sibling", sibling);

    // In the window this is (40, 120), which is (20, 20) in the target and (10, 10) in the inner
    // view.
    touches.tap({40, 120}); // inside `inner`
    EXPECT_EQ(actions, (Log{"outer ended"}));
    EXPECT_EQ(inner->log, (Log{"began 1", "ended 1"})) << "not cancelled";
    EXPECT_TRUE(target->log.empty()) << "the hit view handles its touches itself";

    inner->setUserInteractionEnabled(false);
    touches.tap({40, 120});
    EXPECT_EQ(target->log, (Log{"began 1", "ended 1"})) << "hit testing skips a non-interactive view";

    auto disabled = attach<ui::TapGestureRecognizer>("disabled");
    disabled->setEnabled(false);
    touches.tap({300, 400}); // nothing there but the window
    // The second entry comes from the tap that passed the non-interactive inner view and hit the
    // target. The tap on the bare window adds none.
    EXPECT_EQ(actions, (Log{"outer ended", "outer ended"}));
}

// Lays its one subview out along its bottom edge, as a sheet lays out its cards.
struct BottomBarView : ui::View {
    using View::View;
    std::shared_ptr<TouchLogView> bar = std::make_shared<TouchLogView>(ui::Rect{0, 0, 50, 20});
    void layoutSubviews() override {
        View::layoutSubviews();
        // The bar's place depends on the height, so it is out of date between a frame change and
        // the next layout.
        bar->setFrame({0, bounds().height() - 20, 50, 20});
    }
};

TEST_F(Gestures, ATouchFindsViewsWhereTheirPendingLayoutPutsThem) {
    auto sheet = std::make_shared<BottomBarView>(ui::Rect{0, 0, 100, 40});
    sheet->addSubview(sheet->bar);
    window->addSubview(sheet);
    window->layoutIfNeeded();
    sheet->setFrame({0, 0, 320, 480}); // grown: its bar moves down at the next layout
    // There is no layout call before this tap. The bar still lies at y 20 to 40 from the old
    // height of 40 and belongs at 460 to 480 in the new one, so the tap at 470 finds it only if
    // the pending layout runs before hit testing.
    touches.tap({10, 470});
    EXPECT_EQ(sheet->bar->log, (Log{"began 1", "ended 1"}));
}

TEST_F(Gestures, TapCancelsTheViewsTouchesUnlessToldNot) {
    auto tap = attach<ui::TapGestureRecognizer>("tap");
    touches.tap({50, 150});
    EXPECT_EQ(actions, (Log{"tap ended"}));
    EXPECT_EQ(target->log, (Log{"began 1", "cancelled 1"}));

    // Moving too far is no tap.
    auto touch = touches.touchDown({50, 150});
    // A move of 100 points makes the tap fail, so the action count stays at the one from before.
    touches.touchMove(touch, {150, 150});
    touches.touchUp(touch);
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(Gestures, SingleTapWaitsForTheDoubleTapToFail) {
    auto single = attach<ui::TapGestureRecognizer>("single");
    auto twice = attach<ui::TapGestureRecognizer>("double");
    twice->setNumberOfTapsRequired(2);
    // The single tap may act only after the double tap has failed, which is why a lone tap has to
    // wait.
    single->requireToFail(twice);

    touches.tap({50, 150});
    // A gap of 100 ms and a shift of a few points still make the two taps one double tap.
    clock.advance(std::chrono::milliseconds(100));
    touches.tap({52, 151});
    EXPECT_EQ(actions, (Log{"double ended"}));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(actions, (Log{"double ended"})) << "the single tap failed with the double's success";

    touches.tap({50, 150});
    EXPECT_EQ(actions.size(), 1u) << "still waiting for the double tap to fail";
    // No second tap has come within 400 ms, so the double tap fails and the single tap held back
    // until now acts.
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(actions, (Log{"double ended", "single ended"}));
}

TEST_F(Gestures, TwoFingerTapNeedsBothFingers) {
    auto tap = attach<ui::TapGestureRecognizer>("two");
    tap->setNumberOfTouchesRequired(2);
    touches.tap({50, 150});
    EXPECT_TRUE(actions.empty());
    // Both fingers land in one call but lift one after the other, and that still gives a single
    // action.
    auto both = touches.touchDown(std::vector<Point>{{50, 150}, {80, 150}});
    touches.touchUp(both[0]);
    touches.touchUp(both[1]);
    EXPECT_EQ(actions, (Log{"two ended"}));
}

TEST_F(Gestures, PanReportsTranslationAndVelocityOnTheClock) {
    auto pan = attach<ui::PanGestureRecognizer>("pan");
    std::vector<Point> translations;
    // A second action on the same recogniser runs at each reported state, so the list gets one
    // translation each for began, changed and ended.
    pan->addAction("track", [&](ui::GestureRecognizer&) { translations.push_back(pan->translation(target)); });

    auto touch = touches.touchDown({50, 150});
    clock.advance(std::chrono::milliseconds(100));
    // Five points from the start is too little for a pan to begin.
    touches.touchMove(touch, {55, 150});
    EXPECT_EQ(pan->state(), GestureRecognizerState::possible) << "within the hysteresis";
    clock.advance(std::chrono::milliseconds(100));
    touches.touchMove(touch, {75, 140});
    EXPECT_EQ(pan->state(), GestureRecognizerState::began);
    // Measured from the touch-down at (50, 150), so the distance covered before the pan began
    // counts too.
    EXPECT_EQ(pan->translation(nullptr), (Point{25, -10}));
    // The last move went (20, -10) in 0.1 s, which gives (200, -100) a second.
    expectNear(pan->velocity(nullptr), {200, -100});

    // Later translations count from here, so the next move of 10 reads (10, 0) and not (35, -10).
    // The velocity is not affected: 10 points in 0.05 s is 200.
    pan->setTranslation({0, 0}, target);
    clock.advance(std::chrono::milliseconds(50));
    touches.touchMove(touch, {85, 140});
    EXPECT_EQ(pan->translation(target), (Point{10, 0}));
    expectNear(pan->velocity(target), {200, 0});
    touches.touchUp(touch);
    EXPECT_EQ(actions, (Log{"pan began", "pan changed", "pan ended"}));
    // The last value appears twice because lifting the finger adds no movement.
    EXPECT_EQ(translations, (std::vector<Point>{{25, -10}, {10, 0}, {10, 0}}));
}

TEST_F(Gestures, SwipeRecognisesOnlyItsDirections) {
    auto swipe = attach<ui::SwipeGestureRecognizer>("swipe");
    swipe->setDirection(ui::SwipeDirection::left | ui::SwipeDirection::up);

    struct Case {
        Point to;
        bool recognised;
    };
    // All start at (100, 200). The accepted ones go 60 points left or up with a drift of 5 across.
    // The diagonal goes 40 left and 50 up, and the short one only 30 left.
    const Case cases[] = {
        {{110, 200}, false}, // right
        {{40, 205}, true},   // left
        {{95, 140}, true},   // up
        {{60, 150}, false},  // diagonal, neither
        {{70, 190}, false},  // too short
    };
    for (const auto& c : cases) {
        actions.clear();
        auto touch = touches.touchDown({100, 200});
        clock.advance(std::chrono::milliseconds(100));
        touches.touchMove(touch, c.to);
        touches.touchUp(touch);
        EXPECT_EQ(actions.size(), c.recognised ? 1u : 0u) << c.to.x << "," << c.to.y;
    }

    // Too slow.
    actions.clear();
    auto touch = touches.touchDown({100, 200});
    // The move that follows is 70 points to the left, longer than the one accepted above, so only
    // the second that passes first can rule it out.
    clock.advance(std::chrono::seconds(1));
    touches.touchMove(touch, {30, 200});
    touches.touchUp(touch);
    EXPECT_TRUE(actions.empty());
}

// Both answers are read at the time of the call, so a test can change them between two gestures on
// the same recogniser. By default touches are received and simultaneous recognition is refused.
struct TogetherDelegate : ui::GestureRecognizerDelegate {
    bool together = false;
    bool receive = true;
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return together;
    }
    bool gestureRecognizerShouldReceive(ui::GestureRecognizer&, const ui::Touch&) override { return receive; }
};

TEST_F(Gestures, PinchScalesAndExcludesAPanUnlessSimultaneous) {
    auto pinch = attach<ui::PinchGestureRecognizer>("pinch");
    auto pan = attach<ui::PanGestureRecognizer>("pan");
    auto delegate = std::make_shared<TogetherDelegate>();
    // Only the pan has a delegate, so the consent of one of the two recognisers is enough for both
    // to go on together.
    pan->setDelegate(delegate);

    for (bool together : {false, true}) {
        actions.clear();
        delegate->together = together;
        auto fingers = touches.touchDown(std::vector<Point>{{60, 200}, {160, 200}});
        clock.advance(std::chrono::milliseconds(100));
        // The fingers go from 100 to 200 apart in 0.1 s: the scale is 2 and its velocity (2 - 1) /
        // 0.1 = 10. Their midpoint stays at (110, 200), so the pan has no translation yet and only
        // the pinch begins.
        touches.touchMove({{fingers[0], {10, 200}}, {fingers[1], {210, 200}}});
        EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
        EXPECT_NEAR(pinch->velocity(), 10.0, 1e-6);
        // Both fingers move down by 30, which leaves the scale alone but shifts the midpoint, so
        // now the pan could begin.
        touches.touchMove({{fingers[0], {10, 230}}, {fingers[1], {210, 230}}});
        touches.touchUp(fingers);
        if (together) {
            EXPECT_EQ(actions, (Log{"pinch began", "pinch changed", "pan began", "pinch ended", "pan ended"}));
        } else {
            // The pinch has already begun, so without consent the pan never starts.
            EXPECT_EQ(actions, (Log{"pinch began", "pinch changed", "pinch ended"}));
        }
    }
}

TEST_F(Gestures, DelegateCanKeepTouchesAwayOrStopTheBeginning) {
    auto tap = attach<ui::TapGestureRecognizer>("tap");
    auto delegate = std::make_shared<TogetherDelegate>();
    // The touch is kept from the recogniser altogether, so nothing cancels it and the view sees it
    // end as usual.
    delegate->receive = false;
    tap->setDelegate(delegate);
    touches.tap({50, 150});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(target->log, (Log{"began 1", "ended 1"}));

    // No delegate is set here: the view that the recogniser is attached to is asked as well, and
    // its refusal keeps the tap from being recognised.
    struct Refusing : TouchLogView {
        using TouchLogView::TouchLogView;
        bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return false; }
    };
    auto refusing = std::make_shared<Refusing>(ui::Rect{0, 0, 50, 50});
    window->addSubview(refusing);
    attach<ui::TapGestureRecognizer>("refused", refusing);
    touches.tap({10, 10});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(refusing->log, (Log{"began 1", "ended 1"}));
}

} // namespace

TEST_F(Gestures, AControlTracksTheTouchThatLandsOnItBeforeTheTapAroundIt) {
    // A cell with its own tap and a button inside it.
    attach<ui::TapGestureRecognizer>("cell");
    auto button = ui::Button::create(ui::ButtonType::system);
    button->setTitle("I don't know", ui::ControlState::normal);
    button->setFrame(ui::Rect{20, 20, 80, 40}); // (40, 120) to (120, 160) in the window
    button->addAction(ui::Action("press", [this] { actions.push_back("button"); }), ui::ControlEvents::touchUpInside);
    button->addAction(ui::Action("out", [this] { actions.push_back("outside"); }), ui::ControlEvents::touchUpOutside);
    target->addSubview(button);

    EXPECT_TRUE(touches.tap({80, 140}));
    // The tap attached to the target would add "cell ended" if it had seen the touch.
    EXPECT_EQ(actions, (Log{"button"})) << "the button is pressed, the cell's tap does not see it";
    EXPECT_TRUE(target->log.empty());

    auto touch = touches.touchDown({80, 140});
    EXPECT_TRUE(button->isHighlighted());
    touches.touchMove(touch, {110, 150});
    EXPECT_TRUE(button->isHighlighted()) << "a finger near the button still holds it";
    // Far outside the button the highlight goes, and the lift then sends the outside event in
    // place of the press.
    touches.touchMove(touch, {300, 400});
    EXPECT_FALSE(button->isHighlighted());
    touches.touchUp(touch);
    EXPECT_EQ(actions, (Log{"button", "outside"})) << "lifted away from it, the button is not pressed";

    button->setEnabled(false);
    // With the button disabled the same point still reacts, because the tap on the view around it
    // takes the touch.
    EXPECT_TRUE(touches.tap({80, 140}));
    EXPECT_EQ(actions, (Log{"button", "outside", "cell ended"})) << "a disabled button leaves the touch to the cell";

    // The point lies outside the target, on the bare window, so the call reports that nothing took
    // the tap.
    EXPECT_FALSE(touches.tap({300, 450})) << "nothing there reacts to a touch";
}
