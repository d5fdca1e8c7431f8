#pragma once

#include "ui/Geometry.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// Which corners of a rectangle to round.
enum RectCorner : unsigned {
    topLeft = 1,
    topRight = 2,
    bottomLeft = 4,
    bottomRight = 8,
    allCorners = 15,
};

// A path of lines and curves with the stroke settings that drawing it uses. A reference object: holders that keep
// a snapshot take a copy().
class BezierPath {
public:
    struct Element {
        enum class Type { moveTo, lineTo, quadCurveTo, curveTo, closeSubpath };
        Type type = Type::moveTo;
        // moveTo and lineTo: the point; quadCurveTo: control, end; curveTo: control 1, control 2, end.
        std::array<Point, 3> points{};
        bool operator==(const Element&) const = default;

        // How many of `points` an element of the type uses.
        static std::size_t pointCount(Type type);
    };

    static std::shared_ptr<BezierPath> create();
    static std::shared_ptr<BezierPath> rect(const Rect& rect);
    static std::shared_ptr<BezierPath> ovalIn(const Rect& rect);
    static std::shared_ptr<BezierPath> roundedRect(const Rect& rect, double cornerRadius);
    // Radii larger than half the shorter side are cut down to it.
    static std::shared_ptr<BezierPath> roundedRect(const Rect& rect, unsigned corners, Size cornerRadii);
    static std::shared_ptr<BezierPath> arc(Point center, double radius, double startAngle, double endAngle,
                                           bool clockwise);

    std::shared_ptr<BezierPath> copy() const { return std::make_shared<BezierPath>(*this); }

    void moveTo(Point p);
    void addLineTo(Point p);
    void addQuadCurveTo(Point end, Point control);
    void addCurveTo(Point end, Point control1, Point control2);
    // Angles in radians from the positive x axis; clockwise as seen on screen (y down). Stored as cubic curves,
    // joined to the current point by a line when there is one.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void append(const BezierPath& other);
    void apply(const AffineTransform& transform);
    void removeAllPoints();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    std::optional<Point> currentPoint() const;
    // The box of every point, control points included; null for an empty path.
    Rect bounds() const;

    double lineWidth = 1.0;
    LineCap lineCapStyle = LineCap::butt;
    LineJoin lineJoinStyle = LineJoin::miter;
    double miterLimit = 10.0;
    std::vector<double> dashPattern;
    double dashPhase = 0;
    bool usesEvenOddFillRule = false;

private:
    static std::shared_ptr<BezierPath> roundedRectWithRadii(const Rect& rect, unsigned corners, double rx, double ry);

    std::vector<Element> elements_;
    Point subpathStart_;
};

} // namespace ui
