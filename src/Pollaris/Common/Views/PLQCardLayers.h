#pragma once

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/BezierPath.h"
#include "ui/Geometry.h"

#include <memory>

namespace pollaris {

// The width of the separator-coloured rim around card faces; 0 (no rim) unless the host sets it.
inline double PLQCardDefaultBorderWidth = 0;

// The face of a card drawn over its rim: inset by the border at the sides and the bottom, with the radius shrunk by
// the border where the radius allows it.
inline std::shared_ptr<ui::BezierPath> PLQCardForePath(const ui::Rect& bounds, unsigned corners, double border) {
    double radius =
        PLQCardDefaultCornerRadii >= border ? PLQCardDefaultCornerRadii - border : PLQCardDefaultCornerRadii;
    return ui::BezierPath::roundedRect({border, 0, bounds.width() - 2 * border, bounds.height() - border}, corners,
                                       {radius, radius});
}

} // namespace pollaris
