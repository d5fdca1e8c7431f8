/*
 * Checks an activity box that is shown and hidden through work queued on the main queue. Neither
 * call changes the view tree until the queue is drained, so the tests call show or hide, drain,
 * and only then look at the result. A second show replaces the first box, a hide takes the box out
 * of its view but keeps the objects, and queued work has no effect once its indicator has been
 * released.
 */
#include "Components/ProgressIndicator.h"
#include "dispatch/MainLoop.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using brivant::ProgressIndicator;

namespace {

std::shared_ptr<ui::View> screenView() {
    return ui::View::create(ui::Rect(0, 0, 200, 300));
}

} // namespace

TEST(ProgressIndicator, ShowsOneCentredRoundedBoxWithASpinningIndicator) {
    auto view = screenView();
    auto indicator = ProgressIndicator::create();
    indicator->showActivityIndicatory(view);
    EXPECT_TRUE(view->subviews().empty()) << "the work waits for the main queue";
    dispatch::drainMain();
    // Kept so that the second show can be seen to build a new box and detach this one, not stack a
    // second box over it.
    auto first = indicator->loadingView();
    indicator->showActivityIndicatory(view);
    dispatch::drainMain();

    ASSERT_EQ(view->subviews().size(), 1u);
    auto box = view->subviews().front();
    EXPECT_EQ(box, indicator->loadingView());
    EXPECT_NE(box, first);
    EXPECT_FALSE(first->superview());
    // An 80-point box centred in 200 by 300: (200 - 80) / 2 = 60 and (300 - 80) / 2 = 110. The
    // 40-point spinner is centred in the box the same way, at 20.
    EXPECT_EQ(box->frame(), ui::Rect(60, 110, 80, 80));
    EXPECT_EQ(box->backgroundColor(), ui::Color::systemGray2());
    EXPECT_TRUE(box->clipsToBounds());
    EXPECT_DOUBLE_EQ(box->layer()->cornerRadius(), 10);
    auto spinner = indicator->activityIndicator();
    ASSERT_EQ(box->subviews().size(), 1u);
    EXPECT_EQ(box->subviews().front(), spinner);
    EXPECT_EQ(spinner->frame(), ui::Rect(20, 20, 40, 40));
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::large);
    EXPECT_TRUE(spinner->isAnimating());
}

TEST(ProgressIndicator, TheBoxSitsOnTheViewsCentreInItsSuperviewsCoordinates) {
    auto root = screenView();
    // Placed away from the origin so that the two coordinate systems differ: its centre is (150,
    // 150) in root, a value the box is expected to share.
    auto inner = ui::View::create(ui::Rect(100, 100, 100, 100));
    root->addSubview(inner);
    auto indicator = ProgressIndicator::create();
    indicator->showActivityIndicatory(inner);
    dispatch::drainMain();
    ASSERT_TRUE(indicator->loadingView());
    EXPECT_EQ(indicator->loadingView()->center(), inner->center());
    EXPECT_EQ(indicator->loadingView()->superview(), inner);
}

TEST(ProgressIndicator, AHideWithoutShowDoesNothing) {
    auto indicator = ProgressIndicator::create();
    indicator->hideActivityIndicator();
    dispatch::drainMain();
    // Box and spinner are created by the first show, so both are still null here.
    EXPECT_FALSE(indicator->loadingView());
    EXPECT_FALSE(indicator->activityIndicator());
}

TEST(ProgressIndicator, ShowThenHideFromABackgroundThreadEndsWithNoBox) {
    auto view = screenView();
    auto indicator = ProgressIndicator::create();
    std::thread worker([&] {
        indicator->showActivityIndicatory(view);
        indicator->hideActivityIndicator();
    });
    // Joining first makes sure that both calls have queued their work, show before hide, and that
    // the captured locals outlive the thread. Draining earlier could run the show alone.
    worker.join();
    dispatch::drainMain();
    EXPECT_TRUE(view->subviews().empty());
    // Hiding stops and detaches but does not discard, so the spinner and box remain available from
    // the indicator.
    ASSERT_TRUE(indicator->activityIndicator());
    EXPECT_FALSE(indicator->activityIndicator()->isAnimating());
    EXPECT_FALSE(indicator->loadingView()->superview());
}

TEST(ProgressIndicator, WorkQueuedForAReleasedIndicatorDoesNothing) {
    auto view = screenView();
    auto indicator = ProgressIndicator::create();
    indicator->showActivityIndicatory(view);
    // Released while its show is still queued. The drain then finds no indicator to act for, and
    // the view stays empty.
    indicator.reset();
    dispatch::drainMain();
    EXPECT_TRUE(view->subviews().empty());

    auto shown = ProgressIndicator::create();
    shown->showActivityIndicatory(view);
    dispatch::drainMain();
    // This time the show has already run, so only the hide is pending when the indicator goes. The
    // box therefore stays in the view, which holds it as a subview.
    shown->hideActivityIndicator();
    shown.reset();
    dispatch::drainMain();
    EXPECT_EQ(view->subviews().size(), 1u) << "the hide was dropped with its indicator";
}
