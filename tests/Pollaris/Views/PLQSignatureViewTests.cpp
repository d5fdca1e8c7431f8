/*
 * Sends scripted touches to the signature pad under a manual clock and checks the strokes, the
 * delegate calls, the redraw areas and the resulting image. A stroke lives in currentPath while it
 * is drawn; a change of width or a lift commits a segment to signaturePath, and each commit is one
 * edit for the delegate. Line width follows the speed of a finger or the force of a stylus, so the
 * clock must be moved between touch moves. Two seconds after the last lift the delegate is told
 * that editing ended. The fixture places a 300-point-wide pad at 10, 10 in its window and resets
 * the pad class's shared force-touch state around each test.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "ui/GestureRecognizers.h"
#include "ui/ScrollView.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQLocalizedString;
using pollaris::PLQSignatureViewDelegate;
using pollaris::PLQWidthForSignatureView;
using Pad = pollaris::PLQSignatureView;
using ui::Point;

struct SignatureRecordingDelegate : PLQSignatureViewDelegate {
    int edits = 0;
    int endings = 0;
    void signatureViewDidEditImage(Pad&) override { ++edits; }
    void signatureViewDidEndEditingWithTimeInterval() override { ++endings; }
};

struct SignaturePadTest : ::testing::Test {
    // The clock and its override come before the pad, so the pad is created under manual time and
    // destroyed before real time returns.
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<Pad> pad = Pad::createWithoutDefaultWidth();
    std::shared_ptr<SignatureRecordingDelegate> recorder = std::make_shared<SignatureRecordingDelegate>();
    ui::TouchDelivery touches{window};

    SignaturePadTest() {
        // This state belongs to the class and not to one pad. It is reset here and again in the
        // destructor, so that no test inherits what an earlier one found.
        Pad::resetForceTouchAvailabilityForTesting();
        window->addSubview(pad);
        pad->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The two side margins leave 320 - 20 = 300 points of width. No height is given, so the
        // pad's own height constraint has to supply it.
        ui::LayoutConstraint::activate({pad->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
                                        pad->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -10),
                                        pad->topAnchor().constraintEqualTo(window->topAnchor(), 10)});
        window->layoutIfNeeded();
        pad->setDelegate(recorder);
    }
    ~SignaturePadTest() override { Pad::resetForceTouchAvailabilityForTesting(); }

    // Points in the pad's coordinates (it sits at 10, 10 in the window).
    static Point at(double x, double y) { return {x + 10, y + 10}; }

    std::vector<double> committedWidths() const {
        std::vector<double> widths;
        for (const auto& path : pad->signaturePath()) {
            widths.push_back(path->lineWidth);
        }
        return widths;
    }

    // A stroke of `moves` steps of 10 points to the right, `seconds` apart.
    ui::TouchPtr stroke(int moves, dispatch::Seconds seconds, const ui::TouchOptions& options = {},
                        std::optional<double> force = std::nullopt) {
        // The touch is returned still down, so the caller decides whether the stroke is lifted or
        // cancelled. The longest stroke used, 16 moves, ends at x = 180, well inside the pad.
        auto touch = touches.touchDown(at(20, 100), options);
        for (int i = 1; i <= moves; ++i) {
            // Time has to pass before the move, as speed is the distance divided by this interval:
            // 10 points in 10 s is slow, in 0 s as fast as can be.
            clock.advance(seconds);
            touches.touchMove(touch, at(20 + 10 * i, 100), force);
        }
        return touch;
    }

    bool imageIsBlank() const {
        // Looks at the exported image and not at the screen, so it sees what was committed and not
        // a stroke that is merely shown.
        auto image = pad->signatureImage();
        const auto& bitmap = image->bitmap();
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                if (bitmap.pixel(x, y).alpha != 0) {
                    return false;
                }
            }
        }
        return true;
    }
};

using PLQSignatureView = SignaturePadTest;

TEST_F(PLQSignatureView, ATapCommitsOneDotAndSmallMovesAddNothing) {
    EXPECT_FALSE(pad->signatureExists());
    touches.tap(at(50, 50));
    EXPECT_TRUE(pad->signatureExists());
    EXPECT_EQ(recorder->edits, 1);
    ASSERT_EQ(pad->signaturePath().size(), 1u);
    auto dot = pad->signaturePath().front();
    EXPECT_EQ(dot->lineWidth, 1.0);
    EXPECT_EQ(dot->lineCapStyle, ui::LineCap::round);
    // The path of a dot is just 0.2 points wide; the round caps of a 1-point line make it visible.
    EXPECT_NEAR(dot->bounds().size.width, 0.2, 1e-6);

    auto touch = touches.touchDown(at(100, 100));
    auto elements = pad->currentPath()->elements().size();
    for (int i = 0; i < 20; ++i) {
        clock.advance(1s);
        // The offsets are 2 or 4 across and 0 to 2 down. The farthest, (4, 2), is about 4.47
        // points from the start, still under the 5 a move needs to be accepted. Distance counts
        // from the last accepted point, so twenty small moves do not add up.
        touches.touchMove(touch, at(100 + (i % 2 ? 4.0 : 2.0), 100 + (i % 3)));
    }
    EXPECT_EQ(pad->currentPath()->elements().size(), elements) << "less than 5 points from the last accepted point";
    EXPECT_EQ(recorder->edits, 1);
    touches.touchUp(touch);
    EXPECT_EQ(recorder->edits, 2) << "the lift commits the second dot";
}

TEST_F(PLQSignatureView, TwoFingersStartNoStrokeAndASecondFingerNeverDraws) {
    // Both fingers arrive in a single event here, unlike the second half of the test, where one is
    // already drawing when the other lands.
    auto both = touches.touchDown(std::vector<Point>{at(50, 50), at(150, 50)});
    EXPECT_FALSE(pad->currentPath());
    touches.touchMove({{both[0], at(90, 50)}, {both[1], at(190, 50)}});
    touches.touchUp(both);
    EXPECT_FALSE(pad->signatureExists());
    EXPECT_EQ(recorder->edits, 0);

    auto first = touches.touchDown(at(50, 50));
    auto path = pad->currentPath();
    auto second = touches.touchDown(at(200, 120));
    EXPECT_EQ(pad->currentPath(), path) << "the second finger starts nothing";
    touches.touchMove(second, at(250, 150));
    EXPECT_EQ(pad->currentPath()->bounds().size.width, path->bounds().size.width);
    touches.touchUp(second);
    EXPECT_EQ(recorder->edits, 0) << "lifting the second finger commits nothing";
    touches.touchUp(first);
    EXPECT_EQ(recorder->edits, 1);
}

TEST_F(PLQSignatureView, WidthsFollowSpeedOrForceInStepsOfAQuarter) {
    // Each case draws the same 16 moves and differs only in interval and force. The stylus cases
    // set the two against each other: 10 ms per move is fast, yet the hard stylus ends at 4.0, and
    // 10 s is slow, yet the light one ends at 1.0, so force decides when there is any reading from
    // a stylus. The medium finger moves at exp(4.2), about 67 points a second, and ends at 2.5,
    // midway between 1 and 4.
    struct Case {
        const char* name;
        ui::TouchOptions options;
        dispatch::Seconds interval;
        std::optional<double> force;
        double finalWidth;
    };
    const Case cases[] = {
        {"slow finger", {}, 10s, std::nullopt, 4.0},
        {"fast finger", {}, 0s, std::nullopt, 1.0},
        {"medium finger", {}, dispatch::Seconds(10 / std::exp(4.2)), std::nullopt, 2.5},
        {"hard stylus", {ui::TouchType::stylus, 2, 4}, 10ms, 2.0, 4.0},
        {"light stylus", {ui::TouchType::stylus, 0, 4}, 10s, 0.0, 1.0},
        {"middle stylus", {ui::TouchType::stylus, 1.1, 4}, 10s, 1.1, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pad is shared by all the cases. Clearing does not notify the delegate, but the edits
        // of the previous case must still be set back to zero.
        pad->clear();
        recorder->edits = 0;
        // Sixteen moves are enough to reach either limit: from 1.0 to 4.0 is twelve steps of 0.25.
        auto touch = stroke(16, c.interval, c.options, c.force);
        touches.touchUp(touch);
        auto widths = committedWidths();
        ASSERT_FALSE(widths.empty());
        EXPECT_EQ(widths.front(), 1.0) << "every stroke starts at the line width";
        EXPECT_DOUBLE_EQ(widths.back(), c.finalWidth);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], 1.0);
            EXPECT_LE(widths[i], 4.0);
            if (i > 0) {
                // Two neighbouring segments must differ by exactly one step: an unchanged width
                // commits nothing, and a sudden change of speed is spread over several segments.
                EXPECT_NEAR(std::abs(widths[i] - widths[i - 1]), 0.25, 1e-9);
            }
        }
        // A straight rise from 1.0 to 4.0 gives thirteen commits, twelve for the steps and one for
        // the lift.
        EXPECT_EQ(recorder->edits, int(widths.size())) << "one commit per width step and one at the lift";
    }
}

TEST_F(PLQSignatureView, ACancelledStrokeKeepsOnlyItsCommittedSegments) {
    // At full speed the width stays at its starting 1.0, so no step commits a segment and
    // cancelling leaves the signature empty.
    auto fast = stroke(5, 0s);
    touches.touchCancel({fast});
    EXPECT_FALSE(pad->signatureExists());
    EXPECT_TRUE(pad->currentPath()) << "still shown";
    // The cancelled stroke is still on the pad but not in the image, which is made from committed
    // segments alone.
    EXPECT_TRUE(imageIsBlank());
    EXPECT_EQ(recorder->edits, 0);

    // Each slow move widens the line by one step and so commits the segment before it. The fifth
    // piece is still being drawn when the cancel comes, and it is the one that must not be kept.
    auto slow = stroke(4, 10s);
    auto committed = pad->signaturePath();
    ASSERT_EQ(committed.size(), 4u) << "four width steps";
    auto drawing = pad->currentPath();
    touches.touchCancel({slow});
    EXPECT_EQ(pad->signaturePath(), committed);
    auto kept = pad->signaturePath();
    EXPECT_EQ(std::ranges::find(kept, drawing), kept.end());
    EXPECT_FALSE(imageIsBlank());

    touches.touchDown(at(5, 5));
    EXPECT_NE(pad->currentPath(), drawing) << "gone when the next stroke begins";
    EXPECT_EQ(pad->signaturePath(), committed);
}

TEST_F(PLQSignatureView, EndOfEditingComesTwoSecondsAfterTheLastLiftUnlessATouchComesFirst) {
    touches.tap(at(50, 50));
    clock.advance(1999ms);
    EXPECT_EQ(recorder->endings, 0);
    clock.advance(1ms);
    EXPECT_EQ(recorder->endings, 1);
    // The timer fires once per lift and does not repeat.
    clock.advance(10s);
    EXPECT_EQ(recorder->endings, 1);

    touches.tap(at(50, 50));
    clock.advance(1s);
    // Comes 1 s after the tap, before the 2 s are over. The touch then stays down for 6 s without
    // an end being reported, and the count starts afresh at the lift.
    auto touch = touches.touchDown(at(80, 80));
    clock.advance(3s);
    touches.touchMove(touch, at(120, 80));
    clock.advance(3s);
    EXPECT_EQ(recorder->endings, 1) << "a touch within 2 s stops the timer";
    touches.touchUp(touch);
    clock.advance(2s);
    EXPECT_EQ(recorder->endings, 2);

    touches.tap(at(50, 50));
    // Cancelling from outside has the same effect as a new touch, except that nothing starts the
    // timer again until the next lift.
    pad->cancelAutoScrollTimer();
    clock.advance(5s);
    EXPECT_EQ(recorder->endings, 2);
}

TEST_F(PLQSignatureView, EachAcceptedMoveRedrawsOnlyTheNewestCurvePiece) {
    auto touch = touches.touchDown(at(20, 100));
    clock.advance(1s);
    // This first move is needed because a curve piece takes three points: two earlier ones and the
    // new one.
    touches.touchMove(touch, at(30, 104));
    clock.advance(1s);
    auto before = pad->displayRequests().size();
    touches.touchMove(touch, at(45, 110));
    // Exactly one request per accepted move; a request for the whole pad besides would also show
    // here.
    ASSERT_EQ(pad->displayRequests().size(), before + 1);
    // Previous points (30, 104) and (20, 100); the piece runs from midpoint to midpoint around (30, 104).
    Point m1{25, 102}, m2{37.5, 107};
    // The midpoints are (25, 102) and (37.5, 107), so the box is 12.5 by 5 points, widened by
    // twice the line width on every side to leave room for the thickness of the stroke. At the
    // greatest width of 4 it is 28.5 points wide, far below the quarter of the pad, 75, checked
    // last.
    double w = pad->currentPath()->lineWidth;
    ui::Rect box(m1.x - 2 * w, m1.y - 2 * w, (m2.x - m1.x) + 4 * w, (m2.y - m1.y) + 4 * w);
    auto asked = pad->displayRequests().back();
    EXPECT_NEAR(asked.origin.x, box.origin.x, 1e-9);
    EXPECT_NEAR(asked.origin.y, box.origin.y, 1e-9);
    EXPECT_NEAR(asked.size.width, box.size.width, 1e-9);
    EXPECT_NEAR(asked.size.height, box.size.height, 1e-9);
    EXPECT_LT(asked.size.width, pad->bounds().size.width / 4);
}

TEST_F(PLQSignatureView, AnEnclosingScrollViewDoesNotScrollWhileAFingerDraws) {
    auto scroll = ui::ScrollView::create(ui::Rect(0, 0, 320, 568));
    scroll->setContentSize({320, 2000});
    // Leaving the window also drops the constraints that tied the pad to it, so new ones against
    // the scroll view are needed. The width is now a constant, so it does not depend on the size
    // of the scrolled content.
    pad->removeFromSuperview();
    window->addSubview(scroll);
    scroll->addSubview(pad);
    ui::LayoutConstraint::activate({pad->leadingAnchor().constraintEqualTo(scroll->leadingAnchor(), 10),
                                    pad->widthAnchor().constraintEqualToConstant(300),
                                    pad->topAnchor().constraintEqualTo(scroll->topAnchor(), 10)});
    window->layoutIfNeeded();
    auto touch = touches.touchDown(at(100, 150));
    // The finger goes up 100 points in a quarter of a second over content 2000 points tall, which
    // would normally scroll the view. The offset must stay at zero because the pad's recognizer
    // wins.
    for (int i = 1; i <= 5; ++i) {
        clock.advance(50ms);
        touches.touchMove(touch, at(100, 150 - 20 * i));
    }
    touches.touchUp(touch);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(pad->signatureExists());

    auto& recognizer = *pad->signatureGestureRecognizer();
    ui::PanGestureRecognizer pan;
    ui::SwipeGestureRecognizer swipe;
    ui::TapGestureRecognizer tap;
    // Pans and swipes have to wait until the pad's recognizer fails, which keeps an outer view
    // from taking over a stroke. Taps need not wait.
    EXPECT_TRUE(recognizer.shouldBeRequiredToFail(pan));
    EXPECT_TRUE(recognizer.shouldBeRequiredToFail(swipe));
    EXPECT_FALSE(recognizer.shouldBeRequiredToFail(tap));
}

TEST_F(PLQSignatureView, ClearAndRestoringStrokesTellNobody) {
    // The number of redraw requests is noted first, since clearing an empty pad should ask for
    // none.
    auto before = pad->displayRequests().size();
    pad->clear();
    EXPECT_EQ(pad->displayRequests().size(), before) << "nothing to clear";

    touches.touchUp(stroke(4, 10s));
    int edits = recorder->edits;
    auto saved = pad->signaturePath();
    pad->clear();
    EXPECT_FALSE(pad->signatureExists());
    EXPECT_TRUE(pad->currentPath()->isEmpty()) << "the drawn segment is replaced by an empty one";
    EXPECT_EQ(pad->currentPath()->lineWidth, 1.0);

    // No value means no strokes, the same as an empty signature.
    pad->setSignaturePath(std::nullopt);
    EXPECT_FALSE(pad->signatureExists());
    pad->setSignaturePath(saved);
    EXPECT_EQ(pad->signaturePath(), saved);
    // Compared with the count taken after the drawing, so neither clearing nor setting strokes
    // from code counted as an edit by the user.
    EXPECT_EQ(recorder->edits, edits);
}

TEST_F(PLQSignatureView, SizeConstraintsFollowTheWindow) {
    EXPECT_FALSE(pad->widthConstraint());
    EXPECT_EQ(pad->frame().size.height, 198) << "a 568-point window";
    std::size_t own = 0;
    for (const auto& c : pad->constraints()) {
        // Picks constraints on the pad that name no second item, which are fixed sizes. The
        // margins tie the pad to the window and so do not count.
        own += c->firstItem().get() == pad.get() && !c->secondItem();
    }
    EXPECT_EQ(own, 1u) << "only the height";

    auto tall = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 390, 844));
    auto wide = Pad::create();
    tall->addSubview(wide);
    wide->setTranslatesAutoresizingMaskIntoConstraints(false);
    tall->layoutIfNeeded();
    ASSERT_TRUE(wide->widthConstraint());
    EXPECT_EQ(wide->heightConstraint()->constant(), 200);
    EXPECT_EQ(wide->widthConstraint()->constant(), PLQWidthForSignatureView(tall));
    // The default width is a lower bound, so an owner's constraints may still stretch the pad
    // beyond it.
    EXPECT_EQ(wide->widthConstraint()->relation(), ui::LayoutRelation::greaterThanOrEqual);
    EXPECT_GE(wide->frame().size.width, PLQWidthForSignatureView(tall));
}

TEST_F(PLQSignatureView, AccessibilityReadsWhetherThePadIsSigned) {
    EXPECT_TRUE(pad->isAccessibilityElement());
    EXPECT_EQ(pad->accessibilityLabel(), PLQLocalizedString("AX_SIGNVIEW_LABEL"));
    EXPECT_EQ(pad->accessibilityHint(), PLQLocalizedString("AX_SIGNVIEW_HINT"));
    EXPECT_EQ(pad->accessibilityValue(), PLQLocalizedString("AX_SIGNVIEW_UNSIGNED"));
    // If the lookup merely gave back the key, the comparisons above would hold with no text at
    // all. This line rules that out.
    EXPECT_NE(PLQLocalizedString("AX_SIGNVIEW_UNSIGNED"), "AX_SIGNVIEW_UNSIGNED") << "the text is in the table";
    EXPECT_TRUE(ui::contains(pad->accessibilityTraits(), ui::AccessibilityTraits::allowsDirectInteraction));
    touches.tap(at(40, 40));
    EXPECT_EQ(pad->accessibilityValue(), PLQLocalizedString("AX_SIGNVIEW_SIGNED"));
}

TEST_F(PLQSignatureView, TheImageIsBlackOnTransparentAtTheBoundsSize) {
    // This pad was never put in a window, and it still gives an image, 200 by 200 at scale 1.
    auto loose = Pad::createWithoutDefaultWidth();
    auto blank = loose->signatureImage();
    EXPECT_EQ(blank->size(), (ui::Size{200, 200}));
    EXPECT_EQ(blank->scale(), 1);

    pad->setLineColor(ui::Color::systemRed());
    touches.touchUp(stroke(10, 10s));
    auto image = pad->signatureImage();
    EXPECT_EQ(image->size(), pad->bounds().size);
    // The stroke runs along y = 100 from x = 20 to x = 120, so this pixel lies on the ink, while
    // (5, 5) is far from it.
    auto ink = image->bitmap().pixel(60, 100);
    EXPECT_GT(ink.alpha, 200);
    EXPECT_EQ(ink.red, 0) << "black, not the line colour";
    EXPECT_EQ(image->bitmap().pixel(5, 5).alpha, 0);
}

TEST_F(PLQSignatureView, AScriptedSignatureRendersAsTheReferences) {
    window->setBackgroundColor(ui::Color::systemBackground());
    window->setFrame(ui::Rect(0, 0, 320, 218));
    window->layoutIfNeeded();
    // The first point is the touch down and the others are moves, each after the same interval, so
    // a constant interval with uneven spacing varies the speed and with it the width.
    auto draw = [&](std::vector<Point> points, dispatch::Seconds interval) {
        auto touch = touches.touchDown(at(points.front().x, points.front().y));
        for (std::size_t i = 1; i < points.size(); ++i) {
            clock.advance(interval);
            touches.touchMove(touch, at(points[i].x, points[i].y));
        }
        touches.touchUp(touch);
    };
    std::vector<Point> loop;
    // 41 points make one full turn of t, while x drifts from 40 to 240. sin(t / 2) is zero at both
    // ends, so the loop starts and ends at y = 130.
    for (int i = 0; i <= 40; ++i) {
        double t = i / 40.0 * 2 * std::numbers::pi;
        loop.push_back({40 + i * 5 + 25 * std::sin(t), 110 - 50 * std::sin(t / 2) + 20 * std::cos(t)});
    }
    draw(loop, 100ms);
    // Each leg is about 36 points long and takes half a second, roughly 72 points a second, close
    // to the speed that gave the middle width above.
    draw({{150, 150}, {170, 120}, {190, 150}, {210, 120}, {230, 150}, {250, 120}}, 500ms);
    touches.tap(at(270, 150));
    viewstest::expectMatchesLightAndDarkReferences(*window, "signature-pad");
    testsupport::expectMatchesReference(*pad->signatureImage(), viewstest::referenceDirectory(), "signature-image");
}

} // namespace
