/*
 * Checks the geometry types against worked numbers: rectangle unions, intersections, insets and
 * containment, direction-dependent insets, and the order in which affine transforms combine. The
 * last test boxes edge insets as an object and takes them through key lookup, comparison, hashing
 * and an archive round trip.
 */
#include "foundation/KeyedArchiver.h"
#include "foundation/Number.h"
#include "ui/Geometry.h"
#include "ui/GeometryValues.h"

#include <gtest/gtest.h>
#include <numbers>

using ui::AffineTransform;
using ui::Point;
using ui::Rect;

TEST(Rect, UnionAndIntersectionFollowThePlatformRules) {
    Rect a(0, 0, 10, 10);
    Rect b(5, 5, 10, 10);
    // The first rectangle spans 0 to 10 and the second 5 to 15 on both axes, so they cover 0 to 15
    // together and share 5 to 10.
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    // Disjoint rectangles intersect in the null rectangle, which a union ignores.
    Rect far(20, 20, 1, 1);
    EXPECT_TRUE(a.intersection(far).isNull());
    EXPECT_FALSE(a.intersects(far));
    EXPECT_EQ(Rect::null().unionWith(b), b);
    // Edges that touch give an empty, not a null, intersection.
    Rect touching = a.intersection(Rect(10, 0, 5, 5));
    EXPECT_FALSE(touching.isNull());
    EXPECT_TRUE(touching.isEmpty());
    // A negative size is standardized before use.
    EXPECT_EQ(Rect(10, 10, -10, -10).unionWith(Rect(0, 0, 1, 1)), Rect(0, 0, 10, 10));
}

TEST(Rect, InsetsIntegralAndContainment) {
    Rect r(0, 0, 10, 20);
    EXPECT_EQ(r.insetBy(2, 3), Rect(2, 3, 6, 14));
    // Taking 6 from both sides of a width of 10 would leave -2, which gives the null rectangle and
    // not a negative width.
    EXPECT_TRUE(r.insetBy(6, 0).isNull());
    // The sides come in the order top, left, bottom, right: the origin moves to (2, 1), the width
    // is 10 - 2 - 4 and the height 20 - 1 - 3.
    EXPECT_EQ(r.inset({1, 2, 3, 4}), Rect(2, 1, 4, 16));
    // The edges round outwards: x from 0.5 to 2.6 becomes 0 to 3, and y from 1.2 to 3.2 becomes 1
    // to 4.
    EXPECT_EQ(Rect(0.5, 1.2, 2.1, 2.0).integral(), Rect(0, 1, 3, 3));
    EXPECT_TRUE(r.contains(Point{0, 0}));
    EXPECT_FALSE(r.contains(Point{10, 5})); // the maximum edge is outside
    // For a rectangle, unlike a point, reaching the maximum edge still counts as inside.
    EXPECT_TRUE(r.contains(Rect(1, 1, 9, 19)));
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 1)));
}

TEST(DirectionalEdgeInsets, LeadingIsRightInRightToLeftLayouts) {
    ui::DirectionalEdgeInsets insets{1, 2, 3, 4};
    EXPECT_EQ(insets.resolved(ui::LayoutDirection::leftToRight), (ui::EdgeInsets{1, 2, 3, 4}));
    // Only the horizontal sides swap; top and bottom stay.
    EXPECT_EQ(insets.resolved(ui::LayoutDirection::rightToLeft), (ui::EdgeInsets{1, 4, 3, 2}));
}

TEST(AffineTransform, ConcatenationOrderAndInverse) {
    auto translateThenScale = AffineTransform::makeTranslation(10, 0).concatenating(AffineTransform::makeScale(2, 2));
    // The point moves to (11, 1) and is then doubled. The other order would give (12, 2).
    EXPECT_EQ(translateThenScale.apply(Point{1, 1}), (Point{22, 2}));
    // translatedBy puts the translation first, as the platform's does.
    auto scaledThenTranslated = AffineTransform::makeScale(2, 2).translatedBy(10, 0);
    EXPECT_EQ(scaledThenTranslated.apply(Point{1, 1}), (Point{22, 2}));
    Point back = translateThenScale.inverted().apply(Point{22, 2});
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 1);
    Point turned = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Point{1, 0});
    // The cosine of a rounded pi / 2 is not exactly 0, hence the tolerance.
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12);
    // The result is the box around the turned corners, which span -1 to 0 across and 0 to 2 down.
    Rect box = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Rect(0, 0, 2, 1));
    EXPECT_NEAR(box.minX(), -1, 1e-12);
    EXPECT_NEAR(box.width(), 1, 1e-12);
    EXPECT_NEAR(box.height(), 2, 1e-12);
}

TEST(EdgeInsetsValue, ArchivesComparesAndReadsItsSidesByName) {
    using Box = fnd::Boxed<ui::EdgeInsets>;
    auto insets = Box::make(ui::EdgeInsets{1, 2.5, 3, 4});
    EXPECT_EQ(insets->description(), "{1, 2.5, 3, 4}");
    EXPECT_TRUE(fnd::isEqual(insets->valueForKey("left"), fnd::Number::floating(2.5)));
    EXPECT_TRUE(fnd::isEqual(insets->valueForKey("right"), fnd::Number::floating(4)));

    // One side apart is another value.
    auto other = Box::make(ui::EdgeInsets{1, 2.5, 3, 5});
    EXPECT_FALSE(insets->isEqual(*other));
    EXPECT_NE(insets->hash(), other->hash());

    auto archive = fnd::KeyedArchiver::archivedJson(insets);
    EXPECT_EQ(archive["objects"][0]["bottom"], 3.0);
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectOfClass<Box>(fnd::KeyedArchiver::archivedData(insets));
    // The decoding may fail or hold no object, and both must be ruled out before the double
    // dereference below.
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_EQ((*decoded)->value(), (ui::EdgeInsets{1, 2.5, 3, 4}));
}
