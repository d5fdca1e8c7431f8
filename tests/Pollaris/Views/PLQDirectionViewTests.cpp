/*
 * Checks a row of three arrows that light up one after another to show a direction. The index
 * decides how many arrows are fully opaque, and the orientation decides from which end they are
 * counted. Joining a window restarts the index at 0 and begins the animation, and leaving it stops
 * the animation. A manual clock makes the steps exact, and the drawing test stops the animation
 * before choosing an index.
 */
#include "Pollaris/Common/Views/PLQDirectionView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQArrowView;
using pollaris::PLQDirectionView;

// Listed by position on screen, whichever way the arrows point.
std::vector<double> arrowAlphas(const PLQDirectionView& view) {
    return {view.leftArrow()->alpha(), view.middleArrow()->alpha(), view.rightArrow()->alpha()};
}

void expectUnavailable(const std::function<void()>& make) {
    try {
        make();
        // Reached only if nothing was thrown; without it a constructor that worked would let the
        // test pass.
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& e) {
        EXPECT_EQ(e.reason(), "method unavailable");
    }
}

TEST(PLQArrowView, IsMadeOnlyWithAnOrientation) {
    expectUnavailable([] { PLQArrowView::create(ui::Rect(0, 0, 16, 24)); });
    expectUnavailable([] { PLQDirectionView::create(ui::Rect(0, 0, 48, 24)); });
    auto arrow = PLQArrowView::createWithOrientation(1);
    EXPECT_EQ(arrow->intrinsicContentSize(), (ui::Size{16, 24}));
    EXPECT_EQ(arrow->alpha(), 0.6);
    EXPECT_FALSE(arrow->isOpaque());
    arrow->setCompleted(true);
    EXPECT_EQ(arrow->alpha(), 1.0);
}

TEST(PLQDirectionView, ArrowsLightUpFromTheTailOfTheirDirection) {
    struct Case {
        long orientation;
        long index;
        std::vector<double> alphas; // left, middle, right
    };
    // Orientation 1 fills from the left and 0 from the right, so {0, 2} lights the right and
    // middle arrows. An index outside 0 to 3 lights none, yet it is stored and returned as given.
    const Case cases[] = {
        {1, 0, {0.6, 0.6, 0.6}}, {1, 1, {1, 0.6, 0.6}},    {1, 2, {1, 1, 0.6}},   {1, 3, {1, 1, 1}},
        {1, 7, {0.6, 0.6, 0.6}}, {0, 0, {0.6, 0.6, 0.6}},  {0, 1, {0.6, 0.6, 1}}, {0, 2, {0.6, 1, 1}},
        {0, 3, {1, 1, 1}},       {0, -1, {0.6, 0.6, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + "/" + std::to_string(c.index));
        auto view = PLQDirectionView::createWithOrientation(c.orientation);
        // Lights all three arrows first, so the next call must also dim those beyond its index.
        view->setIndex(3);
        view->setIndex(c.index);
        EXPECT_EQ(view->index(), c.index);
        EXPECT_EQ(arrowAlphas(*view), c.alphas);
        EXPECT_EQ(view->leftArrow()->orientation(), c.orientation);
    }
}

TEST(PLQDirectionView, AnimatesOnlyWhileInAWindow) {
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 100, 40));
    auto view = PLQDirectionView::createWithOrientation(1);
    clock.advance(1s);
    EXPECT_FALSE(view->isAnimating());
    // A value other than 0 is set beforehand so that the reset on joining the window can be seen.
    view->setIndex(2);
    window->addSubview(view);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->index(), 0);
    std::vector<long> seen;
    for (int i = 0; i < 5; ++i) {
        clock.advance(500ms);
        seen.push_back(view->index());
    }
    // One step is taken every 500 ms, and after 3 the index wraps to 0, which makes a cycle of
    // four steps.
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 0, 1}));
    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
    clock.advance(2s);
    EXPECT_EQ(view->index(), 1);
}

TEST(PLQDirectionView, LaysItsArrowsSideBySideAndRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 64, 32));
    window->setBackgroundColor(ui::Color::white());
    auto view = PLQDirectionView::createWithOrientation(1);
    window->addSubview(view);
    ui::LayoutConstraint::activate({view->centerXAnchor().constraintEqualTo(window->centerXAnchor()),
                                    view->topAnchor().constraintEqualTo(window->topAnchor()),
                                    view->bottomAnchor().constraintEqualTo(window->bottomAnchor())});
    // Joining the window started the animation, so it is stopped before the index is fixed for the
    // picture.
    view->stopAnimating();
    view->setIndex(2);
    window->layoutIfNeeded();
    // Three arrows of 16 make 48, centred in 64 at (64 - 48) / 2 = 8. Each arrow keeps its height
    // of 24, so it sits (32 - 24) / 2 = 4 from the top.
    EXPECT_EQ(view->frame(), ui::Rect(8, 0, 48, 32));
    EXPECT_EQ(view->middleArrow()->frame(), ui::Rect(16, 4, 16, 24));
    EXPECT_EQ(view->rightArrow()->frame().origin.x, 32);
    auto constraints = view->layoutConstraints();
    // A second set-up must replace the constraints instead of adding to them: the count stays the
    // same and the old ones become inactive.
    view->setUpConstraints();
    EXPECT_EQ(view->layoutConstraints().size(), constraints.size());
    EXPECT_FALSE(constraints.front()->isActive()) << "the earlier ones are dropped";
    testsupport::expectMatchesReference(*window, viewstest::referenceDirectory(), "direction-view");
}

} // namespace
