/*
 * Boxes a path as an object, archives it to JSON and reads it back, checking that elements, stroke
 * settings and hash survive. Equality of boxed paths is tested on copies that differ in one
 * respect each. The last test edits the archived JSON directly, to see that a damaged element list
 * yields no object at all.
 */
#include "foundation/Array.h"
#include "foundation/KeyedArchiver.h"
#include "ui/BezierPathValue.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ui::BezierPath> signatureStroke() {
    // In stored order, control points before end points, the coordinates count from 1 to 14, so a
    // swapped or dropped number cannot go unnoticed. The stroke settings below are given values to
    // be carried along too.
    auto path = ui::BezierPath::create();
    path->moveTo({1, 2});
    path->addLineTo({3, 4});
    path->addQuadCurveTo({7, 8}, {5, 6});
    path->addCurveTo({13, 14}, {9, 10}, {11, 12});
    path->close();
    path->lineWidth = 2.5;
    path->lineCapStyle = ui::LineCap::round;
    path->lineJoinStyle = ui::LineJoin::bevel;
    path->dashPattern = {3, 1};
    path->usesEvenOddFillRule = true;
    return path;
}

std::expected<fnd::Id, fnd::Error> unarchive(const fnd::Json& archive) {
    // The unarchiver is given the classes it may produce, and the boxed path is the sole one named
    // here.
    const fnd::Class* const allowed[] = {&ui::BezierPathObject::staticClass()};
    return fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, allowed);
}

TEST(BezierPathValue, ArchivedPathEqualsItsSource) {
    auto path = signatureStroke();
    auto decoded = unarchive(fnd::KeyedArchiver::archivedJson(fnd::box(path)));
    ASSERT_TRUE(decoded.has_value());
    auto* boxed = dynamic_cast<const ui::BezierPathObject*>(decoded->get());
    ASSERT_NE(boxed, nullptr);
    // Decoding makes a new path, so the pointers differ while the contents agree.
    EXPECT_NE(boxed->value(), path);
    EXPECT_EQ(boxed->value()->elements(), path->elements());
    EXPECT_TRUE(fnd::box(path)->isEqual(*boxed));
    EXPECT_EQ(fnd::box(path)->hash(), boxed->hash());
}

TEST(BezierPathValue, EqualityCoversElementsAndStrokeSettings) {
    auto path = signatureStroke();
    EXPECT_TRUE(ui::BezierPathObject::valuesEqual(path, path->copy()));
    auto wider = path->copy();
    wider->lineWidth = 3;
    EXPECT_FALSE(ui::BezierPathObject::valuesEqual(path, wider));
    auto longer = path->copy();
    longer->addLineTo({0, 0});
    EXPECT_FALSE(ui::BezierPathObject::valuesEqual(path, longer));
    EXPECT_FALSE(ui::BezierPathObject::valuesEqual(path, nullptr));
}

TEST(BezierPathValue, MalformedElementsGiveNoPath) {
    const fnd::Json archive = fnd::KeyedArchiver::archivedJson(fnd::box(signatureStroke()));
    // Follows two references: the root's index leads to the path object, whose own index leads to
    // the object holding the number list. The result is a reference into the given archive, so
    // assigning to it changes that archive in place.
    auto elementList = [](fnd::Json& copy) -> fnd::Json& {
        auto& objects = copy["objects"];
        auto& path = objects[copy["root"]["$ref"].get<std::size_t>()];
        return objects[path["elements"]["$ref"].get<std::size_t>()]["elements"];
    };
    fnd::Json original = archive;
    const fnd::Json numbers = elementList(original);
    // Entry 12 is read below. The move and the line take three entries each and the quadratic
    // curve five, so the cubic curve's type is entry 11 and its first coordinate entry 12.
    ASSERT_GE(numbers.size(), 13u);
    // A moveTo without its point; then the type 9 (the first control point's x), which no element has.
    for (const fnd::Json& spoiled : {fnd::Json::array({numbers[0]}), fnd::Json::array({numbers[12], numbers[1]})}) {
        fnd::Json copy = archive;
        elementList(copy) = spoiled;
        EXPECT_FALSE(unarchive(copy).has_value()) << spoiled.dump();
    }
}

} // namespace
