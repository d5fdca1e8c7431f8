/*
 * Checks a row of progress dots: its size and dot frames for a given count, which dots survive a
 * change of count, and the animation that lights them in turn. The count fixes the dots and the
 * index says how many are lit from the left; the animation moves the index while the view is in a
 * window.
 */
#include "Pollaris/Common/Views/PLQProgressView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQProgressCircleView;
using pollaris::PLQProgressView;

std::vector<bool> litDots(const PLQProgressView& view) {
    std::vector<bool> lit;
    for (const auto& dot : view.dots()) {
        lit.push_back(dot->completed());
        EXPECT_EQ(dot->alpha(), dot->completed() ? 1.0 : 0.6);
    }
    return lit;
}

TEST(PLQProgressView, SizesAndDotFramesFollowTheCount) {
    auto view = PLQProgressView::create();
    EXPECT_EQ(view->count(), 3);
    EXPECT_EQ(view->intrinsicContentSize(), (ui::Size{38, 10}));
    // Dots are 10 wide with gaps of 4, so four need 4 * 10 + 3 * 4 = 52. A negative count acts as
    // zero.
    for (auto [count, width] : {std::pair{0L, 0.0}, {1L, 10.0}, {4L, 52.0}, {-2L, 0.0}}) {
        view->setCount(count);
        EXPECT_EQ(view->sizeThatFits({}), (ui::Size{width, 10})) << count;
        EXPECT_EQ(view->dots().size(), std::size_t(std::max(count, 0L)));
    }
    view->setCount(4);
    view->setFrame(ui::Rect(0, 0, 52, 10));
    view->layoutIfNeeded();
    std::vector<double> xs;
    for (const auto& dot : view->dots()) {
        EXPECT_EQ(dot->frame().size, (ui::Size{10, 10}));
        EXPECT_EQ(dot->frame().origin.y, 0);
        xs.push_back(dot->frame().origin.x);
    }
    EXPECT_EQ(xs, (std::vector<double>{0, 14, 28, 42}));
    auto dot = PLQProgressCircleView::create();
    EXPECT_EQ(dot->sizeThatFits({100, 100}), (ui::Size{10, 10}));
    EXPECT_EQ(dot->layer()->cornerRadius(), 5);
    EXPECT_EQ(dot->backgroundColor(), dot->tintColor());
}

TEST(PLQProgressView, AnUnchangedCountKeepsItsDotsAndANewOneKeepsTheIndex) {
    auto view = PLQProgressView::create();
    view->setIndex(2);
    auto dots = view->dots();
    view->setCount(3);
    EXPECT_EQ(view->dots(), dots);
    view->setCount(5);
    EXPECT_NE(view->dots().front(), dots.front());
    // Dots left over from the old count would make this 8.
    EXPECT_EQ(view->subviews().size(), 5u) << "the old dots are gone";
    EXPECT_EQ(litDots(*view), (std::vector<bool>{true, true, false, false, false}));
}

TEST(PLQProgressView, LightsItsDotsInTurnOnlyWhileInAWindow) {
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 100, 20));
    auto view = PLQProgressView::create();
    view->setIndex(2);
    window->addSubview(view);
    EXPECT_TRUE(view->isAnimating());
    // Entering the window restarts from zero, dropping the index of 2 set before.
    EXPECT_EQ(litDots(*view), (std::vector<bool>{false, false, false}));
    std::vector<long> seen;
    for (int i = 0; i < 5; ++i) {
        // One step per half second. Three dots give four states, since index 0 shows none lit.
        clock.advance(500ms);
        seen.push_back(view->index());
    }
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 0, 1}));
    clock.advance(1s);
    EXPECT_EQ(litDots(*view), (std::vector<bool>{true, true, true}));
    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
    clock.advance(1s);
    EXPECT_EQ(view->index(), 3);
}

} // namespace
