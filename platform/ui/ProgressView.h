/*
 * Declares a horizontal progress bar that holds a fraction and two optional tints, from which
 * drawing and the accessibility value are derived on demand. An unset tint stays empty in its
 * getter; a default colour is chosen only while drawing.
 */
#pragma once

#include "ui/View.h"

namespace ui {

// A bar filled to a fraction of its width.
class ProgressView : public fnd::Subclass<ProgressView, View> {
public:
    static void describe(fnd::ClassBuilder<ProgressView>& builder) { builder.name("ProgressView"); }
    ProgressView() = default;
    explicit ProgressView(const Rect& frame) : Subclass(frame) {}

    float progress() const { return progress_; }
    // Clamped to 0...1.
    void setProgress(float progress, bool animated = false);
    const std::optional<Color>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> color);
    const std::optional<Color>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> color);

    // Only the height is fixed, at 4 points; the width is left to layout.
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 4}; }
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    std::optional<std::string> defaultAccessibilityValue() const override;
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTraits::updatesFrequently; }

private:
    float progress_ = 0;
    // Empty means the view's own tint colour, looked up at each draw.
    std::optional<Color> progressTint_;
    std::optional<Color> trackTint_;
};

} // namespace ui
