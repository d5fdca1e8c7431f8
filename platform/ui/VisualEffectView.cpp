/*
 * Shows a blur in two parts: the layer blurs the backdrop by a radius, and the view's own drawing
 * lays a translucent tint over it. Setting an effect changes both, the radius directly and the
 * tint through a redraw, so they stay in step. The tint is worked out at draw time from the view's
 * current traits, not stored.
 */
#include "ui/VisualEffectView.h"

#include "ui/GraphicsContext.h"

namespace ui {

Color BlurEffect::tint(const TraitCollection& traits) const {
    bool dark = traits.userInterfaceStyle == UserInterfaceStyle::dark;
    auto material = [&](double alpha) {
        return dark ? Color::whiteAlpha(0.11, alpha) : Color::whiteAlpha(0.97, alpha);
    };
    switch (style) {
    case Style::extraLight:
        return Color::whiteAlpha(0.97, 0.8);
    case Style::light:
        return Color::whiteAlpha(0.97, 0.6);
    case Style::dark:
        return Color::whiteAlpha(0.11, 0.73);
    case Style::systemUltraThinMaterial:
        return material(0.45);
    case Style::systemThinMaterial:
        return material(0.6);
    case Style::systemThickMaterial:
    case Style::prominent:
        return material(0.9);
    case Style::systemChromeMaterial:
        return material(0.82);
    case Style::regular:
    case Style::systemMaterial:
        break;
    }
    // Reached by regular and systemMaterial. Like the other materials it follows the traits: 0.11
    // white in dark style, 0.97 otherwise, here at alpha 0.75.
    return material(0.75);
}

VisualEffectView::VisualEffectView(std::optional<BlurEffect> effect) {
    setEffect(effect);
}

void VisualEffectView::setEffect(std::optional<BlurEffect> effect) {
    effect_ = effect;
    layer()->setBackdropBlurRadius(effect ? BlurEffect::radius : 0);
    setNeedsDisplay();
}

const std::shared_ptr<View>& VisualEffectView::contentView() {
    // Made on first use, so a view whose content is never asked for gets no extra subview.
    if (!contentView_) {
        contentView_ = View::create(bounds());
        contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        addSubview(contentView_);
    }
    return contentView_;
}

void VisualEffectView::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    if (effect_) {
        context.saveGState();
        context.setFillColor(effect_->tint(traitCollection()));
        context.fill(bounds());
        context.restoreGState();
    }
}

std::string VisualEffectView::debugDetails() const {
    return effect_ ? "blur" : "";
}

} // namespace ui
