#pragma once

#include "ui/Control.h"

namespace ui {

// A value between a minimum and a maximum chosen along a track. A tap moves the thumb to where it lands and sends
// value changed; setting the value in code clamps it and sends nothing.
class Slider : public fnd::Subclass<Slider, Control> {
public:
    static void describe(fnd::ClassBuilder<Slider>& builder) { builder.name("Slider"); }
    Slider() = default;
    explicit Slider(const Rect& frame) : Subclass(frame) {}

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    // The value and the other bound follow a bound that passes them.
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    const std::optional<Color>& minimumTrackTintColor() const { return minimumTrack_; }
    void setMinimumTrackTintColor(std::optional<Color> color);
    const std::optional<Color>& maximumTrackTintColor() const { return maximumTrack_; }
    void setMaximumTrackTintColor(std::optional<Color> color);

    // The value a point of the track stands for.
    float valueAt(Point location) const;

    void handleTap(Point location) override;
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 31}; }
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::optional<std::string> defaultAccessibilityValue() const override;
    AccessibilityTraits defaultAccessibilityTraits() const override {
        return Control::defaultAccessibilityTraits() | AccessibilityTraits::adjustable;
    }

private:
    static constexpr double thumbSize = 28;
    double fraction() const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    std::optional<Color> minimumTrack_;
    std::optional<Color> maximumTrack_;
};

} // namespace ui
