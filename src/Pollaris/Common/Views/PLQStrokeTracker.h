#pragma once

#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Touch.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// One smoothed stroke whose width follows the pressure (a force-sensing touch or a stylus) or, for a plain finger,
// the speed: the last three touch positions and the pressure range. Shared by the signature pad and the freehand
// drawing view.
struct PLQStrokeTracker {
    static constexpr double widthStep = 0.25;
    static constexpr double minimumMoveSquared = 25.0;
    static constexpr double fingerMaxPressure = 9.0;

    ui::Point currentPoint, previousPoint1, previousPoint2;
    double minPressure = 0;
    double maxPressure = 0;
    double previousTouchTime = 0;

    // A new path of that width with round caps and joins.
    static std::shared_ptr<ui::BezierPath> makePath(double width);
    // Whether touches report force, decided once per process by the first view that asks.
    static bool forceTouchAvailable(const ui::View& asking);
    static void resetForceTouchAvailabilityForTesting();
    // The paths stroked in the colour on a transparent canvas of the size (200 x 200 when it has none), scale 1.
    static std::shared_ptr<ui::Image> image(const std::vector<std::shared_ptr<ui::BezierPath>>& paths, ui::Size size,
                                            const ui::Color& color);
    static bool isStylus(const ui::Touch& touch) { return touch.type() == ui::TouchType::stylus; }
    // The radius 0.1 circle a stroke starts with.
    static void addDot(ui::BezierPath& path, ui::Point at);

    // The points and pressure range of a stroke that starts with the touch, timed from `timestamp` for a finger.
    void begin(const ui::Touch& touch, const std::shared_ptr<ui::View>& view, bool forceSensing, double timestamp);
    // The width a move to `location` asks for; none for a move of less than 5 points from the current point.
    std::optional<double> proposedWidth(const ui::Touch& touch, ui::Point location, double timestamp, bool forceSensing,
                                        double lineWidth, double lineWidthVariation);
    // One step of 0.25 from `width` towards the proposal; none when the proposal is less than a step away.
    static std::optional<double> steppedWidth(double width, double proposed);

    struct Smoothed {
        // The curve's end.
        ui::Point mid2;
        // What to redraw.
        ui::Rect dirty;
    };
    // Moves the points on to the touch and adds the quadratic curve to the path.
    Smoothed smooth(ui::BezierPath& path, const ui::Touch& touch, const std::shared_ptr<ui::View>& view);

    static ui::Point midpoint(ui::Point a, ui::Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
};

} // namespace pollaris
