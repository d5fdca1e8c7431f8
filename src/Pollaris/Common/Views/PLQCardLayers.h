#pragma once

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"

#include <memory>
#include <optional>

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

// The corners a card row rounds (RectCorner bits): all four for a row that both opens an untitled section and
// ends its section, the top ones for the first row of an untitled section, the bottom ones for the last row.
unsigned PLQCardRoundedCorners(bool isLastItem, bool isFirstItemInSectionWithoutTitle);

// The layers that draw one card row: a mask over the row's bounds rounded at the corners, a foreground in the card
// colour rounded alike (less the border), and a hairline in the separator colour, without a path when there is none.
struct PLQCardLayers {
    std::shared_ptr<ui::ShapeLayer> mask;
    std::shared_ptr<ui::ShapeLayer> foreground;
    std::shared_ptr<ui::ShapeLayer> line;
};

// The mask is filled with `maskFill`; the foreground and the line are its sublayers, in that order.
PLQCardLayers PLQMakeCardLayers(const ui::Rect& bounds, unsigned corners, const ui::Rect& foreground,
                                const std::optional<ui::Rect>& line, const ui::Color& fill, const ui::Color& maskFill,
                                double borderWidth);

} // namespace pollaris
