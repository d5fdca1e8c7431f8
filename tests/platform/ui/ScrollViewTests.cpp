/*
 * These tests check a scroll view's geometry: content size derived from constraints, offsets and
 * their limits, insets taken from the safe area, zooming, and touch-driven dragging and pinching.
 * Layout tests build a window, activate constraints and call layoutIfNeeded() before reading
 * frames, since sizes are worked out in that pass. Others set the content size directly and need
 * no window. Delegate calls and key-value observations are collected in vectors or counters, so
 * the tests can check both the values and how many notifications were sent. Animation is driven by
 * a manual clock instead of real time.
 */
#include "dispatch/Clock.h"
#include "support/ViewTestSupport.h"
#include "ui/GeometryValues.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/LayoutGuide.h"
#include "ui/ScrollView.h"
#include "ui/TouchDelivery.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ui;
using uitest::contentView;
using uitest::TestWindow;

namespace {

class ScrollViewRecorder : public ScrollViewDelegate {
public:
    std::vector<std::string> calls;
    // The view offered for zooming. While it is null, the delegate offers nothing to zoom.
    std::shared_ptr<View> zooming;

    void scrollViewDidScroll(ScrollView& s) override {
        // Keeps the vertical offset alone and cuts off its fraction, so horizontal scrolling does
        // not show in the log.
        calls.push_back("scroll " + std::to_string(int(s.contentOffset().y)));
    }
    // std::to_string writes six decimals, so a scale of 0.4 is logged as "zoom 0.400000".
    void scrollViewDidZoom(ScrollView& s) override { calls.push_back("zoom " + std::to_string(s.zoomScale())); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "end dragging, decelerating" : "end dragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("end decelerating"); }
    std::shared_ptr<View> viewForZooming(ScrollView&) override { return zooming; }
};

// Records the content sizes the engine hands it.
class SizeRecordingScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    std::vector<Size> sizes;
    void setContentSize(Size size) override {
        // Recorded before the base class can compare it with the current size, so a repeated
        // hand-over of the same size would show up too.
        sizes.push_back(size);
        ScrollView::setContentSize(size);
    }
};

} // namespace

TEST(ScrollView, ContentSizeComesFromConstraintsToItsEdges) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 480));
    auto scroll = std::make_shared<SizeRecordingScrollView>(Rect(0, 0, 320, 480));
    window->addSubview(scroll);
    auto content = contentView();
    scroll->addSubview(content);
    auto height = content->heightAnchor().constraintEqualToConstant(1000);
    auto views = std::map<std::string, std::shared_ptr<View>>{{"content", content}};
    LayoutConstraint::activate(
        LayoutConstraint::constraintsWithVisualFormat("H:|[content]|", LayoutFormatOptions::none, {}, views));
    LayoutConstraint::activate(
        LayoutConstraint::constraintsWithVisualFormat("V:|[content]|", LayoutFormatOptions::none, {}, views));
    // Edge constraints alone would leave the content's size open. The width comes from the scroll
    // view's own 320 points and the height from the constant, which gives a content size of 320 by
    // 1000.
    LayoutConstraint::activate({content->widthAnchor().constraintEqualTo(scroll->widthAnchor()), height});
    window->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (Size{320, 1000}));
    // One entry means that the layout pass handed over the final size once, with no intermediate
    // value.
    EXPECT_EQ(scroll->sizes, std::vector<Size>{Size(320, 1000)});
    EXPECT_EQ(content->frame(), Rect(0, 0, 320, 1000));

    // Scrolling moves the bounds, not the content's frame.
    scroll->setContentOffset({0, 200});
    window->layoutIfNeeded();
    EXPECT_EQ(content->frame(), Rect(0, 0, 320, 1000));
    // With an offset of 200, the point 200 down the content sits at the window's top edge,
    // although the content's frame has not moved.
    EXPECT_EQ(content->convertTo(Point{0, 200}, window), (Point{0, 0}));

    int announced = 0;
    auto observation = scroll->observe("contentSize", fnd::ObservingOptions::none,
                                       [&](fnd::Object&, const fnd::KeyValueChange&) { ++announced; });
    // Changing the constant of the active constraint is enough; the next layout pass carries it
    // into the content size and announces it once.
    height->setConstant(1200);
    window->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (Size{320, 1200}));
    EXPECT_EQ(announced, 1);
}

TEST(ScrollView, ContentAndFrameGuides) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 480));
    auto scroll = ScrollView::create(Rect(0, 40, 320, 400));
    window->addSubview(scroll);
    auto content = contentView({600, 900});
    auto badge = contentView({20, 20});
    scroll->addSubview(content);
    scroll->addSubview(badge);
    // The content guide stands for the scrollable area and the frame guide for the visible one.
    // Constraints to the first set the content size; those to the second place a view against the
    // scroll view's frame.
    auto guide = scroll->contentLayoutGuide();
    auto frame = scroll->frameLayoutGuide();
    LayoutConstraint::activate({
        content->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 10),
        content->topAnchor().constraintEqualTo(guide->topAnchor(), 10),
        guide->trailingAnchor().constraintEqualTo(content->trailingAnchor(), 10),
        guide->bottomAnchor().constraintEqualTo(content->bottomAnchor(), 10),
        badge->trailingAnchor().constraintEqualTo(frame->trailingAnchor(), -8),
        badge->topAnchor().constraintEqualTo(frame->topAnchor(), 8),
    });
    window->layoutIfNeeded();
    // The margins of 10 on both sides count: 10 + 600 + 10 = 620 wide and 10 + 900 + 10 = 920
    // high.
    EXPECT_EQ(scroll->contentSize(), (Size{620, 920}));
    EXPECT_EQ(content->frame(), Rect(10, 10, 600, 900));
    // The right edge is at 320 - 8 = 312, less the badge's width of 20 gives 292. The scroll
    // view's own y of 40 plays no part, as frames are in the superview's coordinates.
    EXPECT_EQ(badge->frame(), Rect(292, 8, 20, 20));
    EXPECT_EQ(guide->layoutFrame(), Rect(0, 0, 620, 920));
}

TEST(ScrollView, TellsItsDelegateAndKeyValueObserversOfEveryOffsetChange) {
    dispatch::ManualClock clock;
    // Puts the manual clock in place for this scope, so the animation moves on when the test
    // advances it and not with real time.
    dispatch::ClockOverride use(clock);
    auto scroll = ScrollView::create(Rect(0, 0, 100, 100));
    scroll->setContentSize({100, 500});
    auto delegate = std::make_shared<ScrollViewRecorder>();
    scroll->setDelegate(delegate);
    std::vector<std::string> seen;
    auto observation =
        scroll->observe("contentOffset", fnd::ObservingOptions::oldValue | fnd::ObservingOptions::newValue,
                        [&](fnd::Object&, const fnd::KeyValueChange& change) {
                            seen.push_back(fnd::describe(change.oldValue) + " -> " + fnd::describe(change.newValue));
                        });

    scroll->setContentOffset({0, 50});
    scroll->setBounds(Rect(0, 120, 100, 100)); // the bounds origin is the offset
    scroll->setContentOffset({0, 120});        // no change, no call
    // Setting by key goes through the same change path: both the delegate and the observer see the
    // step from 120 to 130.
    scroll->setValueForKey(fnd::Boxed<Point>::make({0, 130}), "contentOffset");
    scroll->setContentOffset({0, 200}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 200})) << "the end state applies at once";
    EXPECT_EQ(scroll->layer()->animationKeys(), std::vector<std::string>{"bounds"});
    // The layer's own bounds already hold the end value. The presentation layer shows the value in
    // motion, so 150 ms in it lies strictly between 130 and 200.
    clock.advance(std::chrono::milliseconds(150));
    auto halfway = scroll->layer()->presentation()->bounds().origin.y;
    EXPECT_GT(halfway, 130);
    EXPECT_LT(halfway, 200);
    // At 350 ms in total the animation is over and its key has been removed.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(scroll->layer()->animationKeys().empty());

    // The animated change counts as one call with the end value, not one per step, and the
    // repeated offset of 120 adds nothing.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll 50", "scroll 120", "scroll 130", "scroll 200"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"{0, 0} -> {0, 50}", "{0, 50} -> {0, 120}", "{0, 120} -> {0, 130}",
                                              "{0, 130} -> {0, 200}"}));
    auto offset = std::dynamic_pointer_cast<fnd::Boxed<Point>>(scroll->valueForKey("contentOffset"));
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->value(), (Point{0, 200}));
    // After this the offset still changes, but the observer's list stays at four entries.
    observation.invalidate();
    scroll->setContentOffset({0, 0});
    EXPECT_EQ(seen.size(), 4u);

    scroll->setDragging(true);
    // Passing true hands over from dragging to decelerating, a state that lasts until
    // endDecelerating() is called.
    scroll->endDragging(true);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    scroll->endDecelerating();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->calls.back(), "end decelerating");
    EXPECT_EQ(delegate->calls[delegate->calls.size() - 2], "end dragging, decelerating");
}

TEST(ScrollView, AdjustsTheContentInsetBySafeAreaAsItsBehaviourSays) {
    using B = ContentInsetAdjustmentBehavior;
    struct Case {
        B behaviour;
        Size content;
        EdgeInsets adjusted;
    };
    // The window's safe area is 47, 10, 34, 10 (top, left, bottom, right) and the own inset is 5
    // at the top. With "always" the two add up, so the top is 5 + 47 = 52. With "scrollableAxes"
    // an axis counts if the content overflows it: 2000 exceeds 812, so top and bottom are
    // adjusted, while 800 exceeds 375, so the sides are. Small content under "automatic" overflows
    // neither axis and keeps the own inset.
    const Case cases[] = {
        {B::never, {375, 2000}, {5, 0, 0, 0}},
        {B::always, {10, 10}, {52, 10, 34, 10}},
        {B::scrollableAxes, {375, 2000}, {52, 0, 34, 0}},
        {B::scrollableAxes, {800, 100}, {5, 10, 0, 10}},
        {B::automatic, {10, 10}, {5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto window = std::make_shared<TestWindow>(Rect(0, 0, 375, 812));
        window->setAdditionalSafeAreaInsets({47, 10, 34, 10});
        auto scroll = ScrollView::create(Rect(0, 0, 375, 812));
        window->addSubview(scroll);
        scroll->setContentInset({5, 0, 0, 0});
        scroll->setContentInsetAdjustmentBehavior(c.behaviour);
        scroll->setContentSize(c.content);
        window->layoutIfNeeded();
        EXPECT_EQ(scroll->adjustedContentInset(), c.adjusted) << int(c.behaviour);
    }
}

TEST(ScrollView, ScrollsRectanglesIntoViewAsLittleAsPossible) {
    auto scroll = ScrollView::create(Rect(0, 0, 100, 100));
    scroll->setContentSize({100, 1000});
    // The rectangle ends at 180, so the smallest move that shows it all is 180 - 100 = 80.
    scroll->scrollRectToVisible(Rect(0, 150, 100, 30), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 80}));
    scroll->scrollRectToVisible(Rect(0, 100, 100, 30), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 80})) << "already visible";
    // This one lies above the visible part, so its top edge goes to the top of the view.
    scroll->scrollRectToVisible(Rect(0, 20, 10, 10), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 20}));
    // The rectangle reaches 1040, but the content ends at 1000, so the offset stops at 1000 - 100
    // = 900.
    scroll->scrollRectToVisible(Rect(0, 990, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 900})) << "not past the end of the content";
}

TEST(ScrollView, ZoomsItsDelegatesViewWithinTheLimits) {
    auto scroll = ScrollView::create(Rect(0, 0, 400, 400));
    auto delegate = std::make_shared<ScrollViewRecorder>();
    delegate->zooming = View::create(Rect(0, 0, 1000, 500));
    scroll->addSubview(delegate->zooming);
    scroll->setDelegate(delegate);
    scroll->setMinimumZoomScale(0.4);
    scroll->setMaximumZoomScale(1.2);
    // Below the minimum, so 0.4 applies: the 1000 by 500 view becomes 400 by 200, and the content
    // size follows it.
    scroll->setZoomScale(0.1);
    EXPECT_EQ(scroll->zoomScale(), 0.4);
    EXPECT_EQ(scroll->contentSize(), (Size{400, 200}));
    EXPECT_EQ(delegate->zooming->frame(), Rect(0, 0, 400, 200));

    // The rectangle is in the zoomed view's unscaled coordinates. Filling 400 points with 100
    // would need a scale of 4, which is cut to 1.2. The centre (550, 300) then lies at (660, 360),
    // and taking off half the view, 200 each way, gives the offset (460, 160).
    scroll->zoomToRect(Rect(500, 250, 100, 100), false);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.2);
    // Measured from the unscaled 1000 by 500, not from the 400 by 200 left by the earlier zoom.
    EXPECT_EQ(scroll->contentSize(), (Size{1200, 600}));
    EXPECT_EQ(scroll->contentOffset(), (Point{460, 160})) << "the rectangle's centre in the middle, within bounds";
    EXPECT_EQ(delegate->calls.front(), "zoom 0.400000");
}

TEST(ScrollView, ScrollingLeavesTheContentsSafeAreaAlone) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 200, 300));
    auto scroll = ScrollView::create({0, 0, 200, 300});
    window->addSubview(scroll);
    auto content = contentView();
    scroll->addSubview(content);
    auto label = contentView({50, 20});
    content->addSubview(label);
    LayoutConstraint::activate({content->topAnchor().constraintEqualTo(scroll->topAnchor()),
                                content->leftAnchor().constraintEqualTo(scroll->leftAnchor()),
                                content->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
                                content->heightAnchor().constraintEqualToConstant(900),
                                content->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
                                label->topAnchor().constraintEqualTo(content->safeAreaLayoutGuide()->topAnchor()),
                                label->leftAnchor().constraintEqualTo(content->leftAnchor())});
    window->layoutIfNeeded();
    EXPECT_EQ(label->frame().minY(), 0);
    // Moves the content's top 400 points above the visible part. If that distance were taken as a
    // safe area inset, the label pinned to the guide would slide down its content.
    scroll->setContentOffset({0, 400});
    window->layoutIfNeeded();
    EXPECT_EQ(content->safeAreaInsets().top, 0);
    EXPECT_EQ(label->frame().minY(), 0) << "the label scrolls with its content";
}

namespace {

// Turns every pinch off as it begins, as a screen that must never zoom does.
class ZoomRefuser : public ScrollViewRecorder {
public:
    // Called as the pinch begins, before the scale has changed. The view may be null, which is
    // logged separately.
    void scrollViewWillBeginZooming(ScrollView& s, const std::shared_ptr<View>& view) override {
        calls.push_back(view ? "will zoom" : "will zoom nothing");
        if (refuse) {
            // Disabling the recognizer from inside its own callback cancels the pinch under way,
            // and it stays disabled until someone enables it again.
            s.pinchGestureRecognizer()->setEnabled(false);
        }
    }
    bool refuse = false;
};

} // namespace

TEST(ScrollView, DragsScrollTheContentAndPinchesZoomUnlessRefused) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 200, 300));
    auto scroll = ScrollView::create({0, 0, 200, 300});
    window->addSubview(scroll);
    auto delegate = std::make_shared<ZoomRefuser>();
    delegate->zooming = View::create(Rect(0, 0, 200, 1000));
    scroll->addSubview(delegate->zooming);
    scroll->setContentSize({200, 1000});
    scroll->setDelegate(delegate);
    EXPECT_TRUE(scroll->gestureRecognizers().empty()) << "made on first use";
    auto pan = scroll->panGestureRecognizer();
    // Later calls return the same recognizer, so callers can keep it or configure it.
    EXPECT_EQ(scroll->panGestureRecognizer(), pan);
    EXPECT_EQ(pan->view(), scroll);

    TouchDelivery touches(window);
    auto finger = touches.touchDown({100, 250});
    touches.touchMove(finger, {100, 200});
    EXPECT_TRUE(scroll->isDragging());
    // The offset counts from where the finger went down: 250 - 50 = 200, including the 50 points
    // of the move that began the drag.
    touches.touchMove(finger, {100, 50});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 200})) << "the content follows the finger";
    // The finger moves up, so the translation is negative while the offset grows.
    EXPECT_LT(pan->translation(nullptr).y, 0);
    // 150 points below the starting place would mean an offset of -150, which is held at 0.
    touches.touchMove(finger, {100, 400});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "never before the start of the content";
    touches.touchUp(finger);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(delegate->calls.back(), "end dragging");

    scroll->setScrollEnabled(false);
    finger = touches.touchDown({100, 250});
    touches.touchMove(finger, {100, 50});
    touches.touchUp(finger);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "scrolling off";

    scroll->setMaximumZoomScale(3);
    auto pinch = scroll->pinchGestureRecognizer();
    // Puts two fingers down 20 points apart, at 90 and 110, and moves them to 60 and 140, which is
    // 80 apart and so a factor of four. Both moves go in one call, so the recognizer does not see
    // one finger moved without the other.
    auto spread = [&] {
        auto fingers = touches.touchDown(std::vector<Point>{{90, 150}, {110, 150}});
        std::vector<std::pair<TouchPtr, Point>> moves;
        double x = 60;
        for (const auto& touch : fingers) {
            moves.emplace_back(touch, Point{x, 150});
            x += 80;
        }
        touches.touchMove(moves);
        touches.touchUp(fingers);
    };
    spread();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3) << "four times apart, within the limit";
    // Searched for in the whole list, because calls for the zoom itself may follow it.
    EXPECT_NE(std::find(delegate->calls.begin(), delegate->calls.end(), "will zoom"), delegate->calls.end());

    // Back to 1, so that a refused pinch can be told from one that merely stopped at the limit of
    // 3.
    scroll->setZoomScale(1);
    delegate->refuse = true;
    spread();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1) << "the delegate switched the pinch off";
    EXPECT_FALSE(pinch->isEnabled());
}

// Content reaching below the visible part keeps clear of the bottom band at its own end, not of the visible bottom:
// measured from there, it would be inset by as much as it overflows, grow by that, and never settle.
TEST(ScrollView, ContentTallerThanTheScrollViewSettlesKeepingClearOfItsOwnEnd) {
    for (auto behavior : {ContentInsetAdjustmentBehavior::never, ContentInsetAdjustmentBehavior::always}) {
        SCOPED_TRACE(int(behavior));
        // With "never" the scroll view does not inset for the bottom band, so the content has to
        // keep clear of its 30 points itself. With "always" the adjusted inset already covers the
        // band, and nothing is left for the content.
        const double band = behavior == ContentInsetAdjustmentBehavior::never ? 30 : 0;
        auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 400));
        window->setAdditionalSafeAreaInsets({0, 0, 30, 0});
        auto scroll = ScrollView::create({0, 0, 320, 400});
        scroll->setContentInsetAdjustmentBehavior(behavior);
        window->addSubview(scroll);
        auto content = contentView();
        scroll->addSubview(content);
        // At 600 points the box is taller than the 400-point scroll view, so the content overflows
        // the visible part.
        auto box = contentView({100, 600});
        content->addSubview(box);
        const auto& page = scroll->contentLayoutGuide();
        LayoutConstraint::activate(
            {content->topAnchor().constraintEqualTo(page->topAnchor()),
             content->leadingAnchor().constraintEqualTo(page->leadingAnchor()),
             content->trailingAnchor().constraintEqualTo(page->trailingAnchor()),
             content->bottomAnchor().constraintEqualTo(page->bottomAnchor()),
             content->widthAnchor().constraintEqualTo(scroll->frameLayoutGuide()->widthAnchor()),
             box->topAnchor().constraintEqualTo(content->layoutMarginsGuide()->topAnchor()),
             box->leadingAnchor().constraintEqualTo(content->layoutMarginsGuide()->leadingAnchor()),
             box->bottomAnchor().constraintEqualTo(content->layoutMarginsGuide()->bottomAnchor())});
        // The counter is not tied to this window, so it is compared with its earlier value and not
        // with zero.
        const auto unsettled = unsettledLayoutPasses();
        window->layoutIfNeeded();
        EXPECT_EQ(unsettledLayoutPasses(), unsettled);
        EXPECT_EQ(content->safeAreaInsets().bottom, band);
        // A margin of 8 above and below the box, plus the band: 646 with "never" and 616 with
        // "always".
        EXPECT_EQ(scroll->contentSize().height, 8 + 600 + 8 + band);
        scroll->setContentOffset({0, 200});
        window->layoutIfNeeded();
        EXPECT_EQ(unsettledLayoutPasses(), unsettled);
        EXPECT_EQ(scroll->contentSize().height, 8 + 600 + 8 + band) << "scrolling changes nothing";
    }
}

// Row heights of a third of a point, summed in another order, differ in their last bits: no change of size, so a
// table whose rows are measured again does not ask for one more layout at every pass.
TEST(ScrollView, AContentSizeOffOnlyInItsLastBitsIsNoChange) {
    auto scroll = ScrollView::create(Rect(0, 0, 100, 100));
    int changes = 0;
    auto observation = scroll->observe("contentSize", fnd::ObservingOptions::newValue,
                                       [&](fnd::Object&, const fnd::KeyValueChange&) { ++changes; });
    const double third = 1.0 / 3;
    scroll->setContentSize({600, 553 + third});
    // nextafter gives the very next double above the value, the smallest difference two sizes can
    // have.
    scroll->setContentSize({600, std::nextafter(553 + third, 1000.0)});
    // The one change counted is the first assignment, from the initial empty size.
    EXPECT_EQ(changes, 1);
    // A sixth of a point more is a real change, so the tolerance must stay well below that.
    scroll->setContentSize({600, 553.5});
    EXPECT_EQ(changes, 2);
}

TEST(ScrollView, ContentKeepsClearOnlyOfTheSafeAreaEdgesTheAdjustedInsetLeavesOpen) {
    struct Case {
        ContentInsetAdjustmentBehavior behavior;
        // Makes the vertical axis count as scrolling even though the 100-point row does not
        // overflow the 300-point view.
        bool bounceVertical;
        EdgeInsets expected;
    };
    const EdgeInsets safe{40, 10, 30, 20};
    // What the adjusted inset covers is taken away from what the content must avoid. "never"
    // covers nothing, so all four edges remain; "always" covers them all. "automatic" covers top
    // and bottom once the view bounces vertically, and without that nothing scrolls, so it leaves
    // every edge to the content.
    const Case cases[] = {
        {ContentInsetAdjustmentBehavior::never, false, safe},
        {ContentInsetAdjustmentBehavior::always, false, {}},
        // Only the scrolling axis is inset; the content still keeps clear of the sides.
        {ContentInsetAdjustmentBehavior::automatic, true, {0, 10, 0, 20}},
        {ContentInsetAdjustmentBehavior::automatic, false, safe},
    };
    for (const auto& c : cases) {
        // Joins both inputs into one number, so a failure tells the two "automatic" cases apart by
        // their last digit.
        SCOPED_TRACE(int(c.behavior) * 10 + int(c.bounceVertical));
        auto window = std::make_shared<TestWindow>(Rect(0, 0, 200, 300));
        window->setAdditionalSafeAreaInsets(safe);
        auto scroll = ScrollView::create({0, 0, 200, 300});
        scroll->setContentInsetAdjustmentBehavior(c.behavior);
        scroll->setAlwaysBounceVertical(c.bounceVertical);
        window->addSubview(scroll);
        // A row at the top of the content, as wide as the scroll view, its label within its margins.
        auto row = contentView();
        scroll->addSubview(row);
        auto label = contentView({50, 20});
        row->addSubview(label);
        LayoutConstraint::activate({row->topAnchor().constraintEqualTo(scroll->topAnchor()),
                                    row->leftAnchor().constraintEqualTo(scroll->leftAnchor()),
                                    row->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
                                    row->heightAnchor().constraintEqualToConstant(100),
                                    row->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
                                    label->topAnchor().constraintEqualTo(row->layoutMarginsGuide()->topAnchor()),
                                    label->leftAnchor().constraintEqualTo(row->layoutMarginsGuide()->leftAnchor())});
        window->layoutIfNeeded();
        // The scroll view's own safe area is the same in all cases; the behaviour changes just the
        // part it passes on to its content.
        EXPECT_EQ(scroll->safeAreaInsets(), safe);
        EXPECT_EQ(scroll->contentSafeAreaInsets(), c.expected);
        EXPECT_EQ(row->safeAreaInsets().top, c.expected.top);
        EXPECT_EQ(row->safeAreaInsets().left, c.expected.left);
        // The margins guide adds the safe area to the plain margin, so with "never" the label
        // starts 40 points below the row's top margin and with "always" right at it.
        EXPECT_EQ(label->frame().minY(), row->layoutMargins().top + c.expected.top);
    }
}
