/*
 * Paints a popover's card and arrow with a faint shadow, and turns taps on itself into a callback.
 * The constructor keeps the card and arrow in window coordinates and hooks the callback to a tap
 * recognizer. Each draw converts both to the view's own coordinates, lays down the shadow rings,
 * then fills the shape over them.
 */
#include "ui/PopoverBackgroundView.h"

#include "ui/BezierPath.h"
#include "ui/GestureRecognizers.h"
#include "ui/GraphicsContext.h"

namespace ui {

namespace {

// The arrow as a triangle whose base reaches a point into the card, so that no seam shows where they meet.
std::shared_ptr<BezierPath> arrowPath(const PopoverArrow& arrow, double grow) {
    // `grow` widens the base only; tip and depth stay put. With grow 0 and an up arrow tipped at y
    // 100, the base runs 13 points either side of the tip at y 114, one past a card edge at 113.
    const double half = popoverArrowWidth / 2 + grow;
    const double depth = popoverArrowHeight + 1;
    const Point tip = arrow.tip;
    Point a, b;
    switch (arrow.direction) {
    case PopoverArrowDirection::down:
        a = {tip.x - half, tip.y - depth};
        b = {tip.x + half, tip.y - depth};
        break;
    case PopoverArrowDirection::left:
        a = {tip.x + depth, tip.y - half};
        b = {tip.x + depth, tip.y + half};
        break;
    case PopoverArrowDirection::right:
        a = {tip.x - depth, tip.y - half};
        b = {tip.x - depth, tip.y + half};
        break;
    default:
        a = {tip.x - half, tip.y + depth};
        b = {tip.x + half, tip.y + depth};
        break;
    }
    auto path = std::make_shared<BezierPath>();
    path->moveTo(a);
    path->addLineTo(tip);
    path->addLineTo(b);
    path->close();
    return path;
}

} // namespace

PopoverBackgroundView::PopoverBackgroundView(const Rect& bounds, const Rect& card, std::optional<PopoverArrow> arrow,
                                             Color fill, std::function<void()> touchedBeside)
    : Subclass(bounds), card_(card), arrow_(arrow), fill_(std::move(fill)) {
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction("touchedBeside", [touchedBeside = std::move(touchedBeside)](GestureRecognizer&) {
        if (touchedBeside) {
            touchedBeside();
        }
    });
    addGestureRecognizer(tap);
}

void PopoverBackgroundView::draw(GraphicsContext& context, const Rect&) {
    // This view's corner in the window. Subtracting it gives drawing coordinates: with an origin
    // of (0, 20), a card at y 100 is drawn at 80.
    const Point origin = convertTo(Point{0, 0}, nullptr);
    const Rect card = card_.offsetBy(-origin.x, -origin.y);
    std::optional<PopoverArrow> arrow = arrow_;
    if (arrow) {
        arrow->tip = {arrow->tip.x - origin.x, arrow->tip.y - origin.y};
    }
    // A shadow fading over a few points: rings of faint black, each a point wider.
    for (int ring = 4; ring >= 1; --ring) {
        context.saveGState();
        // The rings are filled whole and overlap, so the tint adds up: 3.5% in the outermost,
        // about 13% where all four lie.
        context.setFillColor(Color::rgba(0, 0, 0, 0.035));
        context.fill(*BezierPath::roundedRect(card.insetBy(-ring, -ring), popoverCornerRadius + ring));
        if (arrow) {
            context.fill(*arrowPath(*arrow, ring));
        }
        context.restoreGState();
    }
    context.saveGState();
    context.setFillColor(fill_);
    context.fill(*BezierPath::roundedRect(card, popoverCornerRadius));
    if (arrow) {
        context.fill(*arrowPath(*arrow, 0));
    }
    context.restoreGState();
}

} // namespace ui
