/*
 * Turns touches into a smoothed path whose width changes in small steps. A stroke starts with
 * begin(), which sets the points and the pressure range that proposedWidth() and smooth() rely on.
 * For each move the width has to be asked for before smooth() runs, because smooth() advances
 * currentPoint, from which the move is measured. The force capability is process-wide state; the
 * points, range and time belong to one tracker.
 */
#include "Pollaris/Common/Views/PLQStrokeTracker.h"

#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace pollaris {

namespace {

struct StrokeForceSensing {
    // A once_flag can be neither moved nor rearmed, so it sits behind a pointer that a reset can
    // replace.
    std::unique_ptr<std::once_flag> once = std::make_unique<std::once_flag>();
    bool available = false;
};

StrokeForceSensing& strokeForceSensing() {
    static StrokeForceSensing sensing;
    return sensing;
}

} // namespace

bool PLQStrokeTracker::forceTouchAvailable(const ui::View& asking) {
    auto& sensing = strokeForceSensing();
    // Later views get the first view's answer, even if their own traits differ.
    std::call_once(*sensing.once, [&] {
        sensing.available = asking.traitCollection().forceTouchCapability == ui::ForceTouchCapability::available;
    });
    return sensing.available;
}

void PLQStrokeTracker::resetForceTouchAvailabilityForTesting() {
    auto& sensing = strokeForceSensing();
    sensing.once = std::make_unique<std::once_flag>();
    sensing.available = false;
}

std::shared_ptr<ui::Image> PLQStrokeTracker::image(const std::vector<std::shared_ptr<ui::BezierPath>>& paths,
                                                   ui::Size size, const ui::Color& color) {
    // One zero side replaces both: 0 x 50 becomes 200 x 200.
    if (size.width == 0 || size.height == 0) {
        size = {200, 200};
    }
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    format.opaque = false;
    return ui::GraphicsImageRenderer(size, format).image([&](ui::GraphicsContext& context) {
        context.setStrokeColor(color);
        for (const auto& path : paths) {
            context.stroke(*path);
        }
    });
}

std::shared_ptr<ui::BezierPath> PLQStrokeTracker::makePath(double width) {
    auto path = ui::BezierPath::create();
    path->lineWidth = width;
    path->lineCapStyle = ui::LineCap::round;
    path->lineJoinStyle = ui::LineJoin::round;
    return path;
}

void PLQStrokeTracker::addDot(ui::BezierPath& path, ui::Point at) {
    path.moveTo(at);
    path.addArc(at, 0.1, 0, 2 * std::numbers::pi, true);
}

void PLQStrokeTracker::begin(const ui::Touch& touch, const std::shared_ptr<ui::View>& view, bool forceSensing,
                             double timestamp) {
    previousPoint1 = touch.previousLocation(view);
    previousPoint2 = previousPoint1;
    currentPoint = touch.location(view);
    minPressure = 0;
    if (forceSensing || isStylus(touch)) {
        // Half the possible force already gives the full width variation.
        maxPressure = touch.maximumPossibleForce() / 2;
    } else {
        maxPressure = fingerMaxPressure;
        previousTouchTime = timestamp;
    }
}

std::optional<double> PLQStrokeTracker::proposedWidth(const ui::Touch& touch, ui::Point location, double timestamp,
                                                      bool forceSensing, double lineWidth, double lineWidthVariation) {
    double dx = location.x - currentPoint.x;
    double dy = location.y - currentPoint.y;
    // A rejected move changes no state, so short moves add up: 3 across and 4 down gives 25 and
    // passes.
    if (dx * dx + dy * dy < minimumMoveSquared) {
        return std::nullopt;
    }
    double pressure = 0;
    if (forceSensing || isStylus(touch)) {
        pressure = touch.force();
    } else {
        double speed = std::sqrt(dx * dx + dy * dy) / std::max(timestamp - previousTouchTime, 0.0001);
        // Faster means thinner: speed 100 has a natural log of about 4.6, so the pressure is 9 -
        // 4.6 = 4.4.
        pressure = maxPressure - std::log(static_cast<float>(speed));
        previousTouchTime = timestamp;
    }
    double range = maxPressure - minPressure;
    // A touch with no maximum force leaves an empty range, which would divide by zero below.
    if (range <= 0) {
        return lineWidth;
    }
    double clamped = std::clamp(pressure, minPressure, maxPressure);
    return lineWidth + lineWidthVariation * (clamped - minPressure) / range;
}

std::optional<double> PLQStrokeTracker::steppedWidth(double width, double proposed) {
    if (std::abs(width - proposed) < widthStep) {
        return std::nullopt;
    }
    // Width 3 with a proposal of 5 gives 3.25, so the stroke thickens gradually.
    return proposed < width ? width - widthStep : width + widthStep;
}

PLQStrokeTracker::Smoothed PLQStrokeTracker::smooth(ui::BezierPath& path, const ui::Touch& touch,
                                                    const std::shared_ptr<ui::View>& view) {
    // Must come first, while previousPoint1 still holds the older point.
    previousPoint2 = previousPoint1;
    previousPoint1 = touch.previousLocation(view);
    currentPoint = touch.location(view);
    ui::Point mid1 = midpoint(previousPoint1, previousPoint2);
    ui::Point mid2 = midpoint(currentPoint, previousPoint1);
    // The curve starts wherever the path now ends, so the path has to end at mid1 to match the
    // piece measured below.
    path.addQuadCurveTo(mid2, previousPoint1);

    ui::BezierPath piece;
    piece.moveTo(mid1);
    piece.addQuadCurveTo(mid2, previousPoint1);
    ui::Rect box = piece.bounds();
    // Width 3 moves each edge out by 6, leaving room for the stroke's thickness around the curve.
    double grow = 2 * path.lineWidth;
    box.origin.x -= grow;
    box.origin.y -= grow;
    box.size.width += 2 * grow;
    box.size.height += 2 * grow;
    return {mid2, box};
}

} // namespace pollaris
