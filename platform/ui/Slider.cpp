/*
 * Keeps a value inside a range and maps it to and from thumb positions along a track. A tap
 * becomes a value through valueAt, setValue clamps and stores it, and draw turns the stored value
 * back into a thumb position through fraction. Both directions leave one thumb width out of the
 * track, so the thumb does not stick out at either end.
 */
#include "ui/Slider.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

void Slider::setValue(float value, bool animated) {
    (void)animated;
    value_ = std::clamp(value, minimum_, maximum_);
    setNeedsDisplay();
}

// The maximum rises first because std::clamp needs its low bound at or below its high one. With a
// range of 0 to 1, a minimum of 5 leaves minimum, maximum and value all at 5.
void Slider::setMinimumValue(float minimum) {
    minimum_ = minimum;
    maximum_ = std::max(maximum_, minimum);
    setValue(value_);
}

void Slider::setMaximumValue(float maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum);
    setValue(value_);
}

void Slider::setMinimumTrackTintColor(std::optional<Color> color) {
    minimumTrack_ = std::move(color);
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(std::optional<Color> color) {
    maximumTrack_ = std::move(color);
    setNeedsDisplay();
}

double Slider::fraction() const {
    return maximum_ > minimum_ ? double(value_ - minimum_) / double(maximum_ - minimum_) : 0;
}

float Slider::valueAt(Point location) const {
    double travel = bounds().width() - thumbSize;
    // The thumb's centre follows the tap. With a width of 128 from x 0 and a range of 0 to 1,
    // travel is 100 and x 64 gives (64 - 14) / 100 = 0.5.
    double f = travel > 0 ? std::clamp((location.x - bounds().minX() - thumbSize / 2) / travel, 0.0, 1.0) : 0;
    return minimum_ + float(f) * (maximum_ - minimum_);
}

void Slider::handleTap(Point location) {
    // Holds the slider for the whole tap, since an action handler may drop the last other
    // reference to it.
    auto self = shared_from_this();
    sendActions(ControlEvents::touchDown);
    float before = value_;
    setValue(valueAt(location));
    if (value_ != before) {
        sendActions(ControlEvents::valueChanged);
    }
    sendActions(ControlEvents::touchUpInside);
}

void Slider::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    double travel = std::max(0.0, b.width() - thumbSize);
    double thumbX = b.minX() + travel * fraction();
    double midY = b.midY();
    context.saveGState();
    if (!isEnabled()) {
        context.setAlpha(0.5);
    }
    context.setFillColor(maximumTrack_.value_or(Color::systemGray4()));
    context.fill(*BezierPath::roundedRect(Rect(b.minX(), midY - 2, b.width(), 4), 2));
    context.setFillColor(minimumTrack_.value_or(tintColor()));
    context.fill(*BezierPath::roundedRect(Rect(b.minX(), midY - 2, thumbX + thumbSize / 2 - b.minX(), 4), 2));
    context.setFillColor(Color::white());
    context.fill(*BezierPath::ovalIn(Rect(thumbX, midY - thumbSize / 2, thumbSize, thumbSize)));
    context.setStrokeColor(Color::systemGray4());
    context.strokePath(
        *BezierPath::ovalIn(Rect(thumbX + 0.5, midY - thumbSize / 2 + 0.5, thumbSize - 1, thumbSize - 1)));
    context.restoreGState();
}

std::optional<std::string> Slider::defaultAccessibilityValue() const {
    return fmt::format("{}%", std::lround(fraction() * 100));
}

std::string Slider::debugDetails() const {
    std::string details = Control::debugDetails();
    std::string value = fmt::format("value={:g}", value_);
    return details.empty() ? value : details + " " + value;
}

} // namespace ui
