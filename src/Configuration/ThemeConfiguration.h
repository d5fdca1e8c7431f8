#pragma once

#include "Configuration/ParseError.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brivant {

// One colour variant of the definition's "theme". Colours stay unchecked colour texts until a theme is built.
struct ThemeColorsConfiguration {
    std::string name;
    std::optional<std::string> primaryTintColor;
    std::optional<std::string> primaryNavBarBackgroundColor;
    std::optional<std::string> primaryNavBarTintColor;
    std::optional<std::string> primaryNavBarTitleColor;
    bool primaryNavBarShadowHidden = false;
    std::optional<std::string> primaryNavBarShadowColor;
    std::optional<std::string> primaryBackgroundColor;
    std::optional<std::string> marginBackgroundColor;
    std::optional<std::string> imagePlaceholderBackgroundColor;
    std::optional<std::string> primaryTextColor;
    std::optional<std::string> secondaryTextColor;
    std::optional<std::string> warningTextColor;
    std::optional<std::string> primaryButtonColor;
    std::optional<std::string> primaryButtonTextColor;
    std::optional<std::string> destructiveButtonColor;
    std::optional<std::string> destructiveButtonTextColor;
    std::optional<std::string> groupedNavBarBackgroundColor;
    std::optional<std::string> groupedNavBarTintColor;
    std::optional<std::string> groupedNavBarTitleColor;
    bool groupedNavBarShadowHidden = false;
    std::optional<std::string> groupedNavBarShadowColor;
    std::optional<std::string> groupedBackgroundColor;
    std::optional<std::string> groupedCellBackgroundColor;

    // Only "name" is required; a value of another kind reads as absent (a flag as false).
    static std::expected<ThemeColorsConfiguration, ParseError> parse(const fnd::Json& json);

    // The definition's keys, for the reader and the archive alike. The archive writes the flags always and
    // requires them (as Booleans) with "name"; absent colours are left out.
    static constexpr auto codingKeys() {
        using T = ThemeColorsConfiguration;
        return std::tuple{
            fnd::field("name", &T::name),
            fnd::field("primary_tint_color", &T::primaryTintColor),
            fnd::field("primary_nav_bar_background_color", &T::primaryNavBarBackgroundColor),
            fnd::field("primary_nav_bar_tint_color", &T::primaryNavBarTintColor),
            fnd::field("primary_nav_bar_title_color", &T::primaryNavBarTitleColor),
            fnd::field("primary_nav_bar_shadow_hidden", &T::primaryNavBarShadowHidden),
            fnd::field("primary_nav_bar_shadow_color", &T::primaryNavBarShadowColor),
            fnd::field("primary_background_color", &T::primaryBackgroundColor),
            fnd::field("margin_background_color", &T::marginBackgroundColor),
            fnd::field("image_placeholder_background_color", &T::imagePlaceholderBackgroundColor),
            fnd::field("primary_text_color", &T::primaryTextColor),
            fnd::field("secondary_text_color", &T::secondaryTextColor),
            fnd::field("warning_text_color", &T::warningTextColor),
            fnd::field("primary_button_color", &T::primaryButtonColor),
            fnd::field("primary_button_text_color", &T::primaryButtonTextColor),
            fnd::field("destructive_button_color", &T::destructiveButtonColor),
            fnd::field("destructive_button_text_color", &T::destructiveButtonTextColor),
            fnd::field("grouped_nav_bar_background_color", &T::groupedNavBarBackgroundColor),
            fnd::field("grouped_nav_bar_tint_color", &T::groupedNavBarTintColor),
            fnd::field("grouped_nav_bar_title_color", &T::groupedNavBarTitleColor),
            fnd::field("grouped_nav_bar_shadow_hidden", &T::groupedNavBarShadowHidden),
            fnd::field("grouped_nav_bar_shadow_color", &T::groupedNavBarShadowColor),
            fnd::field("grouped_background_color", &T::groupedBackgroundColor),
            fnd::field("grouped_cell_background_color", &T::groupedCellBackgroundColor),
        };
    }

    bool operator==(const ThemeColorsConfiguration&) const = default;
};

// The definition's "theme": button metrics as number texts and the colour variants in document order.
struct ThemeConfiguration {
    std::optional<std::string> buttonBorderWidth;
    std::optional<std::string> buttonCornerRadius;
    std::vector<ThemeColorsConfiguration> variants;

    // The first variant's error ends the read; "variants" that is not a list of objects reads as empty.
    static std::expected<ThemeConfiguration, ParseError> parse(const fnd::Json& json);

    // The first variant named exactly "light" or "dark".
    std::optional<ThemeColorsConfiguration> light() const;
    std::optional<ThemeColorsConfiguration> dark() const;

    // The archive requires "variants" and writes each metric only when present.
    static constexpr auto codingKeys() {
        using T = ThemeConfiguration;
        return std::tuple{fnd::field("variants", &T::variants),
                          fnd::field("button_border_width", &T::buttonBorderWidth),
                          fnd::field("button_corner_radius", &T::buttonCornerRadius)};
    }

    bool operator==(const ThemeConfiguration&) const = default;
};

} // namespace brivant
