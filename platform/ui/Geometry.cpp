/*
 * Rectangle and affine transform arithmetic. A rectangle may have a negative width or height, so
 * the edge getters sort its two ends and most other operations work from those edges. The null
 * rectangle means no rectangle at all, unlike one of zero size, and is mostly handled before any
 * arithmetic. Transforms compose in row-vector order: the left one acts first.
 */
#include "ui/Geometry.h"

#include <algorithm>

namespace ui {

EdgeInsets DirectionalEdgeInsets::resolved(LayoutDirection direction) const {
    if (direction == LayoutDirection::rightToLeft) {
        return {top, trailing, bottom, leading};
    }
    return {top, leading, bottom, trailing};
}

double Rect::minX() const {
    // With origin 20 and width -10 the edges are 10 and 20, the same as for origin 10 and width
    // 10.
    return std::min(origin.x, origin.x + size.width);
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}

Rect Rect::standardized() const {
    if (isNull()) {
        return *this;
    }
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) {
        return *this;
    }
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // A width of 10 inset by 5 leaves a valid zero width; inset by 6 it would be -2, so the result
    // is null. Negative insets grow the rectangle.
    if (r.size.width < 0 || r.size.height < 0) {
        return null();
    }
    return r;
}

Rect Rect::inset(const EdgeInsets& insets) const {
    return Rect(origin.x + insets.left, origin.y + insets.top, size.width - insets.left - insets.right,
                size.height - insets.top - insets.bottom);
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) {
        return *this;
    }
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::unionWith(const Rect& other) const {
    // Null adds nothing to a union, while a zero-size rectangle still stretches it to its
    // position; AffineTransform::apply depends on that.
    if (isNull()) {
        return other.standardized();
    }
    if (other.isNull()) {
        return standardized();
    }
    double x = std::min(minX(), other.minX());
    double y = std::min(minY(), other.minY());
    return Rect(x, y, std::max(maxX(), other.maxX()) - x, std::max(maxY(), other.maxY()) - y);
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) {
        return null();
    }
    double x = std::max(minX(), other.minX());
    double y = std::max(minY(), other.minY());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    // Strict comparisons, so rectangles that merely touch, such as 0 to 10 and 10 to 20, meet in a
    // zero-width rectangle at 10 and not in null.
    if (x > right || y > bottom) {
        return null();
    }
    return Rect(x, y, right - x, bottom - y);
}

Rect Rect::integral() const {
    if (isNull()) {
        return *this;
    }
    // Rounds the edges outwards, not the size: 0.5 to 1.5 becomes 0 to 2, so a width of 1 grows to
    // 2.
    double x = std::floor(minX());
    double y = std::floor(minY());
    return Rect(x, y, std::ceil(maxX()) - x, std::ceil(maxY()) - y);
}

bool Rect::contains(Point p) const {
    // The far edges are excluded, so a point on the border between two neighbours lies in only
    // one, and an empty rectangle contains no point.
    return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    return !isNull() && !other.isNull() && other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

AffineTransform AffineTransform::makeRotation(double radians) {
    double s = std::sin(radians);
    double c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t2) const {
    const AffineTransform& t1 = *this;
    // This transform acts first, then t2, which is why t1's translation is carried through t2's
    // matrix before t2's own is added.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
    // The new step goes in front of the existing transform, so it is measured in its coordinates:
    // moving by 5 on top of a scale of 2 shifts the result by 10. Scaling and rotating follow the
    // same order.
    return makeTranslation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
    return makeScale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotated(double radians) const {
    return makeRotation(radians).concatenating(*this);
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (det == 0) {
        return *this; // the platform returns a singular transform unchanged
    }
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isNull()) {
        return r;
    }
    Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                       apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    // Starts at a real corner so that the origin isn't drawn into the box. The result is the
    // upright box around the four mapped corners, so a rotated rectangle usually comes back
    // larger.
    Rect box(corners[0], Size{});
    for (const Point& p : corners) {
        box = box.unionWith(Rect(p, Size{}));
    }
    return box;
}

} // namespace ui
