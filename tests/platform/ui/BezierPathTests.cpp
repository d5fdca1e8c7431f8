/*
 * Builds paths from points, arcs and rectangles and checks the elements they are stored as, since
 * later drawing and bounds follow from those. Arcs are tested by geometry rather than by exact
 * control points: the end point, the middle of each curve and the direction of travel. The last
 * test changes a path and its copy in turn to show that neither affects the other.
 */
#include "ui/BezierPath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using ui::BezierPath;
using ui::Point;
using ui::Rect;
using Type = ui::BezierPath::Element::Type;

TEST(BezierPath, ElementsAndBoundsIncludeControlPoints) {
    auto path = BezierPath::create();
    EXPECT_TRUE(path->bounds().isNull());
    path->moveTo({0, 0});
    path->addLineTo({10, 0});
    path->addQuadCurveTo({10, 10}, {20, 5});
    path->addCurveTo({0, 10}, {5, 30}, {0, 15});
    path->close();
    ASSERT_EQ(path->elements().size(), 5u);
    EXPECT_EQ(path->elements()[2].type, Type::quadCurveTo);
    // The call names the end point first and the control point second, but the element stores them
    // in drawing order, control point first. The cubic curve does the same, so its end point is
    // points[2].
    EXPECT_EQ(path->elements()[2].points[0], (Point{20, 5}));
    EXPECT_EQ(path->elements()[3].points[2], (Point{0, 10}));
    EXPECT_EQ(path->elements()[4].type, Type::closeSubpath);
    // The right edge 20 comes from the control point (20, 5) and the bottom edge 30 from (5, 30),
    // although the curves themselves do not reach that far.
    EXPECT_EQ(path->bounds(), Rect(0, 0, 20, 30));
    EXPECT_EQ(path->currentPoint(), (Point{0, 0})); // back at the subpath's start after closing
}

TEST(BezierPath, ArcsBecomeCurvesOnTheCircle) {
    struct Case {
        double start, end;
        bool clockwise;
        std::size_t curves;
        Point last;
    };
    constexpr double pi = std::numbers::pi;
    // Each quarter turn takes one curve. From 0 to pi/2 is one quarter clockwise but three the
    // other way round, a full turn takes four, and pi to 0 clockwise takes two.
    for (Case c : {Case{0, pi / 2, true, 1, {0, 10}}, Case{0, pi / 2, false, 3, {0, 10}},
                   Case{0, 2 * pi, true, 4, {10, 0}}, Case{pi, 0, true, 2, {10, 0}}}) {
        auto path = BezierPath::arc({0, 0}, 10, c.start, c.end, c.clockwise);
        ASSERT_EQ(path->elements().size(), c.curves + 1);
        EXPECT_EQ(path->elements()[0].type, Type::moveTo);
        Point end = *path->currentPoint();
        EXPECT_NEAR(end.x, c.last.x, 1e-9);
        EXPECT_NEAR(end.y, c.last.y, 1e-9);
        // The middle of each curve lies on the circle, to well under a hundredth of the radius.
        Point from = path->elements()[0].points[0];
        for (std::size_t i = 1; i < path->elements().size(); ++i) {
            const auto& p = path->elements()[i].points;
            // This is the cubic curve's point at t = 0.5, where the start, the two control points
            // and the end weigh 1, 3, 3 and 1 eighths. The end then becomes the next curve's
            // start.
            Point mid{(from.x + 3 * p[0].x + 3 * p[1].x + p[2].x) / 8, (from.y + 3 * p[0].y + 3 * p[1].y + p[2].y) / 8};
            EXPECT_NEAR(std::hypot(mid.x, mid.y), 10, 0.01);
            from = p[2];
        }
    }
    // Clockwise on screen (y down) passes through positive y first.
    auto quarter = BezierPath::arc({0, 0}, 10, 0, pi / 2, true);
    EXPECT_GT(quarter->elements()[1].points[0].y, 0);
}

TEST(BezierPath, RoundedRectsRoundTheNamedCornersOnly) {
    auto all = BezierPath::roundedRect(Rect(0, 0, 40, 20), 100); // clamped to 10
    EXPECT_EQ(all->bounds(), Rect(0, 0, 40, 20));
    int curves = 0;
    for (const auto& e : all->elements()) {
        curves += e.type == Type::curveTo;
    }
    EXPECT_EQ(curves, 4);
    // The outline starts on the top edge, one clamped radius to the right of the corner.
    EXPECT_EQ(all->elements()[0].points[0], (Point{10, 0}));

    auto top = BezierPath::roundedRect(Rect(0, 0, 40, 20), ui::topLeft | ui::topRight, {5, 5});
    curves = 0;
    bool sharpBottomRight = false;
    for (const auto& e : top->elements()) {
        curves += e.type == Type::curveTo;
        // A square corner shows as a line ending exactly on it, whereas a rounded one would have
        // its line stop short of (40, 20).
        sharpBottomRight |= e.type == Type::lineTo && e.points[0] == Point{40, 20};
    }
    EXPECT_EQ(curves, 2);
    EXPECT_TRUE(sharpBottomRight);
}

TEST(BezierPath, CopiesAreIndependentAndTransformsApply) {
    auto path = BezierPath::rect(Rect(0, 0, 2, 2));
    path->lineWidth = 3;
    auto copy = path->copy();
    path->addLineTo({10, 10});
    EXPECT_EQ(copy->elements().size(), 5u);
    EXPECT_EQ(copy->lineWidth, 3);
    copy->apply(ui::AffineTransform::makeScale(2, 3));
    EXPECT_EQ(copy->bounds(), Rect(0, 0, 4, 6));
    // The path is its own source here, so append must take the five elements it had at the start
    // and not run on into those it adds.
    copy->append(*copy);
    EXPECT_EQ(copy->elements().size(), 10u);
    copy->removeAllPoints();
    EXPECT_TRUE(copy->isEmpty());
}
