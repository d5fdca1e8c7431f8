#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>

namespace ui {

// A blur by its material: what lies behind is blurred, then covered by the material's translucent tint for the
// light or dark style of the view's traits.
struct BlurEffect {
    enum class Style {
        extraLight,
        light,
        dark,
        regular,
        prominent,
        systemUltraThinMaterial,
        systemThinMaterial,
        systemMaterial,
        systemThickMaterial,
        systemChromeMaterial,
    };
    Style style = Style::systemMaterial;
    // How far what lies behind is blurred, in points: far enough that text behind reads only as a smudge.
    static constexpr double radius = 10;

    bool operator==(const BlurEffect&) const = default;
    // What the blur looks like over content, for the traits.
    Color tint(const TraitCollection& traits) const;
};

// Shows an effect behind its content view, to which subviews go.
class VisualEffectView : public fnd::Subclass<VisualEffectView, View> {
public:
    static void describe(fnd::ClassBuilder<VisualEffectView>& builder) { builder.name("VisualEffectView"); }
    explicit VisualEffectView(std::optional<BlurEffect> effect = std::nullopt);

    const std::optional<BlurEffect>& effect() const { return effect_; }
    void setEffect(std::optional<BlurEffect> effect);
    // Fills the view, resized with it.
    const std::shared_ptr<View>& contentView();

    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

private:
    std::optional<BlurEffect> effect_;
    std::shared_ptr<View> contentView_;
};

} // namespace ui
