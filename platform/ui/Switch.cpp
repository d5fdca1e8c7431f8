/*
 * Draws a fixed-size on/off control and flips its state on a tap, with each setter asking for a
 * redraw.
 */
#include "ui/Switch.h"

#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

// Only the frame's origin is used; whatever size is passed becomes 51 by 31.
Switch::Switch(const Rect& frame) : Subclass(Rect(frame.origin, {51, 31})) {}

void Switch::setOn(bool on, bool animated) {
    (void)animated; // the thumb's slide is not modelled: the new state shows at once
    on_ = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> color) {
    onTint_ = std::move(color);
    setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<Color> color) {
    thumbTint_ = std::move(color);
    setNeedsDisplay();
}

void Switch::handleTap(Point location) {
    (void)location;
    // Keeps the switch alive until the last action is sent, even if a handler drops the other
    // references. Handlers of touchDown still see the old value, the later ones the new.
    auto self = shared_from_this();
    sendActions(ControlEvents::touchDown);
    setOn(!on_, true);
    sendActions(ControlEvents::touchUpInside);
    sendActions(ControlEvents::valueChanged);
    sendActions(ControlEvents::primaryActionTriggered);
}

Size Switch::sizeThatFits(Size size) const {
    (void)size;
    return intrinsicContentSize();
}

void Switch::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect track(0, 0, 51, 31);
    context.saveGState();
    if (!isEnabled()) {
        context.setAlpha(0.5);
    }
    context.setFillColor(on_ ? onTint_.value_or(Color::systemGreen()) : Color::systemGray5());
    context.fill(*BezierPath::roundedRect(track, 15.5));
    // The 27-wide thumb keeps 2 from either end: on, it spans 22 to 49 of 51; off, 2 to 29.
    double x = on_ ? track.maxX() - 29 : track.minX() + 2;
    context.setFillColor(thumbTint_.value_or(Color::white()));
    context.fill(*BezierPath::ovalIn(Rect(x, 2, 27, 27)));
    context.restoreGState();
}

std::string Switch::debugDetails() const {
    std::string details = Control::debugDetails();
    return details.empty() ? (on_ ? "on" : "off") : details + (on_ ? " on" : " off");
}

} // namespace ui
