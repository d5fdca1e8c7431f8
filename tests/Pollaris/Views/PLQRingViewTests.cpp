/*
 * Drives the ring view with a manual clock and checks its layers, its stroke animation and its
 * delegate call at exact times. Setting a value starts an animation 0.1 s later, and that
 * animation lasts animationDuration, so the times in the tests are sums of these two. The fixture
 * replaces the clock before it creates the ring and records how often the delegate hears of a
 * finished fill. The last test compares the finished ring with a reference picture.
 */
#include "Pollaris/Common/Views/PLQRingView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "ui/LayerAnimation.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Ring = pollaris::PLQRingView;

struct RingRecordingDelegate : pollaris::PLQRingViewDelegate {
    int fills = 0;
    void ringViewDidFinishFillAnimation() override { ++fills; }
};

struct RingViewTest : ::testing::Test {
    // The order of these members matters: the override needs the clock, and the ring is created
    // once the override is in force. They are destroyed in reverse, so the ring goes first.
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    std::shared_ptr<Ring> ring = Ring::create();
    std::shared_ptr<RingRecordingDelegate> recorder = std::make_shared<RingRecordingDelegate>();

    RingViewTest() { ring->setDelegate(recorder); }

    std::shared_ptr<ui::BasicAnimation> strokeAnimation() const {
        // Needs an existing circle layer, so call it only after the 0.1 s delay has passed. The
        // cast gives null if the animation is missing or of another kind.
        return std::dynamic_pointer_cast<ui::BasicAnimation>(ring->circleLayer()->animation("strokeStart"));
    }
};

using PLQRingView = RingViewTest;

TEST_F(PLQRingView, StartsEmptyWithAGreyBackgroundRing) {
    // An empty ring holds 0.001 rather than 0, which is why the first animation below starts at
    // 0.999.
    EXPECT_EQ(ring->value(), 0.001);
    EXPECT_EQ(ring->animationDuration(), 1.25);
    EXPECT_EQ(ring->color().getRGBA(), ring->tintColor().withAlphaComponent(0.8).getRGBA());
    EXPECT_FALSE(ring->circleLayer());
    EXPECT_EQ(ring->backgroundLayer()->strokeColor(), ui::Color::systemGray3());
    EXPECT_EQ(ring->backgroundLayer()->lineWidth(), 3);
    auto box = ring->backgroundLayer()->path()->bounds();
    EXPECT_NEAR(box.origin.x, 0, 1e-9);
    EXPECT_NEAR(box.size.width, 150, 1e-9);
    EXPECT_NEAR(box.size.height, 150, 1e-9);
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 300));
    window->addSubview(ring);
    window->layoutIfNeeded();
    EXPECT_EQ(ring->frame().size, (ui::Size{150, 150}));
}

TEST_F(PLQRingView, OnlyTheLatestOfTwoQuickChangesCompletesAndItStartsWhereTheRingIsShown) {
    ring->setValue(1);
    clock.advance(99ms);
    EXPECT_FALSE(ring->circleLayer()) << "the animation starts 0.1 s later";
    clock.advance(1ms);
    auto first = ring->circleLayer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lineWidth(), 6);
    // The stroke's start moves while its end stays, so a value v is shown as a strokeStart of 1 -
    // v: going from 0.001 to 1 runs from 0.999 to 0.
    EXPECT_DOUBLE_EQ(std::get<double>(*strokeAnimation()->fromValue), 1 - 0.001);
    EXPECT_DOUBLE_EQ(std::get<double>(*strokeAnimation()->toValue), 0);

    clock.advance(500ms);
    ring->setValue(0.5);
    // The first animation began at 100 ms, the new value came at 600 ms and its animation starts
    // at 700 ms, hence 0.6 s.
    clock.advance(100ms); // 0.6 s into the first animation
    ASSERT_NE(ring->circleLayer(), first);
    EXPECT_FALSE(first->superlayer());
    double eased = ui::TimingFunction(ui::TimingFunction::Name::easeInEaseOut).evaluate(0.6 / 1.25);
    // The new animation starts from the stroke as eased at that moment, not from the old target of
    // 0, so the ring does not jump.
    EXPECT_NEAR(std::get<double>(*strokeAnimation()->fromValue), 0.999 * (1 - eased), 1e-6);
    EXPECT_DOUBLE_EQ(std::get<double>(*strokeAnimation()->toValue), 0.5);

    // 700 + 650 = 1350 ms, which is 100 + 1250. The end of the replaced animation must neither
    // recolour the new circle nor call the delegate. The second ends at 700 + 1250 = 1950 ms, 600
    // ms later.
    clock.advance(650ms); // the first transaction ends
    EXPECT_EQ(recorder->fills, 0);
    EXPECT_EQ(ring->circleLayer()->strokeColor(), ui::Color::systemGray());
    clock.advance(600ms); // the second one ends
    EXPECT_EQ(ring->circleLayer()->strokeColor(), ring->color());
    EXPECT_EQ(recorder->fills, 0) << "not full";
}

TEST_F(PLQRingView, FillingTellsTheDelegateWhenTheRingIsFull) {
    ring->fillRingWithDuration(2);
    EXPECT_EQ(ring->animationDuration(), 2);
    // The 0.1 s delay comes on top of the 2 s duration, so the call is due at 2100 ms and not a
    // millisecond sooner.
    clock.advance(2099ms);
    EXPECT_EQ(recorder->fills, 0);
    clock.advance(1ms);
    EXPECT_EQ(recorder->fills, 1);
}

TEST_F(PLQRingView, TheSameValueAgainClearsAFillButNotAtOne) {
    ring->ringAnimation();
    EXPECT_EQ(ring->filledCircle()->superlayer(), ring->layer());
    EXPECT_EQ(ring->backgroundLayer()->fillColor(), ring->color());
    // This equals the value the ring already has, so the call serves here to take the fill away.
    ring->setValue(0.001);
    EXPECT_FALSE(ring->filledCircle()->superlayer());
    EXPECT_EQ(ring->backgroundLayer()->fillColor(), ui::Color::clear());

    ring->setValue(1);
    clock.advance(2s);
    ring->ringAnimation();
    ring->setValue(1);
    EXPECT_EQ(ring->filledCircle()->superlayer(), ring->layer()) << "a full ring keeps its fill";
    // Long enough for a further delay and animation of 1.35 s in all. The count stays at 1, so
    // setting a full ring to 1 again does not report a second fill.
    clock.advance(2s);
    EXPECT_EQ(recorder->fills, 1);
}

TEST_F(PLQRingView, ARingAtSixTenthsRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 170, 170));
    window->setBackgroundColor(ui::Color::white());
    window->addSubview(ring);
    ui::LayoutConstraint::activate({ring->centerXAnchor().constraintEqualTo(window->centerXAnchor()),
                                    ring->centerYAnchor().constraintEqualTo(window->centerYAnchor())});
    ring->setValue(0.6);
    // Past the 1.35 s of delay and animation, so the picture shows the final state and not a frame
    // in between.
    clock.advance(2s);
    window->layoutIfNeeded();
    testsupport::expectMatchesReference(*window, viewstest::referenceDirectory(), "ring-view");
}

} // namespace
