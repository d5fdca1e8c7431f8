#include "Components/CustomButton.h"

#include "ui/Font.h"

#include <array>
#include <cmath>
#include <utility>

namespace brivant {

namespace {

// Tint, background and border of a style's normal state.
std::array<ui::Color, 3> normalColors(ButtonStyle style, const Theme& theme) {
    switch (style) {
    case ButtonStyle::danger:
        return {theme.destructiveButtonTextColor(), theme.destructiveButtonColor(), ui::Color::clear()};
    case ButtonStyle::outline:
        return {theme.primaryTintColor(), ui::Color::clear(), theme.primaryTintColor()};
    case ButtonStyle::textOnly:
        return {theme.primaryTintColor(), ui::Color::clear(), ui::Color::clear()};
    case ButtonStyle::primary:
        break;
    }
    return {theme.primaryButtonTextColor(), theme.primaryButtonColor(), ui::Color::clear()};
}

// A clear colour stays clear; any other takes the step's alpha.
ui::Color faded(const ui::Color& color, double alpha) {
    return color == ui::Color::clear() ? ui::Color::clear() : color.withAlphaComponent(alpha);
}

} // namespace

CustomButton::Colors::Colors(ButtonStyle style, const Theme& theme) : Colors(normalColors(style, theme)) {}

CustomButton::Colors::Colors(const ui::Color& tint, const ui::Color& background, const ui::Color& border)
    : normalTintColor(tint), normalBackgroundColor(background), normalBorderColor(border),
      highlightedTintColor(faded(tint, 0.7)), highlightedBackgroundColor(faded(background, 0.7)),
      highlightedBorderColor(faded(border, 0.7)), disabledTintColor(faded(tint, 0.3)),
      disabledBackgroundColor(faded(background, 0.3)), disabledBorderColor(faded(border, 0.3)) {}

std::shared_ptr<CustomButton> CustomButton::create(ButtonStyle style, std::shared_ptr<Theme> theme) {
    auto button = std::make_shared<CustomButton>(ui::ButtonType::custom);
    button->configureWithStyle(style, std::move(theme));
    return button;
}

CustomButton::CustomButton(ui::ButtonType type) : CustomButton(ui::Rect{}, type) {}

CustomButton::CustomButton(const ui::Rect& frame, ui::ButtonType type)
    : Subclass(frame, type), currentTheme_(Theme::current()), currentColors_(ButtonStyle::primary, *currentTheme_) {}

void CustomButton::configureWithStyle(ButtonStyle style, std::shared_ptr<Theme> theme) {
    if (buttonType() != ui::ButtonType::custom) {
        return;
    }
    currentStyle_ = style;
    currentTheme_ = theme ? std::move(theme) : Theme::current();
    currentColors_ = Colors(style, *currentTheme_);
    setTintColor(currentTheme_->primaryTintColor());
    applyStyle();
}

void CustomButton::configureWithImage(const std::shared_ptr<ui::Image>& image) {
    for (auto state : {ui::ControlState::normal, ui::ControlState::highlighted, ui::ControlState::selected,
                       ui::ControlState::disabled}) {
        setImage(image, state);
    }
    ui::EdgeInsets content = contentEdgeInsets();
    content.left += 5;
    setContentEdgeInsets(content);
    setImageEdgeInsets({0, -10, 0, 0});
}

void CustomButton::applyStyle() {
    double size = ui::FontDescriptor::preferred(ui::TextStyle::headline, traitCollection()).pointSize();
    size = (std::isfinite(size) && size > 0) ? size + 1 : 18;
    titleLabel()->setFont(ui::Font::boldSystemFont(size));
    setTitleColor(currentColors_.normalTintColor, ui::ControlState::normal);
    setTitleColor(currentColors_.highlightedTintColor, ui::ControlState::highlighted);
    setTitleColor(currentColors_.highlightedTintColor, ui::ControlState::selected);
    setTitleColor(currentColors_.disabledTintColor, ui::ControlState::disabled);
    layer()->setBorderWidth(currentTheme_->buttonBorderWidth());
    layer()->setCornerRadius(currentTheme_->buttonCornerRadius());
    updateStateColors(currentColors_);
}

void CustomButton::updateStateColors(const Colors& colors) {
    const ui::Color* tint = &colors.disabledTintColor;
    const ui::Color* background = &colors.disabledBackgroundColor;
    const ui::Color* border = &colors.disabledBorderColor;
    if (isEnabled() && (isHighlighted() || isSelected())) {
        tint = &colors.highlightedTintColor;
        background = &colors.highlightedBackgroundColor;
        border = &colors.highlightedBorderColor;
    } else if (isEnabled()) {
        tint = &colors.normalTintColor;
        background = &colors.normalBackgroundColor;
        border = &colors.normalBorderColor;
    }
    setBackgroundColor(*background);
    layer()->setBorderColor(*border);
    imageView()->setTintColor(*tint);
}

void CustomButton::setHighlighted(bool highlighted) {
    Subclass::setHighlighted(highlighted);
    updateStateColors(currentColors_);
}

void CustomButton::setSelected(bool selected) {
    Subclass::setSelected(selected);
    updateStateColors(currentColors_);
}

void CustomButton::setEnabled(bool enabled) {
    Subclass::setEnabled(enabled);
    updateStateColors(currentColors_);
}

void CustomButton::layoutSubviews() {
    Subclass::layoutSubviews();
    layer()->setBorderWidth(currentTheme_->buttonBorderWidth());
    layer()->setCornerRadius(currentTheme_->buttonCornerRadius());
}

void CustomButton::tintColorDidChange() {
    Subclass::tintColorDidChange();
    applyStyle();
}

void CustomButton::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    applyStyle();
}

} // namespace brivant
