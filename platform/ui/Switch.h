#pragma once

#include "ui/Control.h"

namespace ui {

// An on/off control: a tap flips it and sends value changed (and the primary action). Setting the value in code
// sends nothing.
class Switch : public fnd::Subclass<Switch, Control> {
public:
    static void describe(fnd::ClassBuilder<Switch>& builder) { builder.name("Switch"); }
    Switch() : Switch(Rect{}) {}
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    // The track colour while on (green by default); the thumb's colour (white by default).
    const std::optional<Color>& onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> color);
    const std::optional<Color>& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> color);

    void handleTap(Point location) override;
    Size intrinsicContentSize() const override { return {51, 31}; }
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::optional<std::string> defaultAccessibilityValue() const override { return on_ ? "1" : "0"; }
    AccessibilityTraits defaultAccessibilityTraits() const override {
        return Control::defaultAccessibilityTraits() | AccessibilityTraits::button;
    }

private:
    bool on_ = false;
    std::optional<Color> onTint_;
    std::optional<Color> thumbTint_;
};

} // namespace ui
