/*
 * Chooses which corners a card row rounds and builds the layers that draw it. The corner bits from
 * the first function suit the second, which shapes the mask and the foreground with them and makes
 * the mask the parent of the other two layers.
 */
#include "Pollaris/Common/Views/PLQCardLayers.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/BezierPath.h"

namespace pollaris {

unsigned PLQCardRoundedCorners(bool isLastItem, bool isFirstItemInSectionWithoutTitle) {
    if (isLastItem && isFirstItemInSectionWithoutTitle) {
        return ui::allCorners;
    }
    if (isLastItem) {
        return ui::bottomLeft | ui::bottomRight;
    }
    if (isFirstItemInSectionWithoutTitle) {
        return ui::topLeft | ui::topRight;
    }
    // A row in the middle, or a first row under a title, keeps square corners.
    return 0;
}

PLQCardLayers PLQMakeCardLayers(const ui::Rect& bounds, unsigned corners, const ui::Rect& foreground,
                                const std::optional<ui::Rect>& line, const ui::Color& fill, const ui::Color& maskFill,
                                double borderWidth) {
    PLQCardLayers layers{ui::ShapeLayer::create(), ui::ShapeLayer::create(), ui::ShapeLayer::create()};
    layers.mask->setFillColor(maskFill);
    layers.foreground->setFillColor(fill);
    layers.foreground->setZPosition(0);
    layers.line->setFillColor(ui::Color::separator());
    if (corners != 0) {
        const double radius = PLQCardDefaultCornerRadii;
        // A radius of 10 with a border of 2 gives 8; a border of 12 would make it negative, so 10
        // is kept.
        const double inner = radius >= borderWidth ? radius - borderWidth : radius;
        layers.mask->setPath(ui::BezierPath::roundedRect(bounds, corners, {radius, radius}));
        layers.foreground->setPath(ui::BezierPath::roundedRect(foreground, corners, {inner, inner}));
    } else {
        layers.mask->setPath(ui::BezierPath::rect(bounds));
        layers.foreground->setPath(ui::BezierPath::rect(foreground));
    }
    if (line) {
        layers.line->setPath(ui::BezierPath::rect(*line));
        layers.line->setZPosition(0);
    }
    layers.mask->addSublayer(layers.foreground);
    // Added last at the same z position, the line draws over the foreground. It is added even
    // without a path, so callers get three layers in each case.
    layers.mask->addSublayer(layers.line);
    return layers;
}

} // namespace pollaris
