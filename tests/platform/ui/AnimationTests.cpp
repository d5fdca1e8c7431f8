/*
 * Runs view and layer animations against a clock that moves only when a test advances it, so each
 * check happens at an exact moment and nothing sleeps. Most tests start an animation, advance the
 * clock, then compare the presentation layer, which holds the value on screen, with the model,
 * which is not changed by a running animation. Completion blocks are checked right after the clock
 * moves. Delegate calls are checked only after the main loop is drained as well. The last tests
 * cover key replacement, early removal and the blending of paths.
 */
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "support/ViewTestSupport.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace ui;

namespace {

// The clock is declared before the override that refers to it. Members are destroyed in reverse
// order, so the override ends while its clock still exists.
struct Clocked : ::testing::Test {
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
};

// Reads what is on screen now, not the model value. The key path must have a value and that value
// must be a double, since std::get throws for another type.
double presented(const Layer& layer, const std::string& keyPath) {
    return std::get<double>(*layer.presentation()->value(keyPath));
}

} // namespace

using ViewAnimation = Clocked;
using LayerAnimations = Clocked;

TEST_F(ViewAnimation, AppliesTheEndStateAtOnceAndCompletesWhenTheClockGetsThere) {
    auto view = View::create(Rect(0, 0, 100, 100));
    std::vector<bool> completions;
    View::animate(
        0.3, 0.2, AnimationOptions::curveLinear,
        [&] {
            view->setAlpha(0);
            view->setFrame(Rect(50, 0, 100, 100));
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), Rect(50, 0, 100, 100));
    // The frame moves 50 points sideways and keeps its size, so position is animated and no bounds
    // animation appears.
    EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string>{"opacity", "position"}));
    EXPECT_EQ(presented(*view->layer(), "opacity"), 1) << "waiting out the delay at the start value";
    // The delay takes 200 ms and the next 150 ms are half of the 0.3 s run. On a linear curve
    // alpha is then 0.5, and the centre, going from x 50 to 100, is at 75.
    clock.advance(350ms);
    EXPECT_DOUBLE_EQ(presented(*view->layer(), "opacity"), 0.5);
    EXPECT_DOUBLE_EQ(view->layer()->presentation()->position().x, 75);
    EXPECT_TRUE(completions.empty());
    // This reaches 499 ms, one short of delay plus duration, so the next millisecond shows that
    // the completion comes exactly at the end.
    clock.advance(149ms);
    EXPECT_TRUE(completions.empty());
    clock.advance(1ms);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    EXPECT_EQ(presented(*view->layer(), "opacity"), 0);
}

TEST_F(ViewAnimation, WithAnimationsDisabledEverythingHappensAtOnce) {
    auto view = View::create();
    bool completed = false;
    View::setAnimationsEnabled(false);
    View::animate(
        1, [&] { view->setAlpha(0.5); }, [&](bool) { completed = true; });
    // The setting belongs to the class and not to one view, so it is turned back on before the
    // checks. Left off, it would disable animation for later tests too.
    View::setAnimationsEnabled(true);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(view->layer()->animationKeys().empty());

    // Without animation inside a block: nothing is animated, and the setting comes back.
    View::animate(1, [&] {
        View::performWithoutAnimation([&] {
            EXPECT_FALSE(View::areAnimationsEnabled());
            // Alpha is 0.5 from the first half, so this is a real change and the missing animation
            // key cannot be explained by an unchanged value.
            view->setAlpha(1);
        });
    });
    EXPECT_TRUE(View::areAnimationsEnabled());
    EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(ViewAnimation, LayoutInsideABlockAnimatesTheFramesItChanges) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 200, 200));
    auto box = uitest::contentView();
    window->addSubview(box);
    auto left = box->leadingAnchor().constraintEqualTo(window->leadingAnchor());
    LayoutConstraint::activate({left, box->topAnchor().constraintEqualTo(window->topAnchor()),
                                box->widthAnchor().constraintEqualToConstant(20),
                                box->heightAnchor().constraintEqualToConstant(20)});
    // This pass runs outside any block and settles the box at x 0, which gives the later animation
    // its starting frame.
    window->layoutIfNeeded();
    left->setConstant(100);
    // Changing the constant did not move the box yet. The frame changes only in this layout pass,
    // so the pass has to run inside the block to be animated.
    View::animate(0.4, [&] { window->layoutIfNeeded(); });
    EXPECT_EQ(box->frame().minX(), 100);
    clock.advance(200ms);
    // Half of the 0.4 s has passed, but the block names no curve, so the check asks only for a
    // place strictly between 0 and 100.
    double x = box->layer()->presentation()->frame().minX();
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 100);
}

TEST_F(ViewAnimation, CrossDissolveTransitionsTheWholeView) {
    auto view = View::create();
    auto label = View::create();
    view->addSubview(label);
    bool done = false;
    View::transition(
        view, 0.5, AnimationOptions::transitionCrossDissolve,
        [&] {
            label->setAlpha(0.2);
            label->setHidden(true);
        },
        [&](bool) { done = true; });
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(label->layer()->animationKeys().empty()) << "changes inside a transition are not animated apart";
    auto transition = std::dynamic_pointer_cast<TransitionAnimation>(view->layer()->animation("transition"));
    // The cast gives null both for a missing animation and for one of another type, so the test
    // must stop here before it reads the fields.
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, TransitionAnimation::Type::fade);
    EXPECT_EQ(transition->duration, 0.5);
    clock.advance(500ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(view->layer()->animation("transition"), nullptr);
}

TEST_F(LayerAnimations, BasicAnimationsFollowTheirTimingAndFillMode) {
    auto shape = ShapeLayer::create();
    shape->setStrokeEnd(0.2);
    auto grow = BasicAnimation::create("strokeEnd");
    grow->toValue = 1.0;
    grow->duration = 0.3;
    grow->timingFunction = TimingFunction(0.18074, 0.0, 0.57796, 0.9182);
    grow->fillMode = FillMode::both;
    // Together with the fill mode this keeps the end value on screen after the 0.3 s are over,
    // which the check after another second relies on.
    grow->isRemovedOnCompletion = false;
    shape->addAnimation(grow, "strokeEnd");
    // The model changes only after the animation was added. With no fromValue set, the start stays
    // the 0.2 that was showing at that time.
    shape->setStrokeEnd(1);
    EXPECT_DOUBLE_EQ(presented(*shape, "strokeEnd"), 0.2) << "from the value on screen when added";
    clock.advance(150ms);
    double middle = presented(*shape, "strokeEnd");
    // 150 of 300 ms is a time fraction of 0.5. The curve turns it into progress, which scales the
    // distance of 0.8 from 0.2 to 1. A linear run would give 0.2 + 0.8 * 0.5 = 0.6.
    double expected = 0.2 + 0.8 * TimingFunction(0.18074, 0.0, 0.57796, 0.9182).evaluate(0.5);
    EXPECT_NEAR(middle, expected, 1e-9);
    EXPECT_NE(middle, 0.6) << "not linear";
    clock.advance(1s);
    EXPECT_EQ(presented(*shape, "strokeEnd"), 1);
    EXPECT_EQ(shape->animationKeys(), std::vector<std::string>{"strokeEnd"}) << "kept: not removed on completion";

    // Replacing an animation under the same key starts from where the old one is.
    auto shrink = BasicAnimation::create("strokeEnd");
    shrink->toValue = 0.0;
    shrink->duration = 1;
    shape->addAnimation(shrink, "strokeEnd");
    EXPECT_EQ(shape->animationKeys().size(), 1u);
    // The new run goes from the 1 that the kept animation was showing to 0 in one second, so half
    // a second leaves 0.5.
    clock.advance(500ms);
    EXPECT_DOUBLE_EQ(presented(*shape, "strokeEnd"), 0.5);
    shape->removeAllAnimations();
    EXPECT_EQ(presented(*shape, "strokeEnd"), 1) << "the model value";
}

TEST_F(LayerAnimations, TimingFunctionsAreMonotonicCurvesFromZeroToOne) {
    for (auto name : {TimingFunction::Name::linear, TimingFunction::Name::easeIn, TimingFunction::Name::easeOut,
                      TimingFunction::Name::easeInEaseOut, TimingFunction::Name::defaultTiming}) {
        TimingFunction f(name);
        EXPECT_NEAR(f.evaluate(0), 0, 1e-9);
        EXPECT_NEAR(f.evaluate(1), 1, 1e-9);
        double last = 0;
        for (int i = 1; i <= 20; ++i) {
            double v = f.evaluate(i / 20.0);
            // The small tolerance lets rounding pass without hiding a real step backwards between
            // samples 0.05 apart.
            EXPECT_GE(v, last - 1e-12);
            last = v;
        }
    }
    // A quarter of the way through, easing in lags behind linear time and easing out is ahead of
    // it. This tells the two curves apart, which the end points cannot.
    EXPECT_LT(TimingFunction(TimingFunction::Name::easeIn).evaluate(0.25), 0.25);
    EXPECT_GT(TimingFunction(TimingFunction::Name::easeOut).evaluate(0.25), 0.25);
}

TEST_F(LayerAnimations, TransactionsCompleteAfterTheirLastAnimation) {
    auto layer = Layer::create();
    std::vector<std::string> log;
    Transaction::begin();
    Transaction::setAnimationDuration(0.5);
    Transaction::setCompletionBlock([&] { log.push_back("outer"); });
    auto fade = BasicAnimation::create("opacity");
    fade->fromValue = 0.0;
    layer->addAnimation(fade, "fade"); // takes the transaction's 0.5 s
    Transaction::begin();
    Transaction::setCompletionBlock([&] { log.push_back("inner"); });
    auto move = BasicAnimation::create("position.x");
    move->toValue = 10.0;
    // A duration set on the animation itself wins over the 0.5 s of the enclosing transaction.
    move->duration = 0.8;
    layer->addAnimation(move, "");
    Transaction::commit();
    Transaction::commit();
    EXPECT_EQ(layer->animation("fade")->duration, 0.5);
    // The fade ends here, but the outer block stays silent because the nested transaction still
    // has a move running until 800 ms.
    clock.advance(500ms);
    EXPECT_TRUE(log.empty());
    clock.advance(300ms);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));

    Transaction::begin();
    Transaction::setCompletionBlock([&] { log.push_back("empty"); });
    Transaction::commit();
    // With no animation to wait for, the block needs no time to pass. Advancing by zero is enough
    // for it to have run.
    clock.advance(0ms);
    EXPECT_EQ(log.back(), "empty");
}

namespace {

// Keeps one entry per stop call, in order, so a test can check both how often the delegate was
// called and with which result.
struct StopRecorder : AnimationDelegate {
    std::vector<bool> stops;
    void animationDidStop(LayerAnimation&, bool finished) override { stops.push_back(finished); }
};

} // namespace

TEST_F(LayerAnimations, TheDelegateHearsOnceWhetherTheAnimationFinished) {
    auto layer = Layer::create();
    auto recorder = std::make_shared<StopRecorder>();
    auto fade = BasicAnimation::create("opacity");
    fade->fromValue = 0.0;
    fade->duration = 0.5;
    fade->delegate = recorder;

    layer->addAnimation(fade, "fade");
    clock.advance(0.6s);
    dispatch::drainMain();
    EXPECT_EQ(recorder->stops, std::vector<bool>{true}) << "ran to its end";

    // The same animation object is added again and counts as a new run with its own stop call.
    layer->addAnimation(fade, "fade");
    layer->removeAnimation("fade");
    dispatch::drainMain();
    clock.advance(1s);
    dispatch::drainMain();
    EXPECT_EQ(recorder->stops, (std::vector<bool>{true, false})) << "removed early, and not again at its end";

    layer->addAnimation(fade, "fade");
    // The second add under the same key ends the first run with false, and the new run later
    // reports true.
    layer->addAnimation(fade, "fade");
    dispatch::drainMain();
    clock.advance(1s);
    dispatch::drainMain();
    EXPECT_EQ(recorder->stops, (std::vector<bool>{true, false, false, true})) << "replaced, then the new one ended";

    fade->isRemovedOnCompletion = false;
    layer->addAnimation(fade, "kept");
    clock.advance(1s);
    // The kept run already added its true, the fifth entry, when its time was up. Removing it now
    // must not add a sixth.
    layer->removeAllAnimations();
    dispatch::drainMain();
    EXPECT_EQ(recorder->stops.size(), 5u) << "a kept animation that finished is not stopped again";
}

TEST_F(LayerAnimations, PathsMovePointByPointOnlyBetweenPathsOfTheSameShape) {
    auto shape = ShapeLayer::create();
    shape->setPath(BezierPath::rect(Rect(0, 0, 100, 100)));
    auto shrink = BasicAnimation::create("path");
    shrink->toValue = std::shared_ptr<const BezierPath>(BezierPath::rect(Rect(50, 50, 0, 0)));
    shrink->duration = 1;
    shrink->fillMode = FillMode::both;
    shrink->isRemovedOnCompletion = false;
    shape->addAnimation(shrink, "path");
    // Halfway between a 100 point square at the origin and an empty rectangle at (50, 50), the
    // origin is at 25 and the side is 50.
    clock.advance(500ms);
    auto shown = std::get<std::shared_ptr<const BezierPath>>(*shape->presentation()->value("path"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bounds(), Rect(25, 25, 50, 50));
    EXPECT_EQ(shape->path()->bounds(), Rect(0, 0, 100, 100)) << "the model path is not touched";

    // Another shape cannot be blended: the end path shows at once.
    auto oval = BasicAnimation::create("path");
    oval->toValue = std::shared_ptr<const BezierPath>(BezierPath::ovalIn(Rect(0, 0, 10, 10)));
    oval->duration = 1;
    shape->addAnimation(oval, "path");
    // Only a tenth of the second has passed, so bounds that already equal those of the oval show
    // that no blending took place.
    clock.advance(100ms);
    shown = std::get<std::shared_ptr<const BezierPath>>(*shape->presentation()->value("path"));
    EXPECT_EQ(shown->bounds(), Rect(0, 0, 10, 10));
}
