/*
 * Builds and edits a path kept as a list of elements. subpathStart_ goes along with the list:
 * moveTo sets it, and currentPoint answers it after a close. Ovals and rounded rectangles share
 * one builder that joins lines and cubics, and arcs are approximated with cubics of at most a
 * quarter turn. Angles are in radians, and a clockwise arc is one of growing angle.
 */
#include "ui/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {
// Distance of the control points from the ends of a cubic that approximates a quarter ellipse, per unit radius.
constexpr double kappa = 0.5522847498307936;
} // namespace

std::shared_ptr<BezierPath> BezierPath::create() {
    return std::make_shared<BezierPath>();
}

std::shared_ptr<BezierPath> BezierPath::rect(const Rect& r) {
    auto path = create();
    path->moveTo({r.minX(), r.minY()});
    path->addLineTo({r.maxX(), r.minY()});
    path->addLineTo({r.maxX(), r.maxY()});
    path->addLineTo({r.minX(), r.maxY()});
    path->close();
    return path;
}

std::shared_ptr<BezierPath> BezierPath::ovalIn(const Rect& r) {
    // Goes round roundedRect, which would limit both radii to half the shorter side: an oval of
    // 100 by 40 needs radii 50 and 20. The lines between its corners then have zero length.
    return roundedRectWithRadii(r, allCorners, r.width() / 2, r.height() / 2);
}

std::shared_ptr<BezierPath> BezierPath::roundedRect(const Rect& r, double cornerRadius) {
    return roundedRect(r, allCorners, Size{cornerRadius, cornerRadius});
}

std::shared_ptr<BezierPath> BezierPath::roundedRect(const Rect& r, unsigned corners, Size radii) {
    // With radii of at most half the shorter side, two corners on one side cannot overlap. A
    // negative radius becomes 0, which gives square corners.
    double limit = std::min(r.width(), r.height()) / 2;
    return roundedRectWithRadii(r, corners, std::clamp(radii.width, 0.0, limit), std::clamp(radii.height, 0.0, limit));
}

std::shared_ptr<BezierPath> BezierPath::roundedRectWithRadii(const Rect& r, unsigned corners, double rx, double ry) {
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    auto path = create();
    auto corner = [&](unsigned which, Point from, Point at, Point to) {
        if ((corners & which) == 0 || rx == 0 || ry == 0) {
            path->addLineTo(at);
            return;
        }
        path->addLineTo(from);
        // Each control point lies kappa of the way from its end of the curve to the corner: from x
        // = 90 towards a corner at 100, the first is at about 95.52.
        path->addCurveTo(to, {from.x + (at.x - from.x) * kappa, from.y + (at.y - from.y) * kappa},
                         {to.x + (at.x - to.x) * kappa, to.y + (at.y - to.y) * kappa});
    };
    path->moveTo({x0 + ((corners & topLeft) ? rx : 0), y0});
    corner(topRight, {x1 - rx, y0}, {x1, y0}, {x1, y0 + ry});
    corner(bottomRight, {x1, y1 - ry}, {x1, y1}, {x1 - rx, y1});
    corner(bottomLeft, {x0 + rx, y1}, {x0, y1}, {x0, y1 - ry});
    corner(topLeft, {x0, y0 + ry}, {x0, y0}, {x0 + rx, y0});
    path->close();
    return path;
}

std::shared_ptr<BezierPath> BezierPath::arc(Point center, double radius, double startAngle, double endAngle,
                                            bool clockwise) {
    auto path = create();
    path->addArc(center, radius, startAngle, endAngle, clockwise);
    return path;
}

void BezierPath::moveTo(Point p) {
    elements_.push_back({Element::Type::moveTo, {p}});
    subpathStart_ = p;
}

void BezierPath::addLineTo(Point p) {
    elements_.push_back({Element::Type::lineTo, {p}});
}

// The end is passed first but stored last, as in addCurveTo; currentPoint relies on that order.
void BezierPath::addQuadCurveTo(Point end, Point control) {
    elements_.push_back({Element::Type::quadCurveTo, {control, end}});
}

void BezierPath::addCurveTo(Point end, Point control1, Point control2) {
    elements_.push_back({Element::Type::curveTo, {control1, control2, end}});
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    constexpr double fullTurn = 2 * std::numbers::pi;
    double sweep = endAngle - startAngle;
    if (clockwise) {
        if (sweep > fullTurn) {
            sweep = fullTurn;
        }
        // An end angle behind the start is reached by going on round: clockwise from 0 to -pi/2
        // sweeps 3pi/2. Equal angles sweep nothing.
        while (sweep < 0) {
            sweep += fullTurn;
        }
    } else {
        if (sweep < -fullTurn) {
            sweep = -fullTurn;
        }
        while (sweep > 0) {
            sweep -= fullTurn;
        }
    }
    auto pointAt = [&](double angle) {
        return Point{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    };
    Point start = pointAt(startAngle);
    // A path that already has elements is joined to the arc by a line, even after a close, when
    // the line leaves from the subpath's start.
    if (currentPoint()) {
        addLineTo(start);
    } else {
        moveTo(start);
    }
    // A sweep of 3pi/2 gives 3 segments. The small subtraction keeps rounding from turning an
    // exact 4 into 5, and the minimum of 1 keeps the division below valid for an empty sweep.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // For a quarter turn this is kappa times the radius. It takes the sign of step, which points
    // the tangents the other way for an anticlockwise arc.
    double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        double next = angle + step;
        Point p0 = pointAt(angle);
        Point p1 = pointAt(next);
        addCurveTo(p1, {p0.x - k * std::sin(angle), p0.y + k * std::cos(angle)},
                   {p1.x + k * std::sin(next), p1.y - k * std::cos(next)});
        angle = next;
    }
}

std::size_t BezierPath::Element::pointCount(Type type) {
    switch (type) {
    case Type::moveTo:
    case Type::lineTo:
        return 1;
    case Type::quadCurveTo:
        return 2;
    case Type::curveTo:
        return 3;
    case Type::closeSubpath:
        return 0;
    }
    return 0;
}

void BezierPath::close() {
    // Closing an empty or just closed path adds nothing.
    if (!elements_.empty() && elements_.back().type != Element::Type::closeSubpath) {
        elements_.push_back({Element::Type::closeSubpath, {}});
    }
}

void BezierPath::append(const BezierPath& other) {
    std::vector<Element> added = other.elements_; // other may be this path
    elements_.insert(elements_.end(), added.begin(), added.end());
    subpathStart_ = other.subpathStart_;
}

void BezierPath::apply(const AffineTransform& transform) {
    for (Element& element : elements_) {
        for (Point& p : element.points) {
            p = transform.apply(p);
        }
    }
    // currentPoint answers this after a close, so it has to move with the elements.
    subpathStart_ = transform.apply(subpathStart_);
}

void BezierPath::removeAllPoints() {
    // subpathStart_ keeps its old value, but currentPoint does not read it while the list is
    // empty, and the next moveTo replaces it.
    elements_.clear();
}

std::optional<Point> BezierPath::currentPoint() const {
    if (elements_.empty()) {
        return std::nullopt;
    }
    const Element& last = elements_.back();
    switch (last.type) {
    case Element::Type::moveTo:
    case Element::Type::lineTo:
        return last.points[0];
    case Element::Type::quadCurveTo:
        return last.points[1];
    case Element::Type::curveTo:
        return last.points[2];
    case Element::Type::closeSubpath:
        return subpathStart_;
    }
    return std::nullopt;
}

// Control points count too, so the box holds the curves but can be larger: a quadratic from (0, 0)
// to (10, 0) with control (5, 10) reaches y = 5, the box 10. An empty path gives Rect::null().
Rect BezierPath::bounds() const {
    Rect box = Rect::null();
    for (const Element& element : elements_) {
        for (std::size_t i = 0; i < Element::pointCount(element.type); ++i) {
            box = box.unionWith(Rect(element.points[i], Size{}));
        }
    }
    return box;
}

} // namespace ui
