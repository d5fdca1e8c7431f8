/*
 * Makes paths comparable, hashable, printable and archivable. For an archive, the elements are
 * flattened into one list of doubles, a type code followed by the coordinates that type uses, and
 * each stroke setting goes under a key of its own. Decoding checks the list as it goes and replays
 * it through the path's own building methods. The writer and the reader share
 * Element::pointCount(), so they must agree on it for an archive to read back.
 */
#include "ui/BezierPathValue.h"

#include "foundation/Array.h"
#include "foundation/Number.h"

#include <fmt/format.h>

namespace fnd {

namespace {

using Element = ui::BezierPath::Element;

std::shared_ptr<Array> numbers(const std::vector<double>& values) {
    auto array = Array::make();
    for (double value : values) {
        array->addObject(Number::floating(value));
    }
    return array;
}

// A missing key reads as an empty list, but a key whose value is not an array of numbers gives
// nothing, which makes decode() fail.
std::optional<std::vector<double>> decodeNumbers(KeyedUnarchiver& coder, std::string_view key) {
    auto array = coder.decodeArrayOfObjects(key, Number::staticClass());
    if (!array) {
        return coder.containsValueForKey(key) ? std::nullopt : std::optional(std::vector<double>{});
    }
    std::vector<double> values;
    for (const Id& element : *array) {
        // The cast relies on decodeArrayOfObjects() having been asked for elements of the Number
        // class.
        values.push_back(static_cast<const Number&>(*element).doubleValue());
    }
    return values;
}

// Replays the elements on a fresh path; nothing when a type is unknown or points are missing.
bool appendElements(ui::BezierPath& path, const std::vector<double>& values) {
    // Index of the current element's type code. The lambda reads relative to it, so it may run
    // only after the length check below: with at = 3, point(1) reads values[6] and values[7].
    std::size_t at = 0;
    auto point = [&](std::size_t index) { return ui::Point{values[at + 1 + 2 * index], values[at + 2 + 2 * index]}; };
    while (at < values.size()) {
        double code = values[at];
        // Written as a negated range so that NaN, which fails each comparison, is refused too. The
        // range test comes first because casting an out-of-range double to int is undefined; the
        // second test then refuses fractions such as 2.5.
        if (!(code >= 0 && code <= static_cast<double>(Element::Type::closeSubpath)) ||
            code != static_cast<int>(code)) {
            return false;
        }
        auto type = static_cast<Element::Type>(static_cast<int>(code));
        std::size_t count = Element::pointCount(type);
        // A lineTo code at index 3 has one point and needs 3 + 1 + 2 = 6 values, so a list of 5 is
        // refused.
        if (at + 1 + 2 * count > values.size()) {
            return false;
        }
        switch (type) {
        case Element::Type::moveTo:
            path.moveTo(point(0));
            break;
        case Element::Type::lineTo:
            path.addLineTo(point(0));
            break;
        case Element::Type::quadCurveTo:
            // The points are stored with the end last, while the path's methods take the end
            // first, hence the changed order here and for curveTo.
            path.addQuadCurveTo(point(1), point(0));
            break;
        case Element::Type::curveTo:
            path.addCurveTo(point(2), point(0), point(1));
            break;
        case Element::Type::closeSubpath:
            path.close();
            break;
        }
        at += 1 + 2 * count;
    }
    return true;
}

} // namespace

bool ValueTraits<std::shared_ptr<ui::BezierPath>>::equal(const std::shared_ptr<ui::BezierPath>& a,
                                                         const std::shared_ptr<ui::BezierPath>& b) {
    // Besides saving the comparison, this makes two null pointers equal; below, a null never
    // equals a path.
    if (a == b) {
        return true;
    }
    return a && b && a->elements() == b->elements() && a->lineWidth == b->lineWidth &&
           a->lineCapStyle == b->lineCapStyle && a->lineJoinStyle == b->lineJoinStyle &&
           a->miterLimit == b->miterLimit && a->dashPattern == b->dashPattern && a->dashPhase == b->dashPhase &&
           a->usesEvenOddFillRule == b->usesEvenOddFillRule;
}

std::size_t ValueTraits<std::shared_ptr<ui::BezierPath>>::hash(const std::shared_ptr<ui::BezierPath>& value) {
    if (!value) {
        return 0;
    }
    // Cap, join, miter, dash and fill rule stay out of the hash. Paths that differ only in those
    // collide, and equal() tells them apart.
    std::size_t hash = value->elements().size();
    for (const Element& element : value->elements()) {
        hash = hash * 31 + static_cast<std::size_t>(element.type);
        for (const ui::Point& point : element.points) {
            hash = hash * 31 + detail::hashDouble(point.x) * 7 + detail::hashDouble(point.y);
        }
    }
    return hash ^ detail::hashDouble(value->lineWidth);
}

// Needs a non-null path. Doubled braces print as single ones, so the box reads like {{0, 0}, {10,
// 5}}.
std::string ValueTraits<std::shared_ptr<ui::BezierPath>>::description(const std::shared_ptr<ui::BezierPath>& value) {
    auto bounds = value->bounds();
    return fmt::format("<BezierPath: {} elements; bounds {{{{{:g}, {:g}}}, {{{:g}, {:g}}}}}>", value->elements().size(),
                       bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
}

void ValueTraits<std::shared_ptr<ui::BezierPath>>::encode(const std::shared_ptr<ui::BezierPath>& value,
                                                          KeyedArchiver& coder) {
    std::vector<double> elements;
    for (const Element& element : value->elements()) {
        elements.push_back(static_cast<double>(element.type));
        // Only the points the type uses are written: a moveTo to (3, 4) adds 0, 3, 4.
        for (std::size_t index = 0; index < Element::pointCount(element.type); ++index) {
            elements.push_back(element.points[index].x);
            elements.push_back(element.points[index].y);
        }
    }
    coder.encodeObject("elements", numbers(elements));
    coder.encodeDouble("lineWidth", value->lineWidth);
    // Cap and join, like the element types above, are stored as their enum positions, so
    // reordering those enums would change what existing archives mean.
    coder.encodeInteger("lineCapStyle", static_cast<std::int64_t>(value->lineCapStyle));
    coder.encodeInteger("lineJoinStyle", static_cast<std::int64_t>(value->lineJoinStyle));
    coder.encodeDouble("miterLimit", value->miterLimit);
    coder.encodeObject("dashPattern", numbers(value->dashPattern));
    coder.encodeDouble("dashPhase", value->dashPhase);
    coder.encodeBool("usesEvenOddFillRule", value->usesEvenOddFillRule);
}

std::optional<std::shared_ptr<ui::BezierPath>>
ValueTraits<std::shared_ptr<ui::BezierPath>>::decode(KeyedUnarchiver& coder) {
    auto elements = decodeNumbers(coder, "elements");
    auto dashPattern = decodeNumbers(coder, "dashPattern");
    auto lineCap = coder.decodeInteger("lineCapStyle");
    auto lineJoin = coder.decodeInteger("lineJoinStyle");
    auto path = ui::BezierPath::create();
    // Both lists are tested before appendElements() dereferences one, and cap and join are checked
    // as wide integers before the casts below. A list that fails halfway leaves a partly built
    // path, which is dropped here.
    if (!elements || !dashPattern || lineCap < 0 || lineCap > static_cast<std::int64_t>(ui::LineCap::square) ||
        lineJoin < 0 || lineJoin > static_cast<std::int64_t>(ui::LineJoin::bevel) ||
        !appendElements(*path, *elements)) {
        return std::nullopt;
    }
    path->lineWidth = coder.decodeDouble("lineWidth");
    path->lineCapStyle = static_cast<ui::LineCap>(lineCap);
    path->lineJoinStyle = static_cast<ui::LineJoin>(lineJoin);
    path->miterLimit = coder.decodeDouble("miterLimit");
    path->dashPattern = std::move(*dashPattern);
    path->dashPhase = coder.decodeDouble("dashPhase");
    path->usesEvenOddFillRule = coder.decodeBool("usesEvenOddFillRule");
    return path;
}

} // namespace fnd
