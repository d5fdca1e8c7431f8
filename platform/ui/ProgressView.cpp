/*
 * Stores a fraction between 0 and 1 and draws it as the filled part of a track; the setters only
 * store and ask for a redraw, and drawing reads the stored values afresh.
 */
#include "ui/ProgressView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

void ProgressView::setProgress(float progress, bool animated) {
    (void)animated;
    // NaN is tested first because clamping would let it through and the fill would get a NaN
    // width.
    progress_ = std::isnan(progress) ? 0 : std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> color) {
    progressTint_ = std::move(color);
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> color) {
    trackTint_ = std::move(color);
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    context.saveGState();
    context.setFillColor(trackTint_.value_or(Color::systemGray5()));
    context.fill(b);
    context.setFillColor(progressTint_.value_or(tintColor()));
    // Painted over the track: a 200-point bar at 0.25 gets a 50-point fill.
    context.fill(Rect(b.minX(), b.minY(), b.width() * progress_, b.height()));
    context.restoreGState();
}

std::optional<std::string> ProgressView::defaultAccessibilityValue() const {
    // Rounds to a whole percent, so 0.256 reads as 26%.
    return fmt::format("{}%", std::lround(progress_ * 100));
}

std::string ProgressView::debugDetails() const {
    return fmt::format("progress={:g}", progress_);
}

} // namespace ui
