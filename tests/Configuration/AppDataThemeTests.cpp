/*
 * Checks how the tint texts and the optional theme of an AppData become colours and button
 * metrics. Short JSON texts are turned into an AppData, the tint or theme is made from it, and
 * colours are mostly compared by their components, once in light and once in dark, because a
 * dynamic colour has definite components only within one appearance. Tables of cases cover
 * accepted texts beside refused ones, so each fallback is seen next to the value it replaces.
 */
#include "Configuration/AppDataTheme.h"

#include <gtest/gtest.h>

using brivant::AppData;
using brivant::makeTheme;
using fnd::Json;
using ui::Color;
using Style = ui::UserInterfaceStyle;

namespace {

// Fills just the fields that the tint and theme tests need, so their JSON can leave out the rest
// of a definition. Without a "theme" object the configuration stays as a new AppData has it. A
// theme that the parser refuses makes value() throw, which fails the test.
AppData appData(const char* tintAndTheme) {
    Json json = Json::parse(tintAndTheme);
    AppData app;
    app.appleSystemTintColor = fnd::jsonString(json, "systemTintColor");
    app.appleHexTintColor = fnd::jsonString(json, "hexTintColor");
    if (const Json* theme = fnd::jsonObject(json, "theme")) {
        app.themeConfiguration = brivant::ThemeConfiguration::parse(*theme).value();
    }
    return app;
}

// Resolves before reading, so that a dynamic colour is compared by what it shows in this style.
// value() throws if the resolved colour has no components.
Color::RGBA in(Style style, const Color& color) {
    ui::TraitCollection traits;
    traits.userInterfaceStyle = style;
    return color.resolved(traits).getRGBA().value();
}

// The tolerance absorbs rounding, such as that of a conversion from hue and brightness, yet stays
// far below 1/255 (about 0.004), the smallest step of a hex colour.
void expectNear(const Color::RGBA& actual, const Color::RGBA& expected) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9);
    EXPECT_NEAR(actual.green, expected.green, 1e-9);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9);
}

// The colour in both appearances.
void expectResolves(const Color& color, const Color& light, const Color& dark) {
    {
        // The block limits the trace, so a failure in dark is not also labelled "light".
        SCOPED_TRACE("light");
        expectNear(in(Style::light, color), in(Style::light, light));
    }
    {
        SCOPED_TRACE("dark");
        expectNear(in(Style::dark, color), in(Style::dark, dark));
    }
}

// The same colour as "#000080": 0x80 is 128, and 128 / 255 is about 0.502.
const Color navy = Color::rgba(0, 0, 128.0 / 255.0);
const Color black = Color::rgba(0, 0, 0);
const Color white = Color::rgba(1, 1, 1);

} // namespace

// A missing or unknown name gives system blue. The hex text counts only with the name "other", and
// "FF0000" without its "#" is refused, which again gives blue.
TEST(AppDataTint, NamesChooseSystemColoursInAnyCaseAndOtherTakesTheHexColour) {
    const struct {
        const char* json;
        Color light;
        // Differs from light in the last row only. Navy has (0.502 + 0.05) / 0.05 = 11.04, and
        // (0.70 + 0.05) / 0.05 = 15 gives the brightness 0.70, with hue and saturation kept. Red
        // has brightness 1, a ratio of 21, and is unchanged.
        Color dark;
    } cases[] = {
        {R"({})", Color::systemBlue(), Color::systemBlue()},
        {R"({"systemTintColor": "Teal"})", Color::systemTeal(), Color::systemTeal()},
        {R"({"systemTintColor": "INDIGO"})", Color::systemIndigo(), Color::systemIndigo()},
        {R"({"systemTintColor": "yellow"})", Color::systemYellow(), Color::systemYellow()},
        {R"({"systemTintColor": "magenta"})", Color::systemBlue(), Color::systemBlue()},
        {R"({"hexTintColor": "#FF0000"})", Color::systemBlue(), Color::systemBlue()},
        {R"({"systemTintColor": "other", "hexTintColor": "FF0000"})", Color::systemBlue(), Color::systemBlue()},
        {R"({"systemTintColor": "other"})", Color::systemBlue(), Color::systemBlue()},
        {R"({"systemTintColor": "Other", "hexTintColor": "#FF0000"})", Color::rgba(1, 0, 0), Color::rgba(1, 0, 0)},
        // Brightness 0.502 against black is a ratio of 11.04: the dark form is brightened to a ratio of 15.
        {R"({"systemTintColor": "other", "hexTintColor": "#000080"})", navy, Color::hsba(240.0 / 360.0, 1, 0.70)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectResolves(appData(c.json).tintColor(), c.light, c.dark);
    }
}

// Compares the Color values themselves and not their components in each appearance, unlike the
// tests that go through expectResolves.
TEST(AppDataTheme, WithoutConfigurationIsTheDefaultThemeForTheTint) {
    auto theme = makeTheme(appData(R"({"systemTintColor": "teal"})"));
    EXPECT_EQ(theme->primaryTintColor(), Color::systemTeal());
    EXPECT_EQ(theme->groupedNavBarTintColor(), Color::systemTeal());
    EXPECT_EQ(theme->primaryBackgroundColor(), Color::systemBackground());
    EXPECT_EQ(theme->primaryNavBarShadowColor(), Color::clear());
    EXPECT_EQ(theme->buttonBorderWidth(), 1.0);
    EXPECT_EQ(theme->buttonCornerRadius(), 14.0);
}

TEST(AppDataTheme, VariantsOverrideTheirAppearanceOnlyAndInvalidTextsFallBack) {
    auto theme = makeTheme(appData(R"({"theme": {"variants": [
        {"name": "dark", "primary_text_color": "#FFFFFF", "warning_text_color": "red"},
        {"name": "light", "secondary_text_color": "#000080", "warning_text_color": "#12345",
         "grouped_cell_background_color": "#FFFFFF80"}]}})"));
    expectResolves(theme->primaryTextColor(), Color::label(), white);
    expectResolves(theme->secondaryTextColor(), navy, Color::secondaryLabel());
    // Neither text is a usable colour: "red" is not hex and "#12345" has five digits. Each
    // appearance therefore falls back on its own.
    expectResolves(theme->warningTextColor(), Color::systemRed(), Color::systemRed());
    // In eight digits the last pair is the alpha: "#FFFFFF80" is white at 128 / 255.
    expectResolves(theme->groupedCellBackgroundColor(), Color::rgba(1, 1, 1, 128.0 / 255.0),
                   Color::secondarySystemGroupedBackground());
    // Untouched properties still follow the defaults in both appearances.
    expectResolves(theme->primaryBackgroundColor(), Color::systemBackground(), Color::systemBackground());
    expectResolves(theme->primaryTintColor(), Color::systemBlue(), Color::systemBlue());
}

TEST(AppDataTheme, ShadowLinesAreClearWhenHiddenElseTheirColourElseTheDefault) {
    auto theme = makeTheme(appData(R"({"theme": {"variants": [
        {"name": "light", "primary_nav_bar_shadow_hidden": true, "primary_nav_bar_shadow_color": "#000000",
         "grouped_nav_bar_shadow_color": "#000000"},
        {"name": "dark", "primary_nav_bar_shadow_color": "#FFFFFF"}]}})"));
    // Light has both the hidden flag and a colour, and the flag wins.
    expectResolves(theme->primaryNavBarShadowColor(), Color::clear(), white);
    expectResolves(theme->groupedNavBarShadowColor(), black, Color::clear());

    // Unlike any colour set in the rows, so a result equal to it can only have come from the
    // fallback argument.
    const Color fallback = Color::rgba(0.2, 0.4, 0.6);
    const struct {
        bool lightHidden;
        std::optional<std::string> lightHex;
        bool darkHidden;
        std::optional<std::string> darkHex;
        Color light;
        Color dark;
    } cases[] = {
        {false, std::nullopt, false, std::nullopt, fallback, fallback},
        {true, "#FFFFFF", false, "#FFFFFF", Color::clear(), white},
        {false, "#000000", true, std::nullopt, black, Color::clear()},
        {false, "#0000", false, "white", fallback, fallback},
    };
    for (const auto& c : cases) {
        // An absent text shows as "-", which tells it apart from a text that was refused.
        SCOPED_TRACE(c.lightHex.value_or("-") + " " + c.darkHex.value_or("-"));
        expectResolves(brivant::navBarShadowColor(c.lightHidden, c.lightHex, c.darkHidden, c.darkHex, fallback),
                       c.light, c.dark);
    }
}

// The whole text must be a number, which need not be an integer: "8.5", "-1" and "1e1" count,
// while a space, a comma or a unit gives the defaults 1 and 14.
TEST(AppDataTheme, MetricsTakeWholeNumberTextsOnly) {
    const struct {
        const char* width;
        const char* radius;
        double expectedWidth;
        double expectedRadius;
    } cases[] = {
        {"0", "8.5", 0.0, 8.5},    {"-1", "1e1", -1.0, 10.0}, {"2 ", " 8", 1.0, 14.0},
        {"2,5", "8px", 1.0, 14.0}, {"", "", 1.0, 14.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "|" + c.radius);
        AppData app;
        // Built directly, width before radius, so the texts reach makeTheme without a JSON reader
        // in between.
        app.themeConfiguration = brivant::ThemeConfiguration{c.width, c.radius, {}};
        auto theme = makeTheme(app);
        EXPECT_EQ(theme->buttonBorderWidth(), c.expectedWidth);
        EXPECT_EQ(theme->buttonCornerRadius(), c.expectedRadius);
    }
}

TEST(AppDataTheme, ButtonTextStaysTheOneChosenForTheTint) {
    auto theme = makeTheme(appData(R"({"systemTintColor": "other", "hexTintColor": "#FFFF00",
        "theme": {"variants": [{"name": "light", "primary_button_color": "#000000"}]}})"));
    expectResolves(theme->primaryButtonColor(), black, Color::rgba(1, 1, 0));
    // The text colour follows the yellow tint and not the fill, so it stays black although the
    // light variant also makes the fill black.
    expectResolves(theme->primaryButtonTextColor(), black, black);
}
