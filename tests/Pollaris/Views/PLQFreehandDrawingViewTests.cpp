/*
 * Drives a freehand drawing view with scripted touches and checks the paths, delegate reports and
 * images that come out. FreehandScene supplies a hand-advanced clock, a window, a touch source and
 * a counting delegate; FreehandDrawing puts a plain drawing view into it, and FreehandOverlay lays
 * one over a PDF page. Time matters as much as position, because line width follows finger speed,
 * so a test advances the clock before a move whose speed counts. Finished strokes are read back
 * through freehandDrawingPath, the one under the finger through currentPath.
 */
#include "Pollaris/Common/Views/PLQFreehandDrawingView.h"

#include "dispatch/Clock.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/GestureRecognizers.h"
#include "ui/PdfContext.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQFreehandDrawingView;
using pollaris::PLQStrokeTracker;
using ui::Point;

// Keeps a count and no image; the tests read it as one report per committed path.
struct FreehandRecordingDelegate : pollaris::PLQFreehandDrawingViewDelegate {
    int edits = 0;
    void freehandDrawingViewDidEditImage(PLQFreehandDrawingView&) override { ++edits; }
};

// Widths come out in drawing order. A change of width opens a further path, so one list describes
// the whole course of a stroke.
std::vector<double> freehandWidths(const std::vector<std::shared_ptr<ui::BezierPath>>& paths) {
    std::vector<double> widths;
    for (const auto& path : paths) {
        widths.push_back(path->lineWidth);
    }
    return widths;
}

// Member order matters: the clock must exist before the override that installs it, and the window
// before the touch source built on it. Destruction runs the other way round, so the override goes
// before its clock.
struct FreehandScene {
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<FreehandRecordingDelegate> recorder = std::make_shared<FreehandRecordingDelegate>();
    ui::TouchDelivery touches{window};

    // The reset is called on the class, not on one tracker, so it concerns state that outlives a
    // test. Doing it on both sides keeps a test from inheriting or leaving a result.
    FreehandScene() { PLQStrokeTracker::resetForceTouchAvailabilityForTesting(); }
    ~FreehandScene() { PLQStrokeTracker::resetForceTouchAvailabilityForTesting(); }

    void place(const std::shared_ptr<ui::View>& view, const ui::Rect& frame) {
        view->setFrame(frame);
        window->addSubview(view);
        // Layout is forced at once, so that frames are settled before touches or coordinate
        // conversions depend on them.
        window->layoutIfNeeded();
    }

    // Steps of 10 points to the right, `seconds` apart.
    ui::TouchPtr stroke(Point from, int moves, dispatch::Seconds seconds) {
        auto touch = touches.touchDown(from);
        for (int i = 1; i <= moves; ++i) {
            // Time moves before the finger does, so the move is seen at the later time: 10 points
            // after 1 s is 10 points a second, after 1 ms it is 10000.
            clock.advance(seconds);
            touches.touchMove(touch, {from.x + 10 * i, from.y});
        }
        // Still down: the caller has to lift it, and the tests read the finished paths after that.
        return touch;
    }
};

// The scene is a base and not a member, so its clock and force-touch reset are in place before the
// drawing view is created.
struct FreehandDrawing : ::testing::Test, FreehandScene {
    std::shared_ptr<PLQFreehandDrawingView> drawing = PLQFreehandDrawingView::create();

    FreehandDrawing() {
        place(drawing, ui::Rect(0, 0, 320, 400));
        drawing->setDelegate(recorder);
    }
};

TEST_F(FreehandDrawing, ATapLeavesOneDotAndSmallMovesAddNothing) {
    EXPECT_EQ(drawing->lineColor(), ui::Color::black());
    EXPECT_EQ(drawing->drawingBackgroundColor(), ui::Color::white());
    EXPECT_FALSE(drawing->freehandDrawingExists());
    touches.tap({50, 50});
    ASSERT_EQ(drawing->freehandDrawingPath().size(), 1u);
    auto dot = drawing->freehandDrawingPath().front();
    EXPECT_EQ(dot->lineWidth, 1.0);
    EXPECT_EQ(dot->lineCapStyle, ui::LineCap::round);
    EXPECT_EQ(dot->lineJoinStyle, ui::LineJoin::round);
    // The bounds leave out the line width, as 0.2 against a width of 1 shows; the round cap is
    // what gives so short a path its dot shape.
    EXPECT_NEAR(dot->bounds().size.width, 0.2, 1e-6);
    EXPECT_EQ(recorder->edits, 1);

    auto touch = touches.touchDown({100, 100});
    auto elements = drawing->currentPath()->elements().size();
    // The offsets from the touch-down point reach at most (4, 2), about 4.47 points, which stays
    // below the 5-point threshold. A full second per step shows that waiting does not make up for
    // missing distance.
    for (int i = 0; i < 10; ++i) {
        clock.advance(1s);
        touches.touchMove(touch, {100 + (i % 2 ? 4.0 : 2.0), 100.0 + (i % 3)});
    }
    EXPECT_EQ(drawing->currentPath()->elements().size(), elements);
    touches.touchUp(touch);
    EXPECT_EQ(drawing->freehandDrawingPath().size(), 2u);

    // Clearing forgets them without a word to the delegate.
    drawing->clear();
    EXPECT_FALSE(drawing->freehandDrawingExists());
    EXPECT_EQ(recorder->edits, 2);
}

TEST_F(FreehandDrawing, AWidthChangeOfAQuarterStartsANewPath) {
    // 10 points a second: the width heads for 1 + 3 (9 - ln 10) / 9, one quarter per move.
    auto touch = stroke({20, 100}, 6, 1s);
    touches.touchUp(touch);
    // Seven paths: one from the touch-down and one for each of the six moves. The target is about
    // 3.23, so steps of 0.25 have only reached 2.5 and are not yet cut short by it.
    EXPECT_EQ(freehandWidths(drawing->freehandDrawingPath()),
              (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5}));

    // Fast (10 points in 1 ms): thin, so the widths come down again from 1 (the floor).
    auto fast = stroke({20, 200}, 4, 1ms);
    touches.touchUp(fast);
    auto widths = freehandWidths(drawing->freehandDrawingPath());
    EXPECT_EQ(widths.back(), 1.0);
}

TEST(FreehandDrawingSpeed, AFingerAtOnePointASecondDrawsFullAndAt8100DrawsNone) {
    struct Case {
        double distance;
        double seconds;
        double width;
    };
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 100, 100));
    // Speeds are 1, 8100 and 16200 points a second. ln 1 = 0 gives the full 1 + 3 = 4; ln 8100 is
    // just under 9, so almost nothing is added; ln 16200 is about 9.69 and would give less than 1
    // without the floor.
    for (auto [distance, seconds, width] : {Case{10, 10, 4.0}, Case{81, 0.01, 1.0}, Case{8100, 0.5, 1.0}}) {
        PLQStrokeTracker tracker;
        tracker.maxPressure = PLQStrokeTracker::fingerMaxPressure;
        ui::Touch touch(window, {distance, 0}, 100 + seconds);
        tracker.previousTouchTime = 100;
        auto proposed = tracker.proposedWidth(touch, {distance, 0}, 100 + seconds, false, 1.0, 3.0);
        ASSERT_TRUE(proposed);
        EXPECT_NEAR(*proposed, width, 1e-3) << distance << " points in " << seconds << " s";
        // The tracker takes over the time of the accepted move, so the next speed is measured from
        // there.
        EXPECT_EQ(tracker.previousTouchTime, 100 + seconds);
    }
    PLQStrokeTracker still;
    // The vector {3, 3} is about 4.24 long and decides the outcome; the touch's own position {4,
    // 3} lies exactly 5 from the origin.
    ui::Touch near(window, {4, 3}, 1);
    EXPECT_FALSE(still.proposedWidth(near, {3, 3}, 1, false, 1.0, 3.0)) << "under 5 points";
}

TEST_F(FreehandDrawing, ASecondFingerIsIgnoredAndPansWait) {
    auto first = touches.touchDown({50, 50});
    auto path = drawing->currentPath();
    auto second = touches.touchDown({200, 300});
    EXPECT_EQ(drawing->currentPath(), path);
    touches.touchMove(second, {260, 320});
    // The second finger went to x = 260, so a right edge under 100 shows that its move did not
    // join the first finger's path.
    EXPECT_LT(drawing->currentPath()->bounds().maxX(), 100);
    touches.touchUp(second);
    EXPECT_EQ(recorder->edits, 0);
    touches.touchUp(first);
    EXPECT_EQ(recorder->edits, 1);

    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    auto& recognizer = *drawing->freehandDrawingGestureRecognizer();
    // Pans and swipes have to wait until drawing has failed; otherwise a drag could be taken for
    // one of them instead of a stroke.
    EXPECT_TRUE(recognizer.shouldBeRequiredToFail(*pan));
    EXPECT_TRUE(recognizer.shouldBeRequiredToFail(*swipe));
    EXPECT_FALSE(recognizer.shouldBeRequiredToFail(*tap));
    clock.advance(3s);
    EXPECT_FALSE(recognizer.endEditingTimer()) << "nothing is timed after a lift";
}

TEST_F(FreehandDrawing, TheImageOfAViewWithoutWidthIs200By200) {
    auto image = drawing->freehandDrawingImage();
    EXPECT_EQ(image->size(), (ui::Size{320, 400}));
    auto narrow = PLQFreehandDrawingView::create();
    // The height of 50 is not kept either: without a width both sides are replaced.
    place(narrow, ui::Rect(0, 0, 0, 50));
    EXPECT_EQ(narrow->freehandDrawingImage()->size(), (ui::Size{200, 200}));
}

TEST_F(FreehandDrawing, StrokesOfVaryingWidthLookLikeTheReference) {
    drawing->setLineColor(ui::Color::rgba(0.1, 0.2, 0.6));
    touches.touchUp(stroke({20, 80}, 20, 1s));
    touches.touchUp(stroke({20, 200}, 20, 2ms));
    auto wave = touches.touchDown({20, 320});
    for (int i = 1; i <= 28; ++i) {
        // Thirteen slow moves let the line grow, then fifteen fast ones thin it out, so the
        // picture shows both directions of width change within one stroke.
        clock.advance(i < 14 ? std::chrono::milliseconds(500) : std::chrono::milliseconds(3));
        touches.touchMove(wave, {20.0 + 10 * i, 320 + 30 * std::sin(i / 3.0)});
    }
    touches.touchUp(wave);
    testsupport::expectMatchesReference(*drawing, testsupport::sourcePath("tests/Pollaris/Views/reference"),
                                        "freehand-strokes");
}

// ---- overlay on a PDF page

struct FreehandOverlay : ::testing::Test, FreehandScene {
    std::shared_ptr<pdf::View> pdfView = pdf::View::create(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<PLQFreehandDrawingView> overlay;
    ui::Rect pageInView;

    FreehandOverlay() {
        // The page is 300 points high and the view 568, which leaves room under the page for
        // touches that miss it.
        ui::PdfRenderer renderer(ui::Rect(0, 0, 320, 300));
        auto data = renderer.pdfData([](ui::PdfContext& pdf) { pdf.beginPage(); });
        auto document = pdf::Document::create(data.value_or(fnd::Data{}));
        pdfView->setDisplayMode(pdf::DisplayMode::singlePage);
        pdfView->setDocument(document);
        place(pdfView, ui::Rect(0, 0, 320, 568));
        overlay = PLQFreehandDrawingView::createWithPDFView(pdfView);
        // Overlay and PDF view share one frame, so a point means the same in both and pageInView
        // can be used for touches.
        place(overlay, ui::Rect(0, 0, 320, 568));
        overlay->setDelegate(recorder);
        auto page = pdfView->currentPage();
        pageInView = pdfView->convert(page->bounds(pdfView->displayBox()), *page, true);
    }

    Point inside(double dx, double dy) const { return {pageInView.origin.x + dx, pageInView.origin.y + dy}; }
    // 40 points under the page; the test first asserts that more than 60 are free, so the point is
    // still on the overlay.
    Point below(double dx) const { return {pageInView.origin.x + dx, pageInView.maxY() + 40}; }
};

TEST_F(FreehandOverlay, StrokesAreKeptInPageSpaceAndStayOnThePage) {
    ASSERT_TRUE(overlay->isOverlay());
    ASSERT_GT(568 - pageInView.maxY(), 60) << "room below the page";

    // Off the page: nothing at all.
    touches.tap(below(50));
    EXPECT_EQ(recorder->edits, 0);
    EXPECT_TRUE(overlay->freehandDrawingPath().empty());

    // On it: the same stroke twice, the page's copy in page coordinates.
    auto touch = touches.touchDown(inside(50, 50));
    clock.advance(1s);
    touches.touchMove(touch, inside(50, 70));
    touches.touchUp(touch);
    auto page = overlay->freehandDrawingPath();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(recorder->edits, static_cast<int>(page.size()));
    auto start = pdfView->convert(inside(50, 50), *pdfView->currentPage());
    // The move changes the width and so goes into a later path. The first path holds just the
    // start of the stroke, which is why its centre can be compared with the touch-down point.
    EXPECT_NEAR(page.front()->bounds().midX(), start.x, 0.5);
    EXPECT_NEAR(page.front()->bounds().midY(), start.y, 0.5);

    // Leaving the page ends the stroke there, also when it comes back.
    int edits = recorder->edits;
    auto leaving = touches.touchDown(inside(100, 250));
    clock.advance(1s);
    touches.touchMove(leaving, below(100));
    auto path = overlay->currentPath();
    auto elements = path->elements().size();
    clock.advance(1s);
    touches.touchMove(leaving, inside(100, 200));
    EXPECT_EQ(overlay->currentPath()->elements().size(), elements);
    touches.touchUp(leaving);
    // One path in all: neither the point below the page nor the return to it added another.
    EXPECT_EQ(recorder->edits, edits + 1);

    // A stroke that starts off the page commits nothing, not even the last one again.
    auto outside = touches.touchDown(below(60));
    touches.touchMove(outside, inside(60, 100));
    touches.touchUp(outside);
    EXPECT_EQ(recorder->edits, edits + 1);
}

} // namespace
