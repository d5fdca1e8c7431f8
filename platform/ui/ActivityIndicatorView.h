#pragma once

#include "ui/View.h"

namespace ui {

// A spinner: shown while animating; hidden while stopped when it hides when stopped (the default).
class ActivityIndicatorView : public fnd::Subclass<ActivityIndicatorView, View> {
public:
    static void describe(fnd::ClassBuilder<ActivityIndicatorView>& builder) { builder.name("ActivityIndicatorView"); }
    enum class Style { medium, large };

    explicit ActivityIndicatorView(Style style = Style::medium);

    Style style() const { return style_; }
    void setStyle(Style style);
    // The spokes' colour; the secondary label colour by default.
    const std::optional<Color>& color() const { return color_; }
    void setColor(std::optional<Color> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTraits::updatesFrequently; }

private:
    void updateHidden();

    Style style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

} // namespace ui
