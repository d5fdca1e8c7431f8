/*
 * Builds themes and keeps the process-wide one. The constructor only stores its arguments, while
 * defaultTheme() derives a full set from a single tint. The shared theme lives in a function-local
 * static that current() and setCurrent() both reach through currentTheme(), so either may be
 * called first.
 */
#include "Configuration/Theme.h"

#include "Configuration/ColorHelpers.h"

#include <utility>

namespace brivant {

// Arguments are matched by position, and long runs of them share the type ui::Color. Two swapped
// colours still compile, so check each call against this order when adding or moving a parameter.
Theme::Theme(ui::Color primaryTintColor, ui::Color primaryNavBarBackgroundColor, ui::Color primaryNavBarTintColor,
             ui::Color primaryNavBarTitleColor, ui::Color primaryNavBarShadowColor, ui::Color primaryBackgroundColor,
             ui::Color marginBackgroundColor, ui::Color imagePlaceholderBackgroundColor, ui::Color primaryTextColor,
             ui::Color secondaryTextColor, ui::Color warningTextColor, ui::Color primaryButtonColor,
             ui::Color primaryButtonTextColor, ui::Color destructiveButtonColor, ui::Color destructiveButtonTextColor,
             double buttonBorderWidth, double buttonCornerRadius, ui::Color groupedNavBarBackgroundColor,
             ui::Color groupedNavBarTintColor, ui::Color groupedNavBarTitleColor, ui::Color groupedNavBarShadowColor,
             ui::Color groupedBackgroundColor, ui::Color groupedCellBackgroundColor)
    : primaryTintColor_(std::move(primaryTintColor)),
      primaryNavBarBackgroundColor_(std::move(primaryNavBarBackgroundColor)),
      primaryNavBarTintColor_(std::move(primaryNavBarTintColor)),
      primaryNavBarTitleColor_(std::move(primaryNavBarTitleColor)),
      primaryNavBarShadowColor_(std::move(primaryNavBarShadowColor)),
      primaryBackgroundColor_(std::move(primaryBackgroundColor)),
      marginBackgroundColor_(std::move(marginBackgroundColor)),
      imagePlaceholderBackgroundColor_(std::move(imagePlaceholderBackgroundColor)),
      primaryTextColor_(std::move(primaryTextColor)), secondaryTextColor_(std::move(secondaryTextColor)),
      warningTextColor_(std::move(warningTextColor)), primaryButtonColor_(std::move(primaryButtonColor)),
      primaryButtonTextColor_(std::move(primaryButtonTextColor)),
      destructiveButtonColor_(std::move(destructiveButtonColor)),
      destructiveButtonTextColor_(std::move(destructiveButtonTextColor)), buttonBorderWidth_(buttonBorderWidth),
      buttonCornerRadius_(buttonCornerRadius), groupedNavBarBackgroundColor_(std::move(groupedNavBarBackgroundColor)),
      groupedNavBarTintColor_(std::move(groupedNavBarTintColor)),
      groupedNavBarTitleColor_(std::move(groupedNavBarTitleColor)),
      groupedNavBarShadowColor_(std::move(groupedNavBarShadowColor)),
      groupedBackgroundColor_(std::move(groupedBackgroundColor)),
      groupedCellBackgroundColor_(std::move(groupedCellBackgroundColor)) {}

std::shared_ptr<Theme> Theme::defaultTheme(const ui::Color& tintColor) {
    using C = ui::Color;
    // Picks the label that contrasts with the tint, because the tint also fills the primary
    // button: a dark tint gets white text, any other gets black.
    C buttonText = isDarkBackgroundForText(tintColor) ? C::white() : C::black();
    // Both navigation bars take the same colour as the screen background of their set and a clear
    // shadow. The two numbers are the border width 1.0 and the corner radius 14.0, in that order.
    return std::make_shared<Theme>(tintColor, C::systemBackground(), tintColor, C::label(), C::clear(),
                                   C::systemBackground(), C::systemGray5(), C::tertiarySystemFill(), C::label(),
                                   C::secondaryLabel(), C::systemRed(), tintColor, buttonText, C::systemRed(),
                                   C::white(), 1.0, 14.0, C::systemGroupedBackground(), tintColor, C::label(),
                                   C::clear(), C::systemGroupedBackground(), C::secondarySystemGroupedBackground());
}

namespace {
// Created on first read or write; the static's initialisation is the one-time guard.
std::shared_ptr<Theme>& currentTheme() {
    static std::shared_ptr<Theme> theme = Theme::defaultTheme(ui::Color::systemBlue());
    return theme;
}
} // namespace

// Hands out a shared pointer of its own, so the caller's theme survives a later setCurrent().
std::shared_ptr<Theme> Theme::current() {
    return currentTheme();
}

void Theme::setCurrent(std::shared_ptr<Theme> theme) {
    // Ignoring null keeps the slot filled, so the result of current() can be dereferenced without
    // a check.
    if (theme) {
        currentTheme() = std::move(theme);
    }
}

} // namespace brivant
