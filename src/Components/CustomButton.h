#pragma once

#include "Components/ButtonStyle.h"
#include "Configuration/Theme.h"
#include "ui/Button.h"

#include <array>
#include <memory>
#include <optional>

namespace brivant {

// The themed button of every screen: a style picks its colours from a theme, with fixed transparency steps for the
// highlighted (or selected) and disabled states; a bold title that follows the user's text size; border width and
// corner radius from the theme. It re-applies its look when its state, tint or traits change. A title label of other
// than one line wraps within the button's width and content insets, its lines aligned as the content is, and the
// button grows with its lines. Main thread only.
class CustomButton : public fnd::Subclass<CustomButton, ui::Button> {
public:
    static void describe(fnd::ClassBuilder<CustomButton>& builder) { builder.name("CustomButton"); }

    // Title and image (tint), background and layer border colours for each state.
    struct Colors {
        Colors(ButtonStyle style, const Theme& theme);

        ui::Color normalTintColor, normalBackgroundColor, normalBorderColor;
        ui::Color highlightedTintColor, highlightedBackgroundColor, highlightedBorderColor;
        ui::Color disabledTintColor, disabledBackgroundColor, disabledBorderColor;

    private:
        // The other states from the normal colours.
        Colors(const ui::Color& tint, const ui::Color& background, const ui::Color& border);
        explicit Colors(const std::array<ui::Color, 3>& normal) : Colors(normal[0], normal[1], normal[2]) {}
    };

    // A custom-type button configured with the style and theme.
    static std::shared_ptr<CustomButton> create(ButtonStyle style, std::shared_ptr<Theme> theme);

    // No style yet: the primary colours of the current theme are stored and first applied by a configuration or a
    // change of state, tint or traits.
    explicit CustomButton(ui::ButtonType type = ui::ButtonType::custom);
    explicit CustomButton(const ui::Rect& frame, ui::ButtonType type = ui::ButtonType::custom);

    const std::optional<ButtonStyle>& currentStyle() const { return currentStyle_; }
    const std::shared_ptr<Theme>& currentTheme() const { return currentTheme_; }
    const Colors& currentColors() const { return currentColors_; }

    // Buttons of any other than the custom type are left exactly as they are. A null theme means the current one.
    virtual void configureWithStyle(ButtonStyle style, std::shared_ptr<Theme> theme);
    // The image in every state, set off from the title.
    virtual void configureWithImage(const std::shared_ptr<ui::Image>& image);
    virtual void applyStyle();
    virtual void updateStateColors(const Colors& colors);

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    ui::Size intrinsicContentSize() const override;
    std::optional<ui::Size> intrinsicContentSizeAtWidth(double width) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

protected:
    void boundsDidChange(const ui::Rect& oldBounds) override;

private:
    bool wrapsTitle() const;
    // The title wrapped in a content area of that width (0: unlimited), beside the image.
    ui::Size wrappedTitleSize(double areaWidth) const;
    void placeWrappedTitle();

    std::optional<ButtonStyle> currentStyle_;
    std::shared_ptr<Theme> currentTheme_;
    Colors currentColors_;
};

} // namespace brivant
