/*
 * Draws a spinner as eight spokes and ties its visibility to whether it is animating. Starting,
 * stopping and changing hidesWhenStopped all go through updateHidden, while the size follows from
 * the style alone.
 */
#include "ui/ActivityIndicatorView.h"

#include "ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {

Size sizeOf(ActivityIndicatorView::Style style) {
    return style == ActivityIndicatorView::Style::large ? Size{37, 37} : Size{20, 20};
}

} // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style) : Subclass(Rect(Point{}, sizeOf(style))), style_(style) {
    setUserInteractionEnabled(false);
    // Hides a new indicator at once, since it begins stopped with hidesWhenStopped_ on.
    updateHidden();
}

void ActivityIndicatorView::setStyle(Style style) {
    style_ = style;
    // The size depends on the style, so layout has to ask for it again.
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(std::optional<Color> color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    updateHidden();
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    updateHidden();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    updateHidden();
}

void ActivityIndicatorView::updateHidden() {
    if (hidesWhenStopped_) {
        setHidden(!animating_);
    }
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    return sizeOf(style_);
}

Size ActivityIndicatorView::sizeThatFits(Size size) const {
    (void)size;
    return intrinsicContentSize();
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    auto base = color_.value_or(Color::secondaryLabel()).getRGBA().value_or(Color::RGBA{});
    context.saveGState();
    context.setLineWidth(radius / 5);
    context.setLineCap(LineCap::round);
    constexpr int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        double angle = 2 * std::numbers::pi * i / spokes;
        double c = std::cos(angle), s = std::sin(angle);
        auto path = BezierPath::create();
        path->moveTo({b.midX() + c * radius * 0.45, b.midY() + s * radius * 0.45});
        path->addLineTo({b.midX() + c * radius * 0.9, b.midY() + s * radius * 0.9});
        // Opacity rises around the circle: 0.25 of the colour's own alpha at spoke 0, 0.625 at
        // spoke 4 and about 0.91 at spoke 7.
        context.setStrokeColor(Color::rgba(base.red, base.green, base.blue, base.alpha * (0.25 + 0.75 * i / spokes)));
        context.strokePath(*path);
    }
    context.restoreGState();
}

std::string ActivityIndicatorView::debugDetails() const {
    return animating_ ? "animating" : "";
}

} // namespace ui
