/*
 * Resolves the colours an app definition names into ui::Color values and assembles the Theme from
 * them. makeTheme starts from the default theme built around tintColor(), then replaces its
 * properties, for light and dark separately, wherever the definition gives a usable value. Absent
 * or unreadable values raise no error here; they fall back to the default. The small readers at
 * the top take a configuration field by member pointer and treat an absent variant like one that
 * sets nothing.
 */
#include "Configuration/AppDataTheme.h"

#include "Configuration/ColorHelpers.h"
#include "foundation/CLocaleNumber.h"
#include "foundation/UnicodeText.h"

#include <array>
#include <string_view>
#include <utility>

namespace brivant {

namespace {

// Absent text and text that colorFromHex cannot read look the same to callers, which then use a
// fallback.
std::optional<ui::Color> validColor(const std::optional<std::string>& hex) {
    return hex ? colorFromHex(*hex) : std::nullopt;
}

std::optional<ui::Color> variantColor(const std::optional<ThemeColorsConfiguration>& variant,
                                      std::optional<std::string> ThemeColorsConfiguration::*field) {
    return variant ? validColor((*variant).*field) : std::nullopt;
}

// An absent variant counts as not hidden.
bool variantFlag(const std::optional<ThemeColorsConfiguration>& variant, bool ThemeColorsConfiguration::*flag) {
    return variant && (*variant).*flag;
}

std::optional<std::string> variantText(const std::optional<ThemeColorsConfiguration>& variant,
                                       std::optional<std::string> ThemeColorsConfiguration::*field) {
    return variant ? (*variant).*field : std::nullopt;
}

// Read by the C locale's rules, so "1.5" means the same whatever the device's region.
double metric(const std::optional<std::string>& text, double fallback) {
    return text ? fnd::readCLocaleDouble(*text).value_or(fallback) : fallback;
}

// The name must be lower-cased already. The table holds functions, so a colour is made only for
// the match; an unlisted name such as "brown" gives system blue.
ui::Color namedTint(const std::string& lowerCased) {
    using C = ui::Color;
    static const std::array<std::pair<std::string_view, C (*)()>, 9> tints = {{
        {"blue", &C::systemBlue},
        {"green", &C::systemGreen},
        {"indigo", &C::systemIndigo},
        {"orange", &C::systemOrange},
        {"pink", &C::systemPink},
        {"purple", &C::systemPurple},
        {"red", &C::systemRed},
        {"teal", &C::systemTeal},
        {"yellow", &C::systemYellow},
    }};
    for (const auto& [name, color] : tints) {
        if (lowerCased == name) {
            return color();
        }
    }
    return C::systemBlue();
}

} // namespace

ui::Color AppData::tintColor() const {
    if (!appleSystemTintColor) {
        return ui::Color::systemBlue();
    }
    // "Teal" becomes "teal" and goes to the table; "Other" becomes "other" and goes on to the hex
    // text.
    std::string name = fnd::mapCase(*appleSystemTintColor, fnd::CaseMapping::lower);
    if (name != "other") {
        return namedTint(name);
    }
    auto hex = validColor(appleHexTintColor);
    if (!hex) {
        return ui::Color::systemBlue();
    }
    // Decided once here, so later appearance changes switch between two fixed colours.
    return ui::Color::dynamic(*hex, adjustedColorForBestContrast(*hex, ui::Color::black()));
}

// Hidden beats a colour: the hex of a hidden mode is ignored and that mode turns clear. With light
// hidden, dark shown and a valid dark hex, light is clear and dark is that hex; without the hex,
// dark takes the fallback.
ui::Color navBarShadowColor(bool lightHidden, const std::optional<std::string>& lightHex, bool darkHidden,
                            const std::optional<std::string>& darkHex, const ui::Color& fallback) {
    ui::Color base =
        ui::Color::dynamic(lightHidden ? ui::Color::clear() : fallback, darkHidden ? ui::Color::clear() : fallback);
    auto light = lightHidden ? std::nullopt : validColor(lightHex);
    auto dark = darkHidden ? std::nullopt : validColor(darkHex);
    // The base already differs by mode, which is why it can stand in for either side.
    return ui::Color::dynamic(light.value_or(base), dark.value_or(base));
}

std::shared_ptr<Theme> makeTheme(const AppData& appData) {
    std::shared_ptr<Theme> defaults = Theme::defaultTheme(appData.tintColor());
    if (!appData.themeConfiguration) {
        return defaults;
    }
    const ThemeConfiguration& configuration = *appData.themeConfiguration;
    const auto light = configuration.light();
    const auto dark = configuration.dark();
    // This reference and the fallbacks below borrow from defaults, which must live until the new
    // Theme is built.
    const Theme& d = *defaults;

    using V = ThemeColorsConfiguration;
    // Light and dark fall back independently: if only dark sets primaryTextColor, light keeps the
    // default.
    auto color = [&](std::optional<std::string> V::*field, const ui::Color& (Theme::*property)() const) {
        const ui::Color& fallback = (d.*property)();
        return ui::Color::dynamic(variantColor(light, field).value_or(fallback),
                                  variantColor(dark, field).value_or(fallback));
    };
    auto shadow = [&](bool V::*hidden, std::optional<std::string> V::*field, const ui::Color& fallback) {
        return navBarShadowColor(variantFlag(light, hidden), variantText(light, field), variantFlag(dark, hidden),
                                 variantText(dark, field), fallback);
    };

    // Arguments are positional and nearly all colours, so swapping two would compile and put them
    // on the wrong elements; keep to the order of Theme's constructor. The two button metrics come
    // from the configuration itself, so light and dark share them.
    return std::make_shared<Theme>(
        color(&V::primaryTintColor, &Theme::primaryTintColor),
        color(&V::primaryNavBarBackgroundColor, &Theme::primaryNavBarBackgroundColor),
        color(&V::primaryNavBarTintColor, &Theme::primaryNavBarTintColor),
        color(&V::primaryNavBarTitleColor, &Theme::primaryNavBarTitleColor),
        shadow(&V::primaryNavBarShadowHidden, &V::primaryNavBarShadowColor, d.primaryNavBarShadowColor()),
        color(&V::primaryBackgroundColor, &Theme::primaryBackgroundColor),
        color(&V::marginBackgroundColor, &Theme::marginBackgroundColor),
        color(&V::imagePlaceholderBackgroundColor, &Theme::imagePlaceholderBackgroundColor),
        color(&V::primaryTextColor, &Theme::primaryTextColor),
        color(&V::secondaryTextColor, &Theme::secondaryTextColor),
        color(&V::warningTextColor, &Theme::warningTextColor),
        color(&V::primaryButtonColor, &Theme::primaryButtonColor),
        color(&V::primaryButtonTextColor, &Theme::primaryButtonTextColor),
        color(&V::destructiveButtonColor, &Theme::destructiveButtonColor),
        color(&V::destructiveButtonTextColor, &Theme::destructiveButtonTextColor),
        metric(configuration.buttonBorderWidth, d.buttonBorderWidth()),
        metric(configuration.buttonCornerRadius, d.buttonCornerRadius()),
        color(&V::groupedNavBarBackgroundColor, &Theme::groupedNavBarBackgroundColor),
        color(&V::groupedNavBarTintColor, &Theme::groupedNavBarTintColor),
        color(&V::groupedNavBarTitleColor, &Theme::groupedNavBarTitleColor),
        shadow(&V::groupedNavBarShadowHidden, &V::groupedNavBarShadowColor, d.groupedNavBarShadowColor()),
        color(&V::groupedBackgroundColor, &Theme::groupedBackgroundColor),
        color(&V::groupedCellBackgroundColor, &Theme::groupedCellBackgroundColor));
}

} // namespace brivant
