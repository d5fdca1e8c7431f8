/*
 * Checks the colour helpers: reading hex texts, moving a colour's brightness until it contrasts
 * with another, and choosing dark or light treatment for a background. Expected values are worked
 * out by hand from the digits or the contrast ratio. The background checks run against both the
 * brivant and the pollaris functions, which have to give the same answers.
 */
#include "Configuration/ColorHelpers.h"
#include "Pollaris/Common/ColorContrast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using brivant::colorFromHex;
using ui::Color;

namespace {

// Components in 255ths, as the digit pairs give them.
struct Bytes {
    int red, green, blue, alpha;
};

// The fatal assertion leaves just this helper, so a colour without components is reported once and
// the calling loop goes on to its next case.
void expectComponents(const Color& color, Bytes bytes) {
    auto rgba = color.getRGBA();
    ASSERT_TRUE(rgba.has_value());
    EXPECT_DOUBLE_EQ(rgba->red, bytes.red / 255.0);
    EXPECT_DOUBLE_EQ(rgba->green, bytes.green / 255.0);
    EXPECT_DOUBLE_EQ(rgba->blue, bytes.blue / 255.0);
    EXPECT_DOUBLE_EQ(rgba->alpha, bytes.alpha / 255.0);
}

Color grey(double white) {
    return Color::whiteAlpha(white);
}

} // namespace

TEST(ColorFromHex, ReadsDigitPairsAsRedGreenBlueAlphaTheWayTheScannerReadsThem) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // Six characters are completed with "ff" as alpha, eight are taken as they are. A scan that
    // stops early gives a smaller number, which is still split into four bytes: 0x12345 is 00 01
    // 23 45, so alpha becomes 69 and not 255.
    const Case cases[] = {
        {"#FF0000", {255, 0, 0, 255}},
        {"#ff000080", {255, 0, 0, 128}},
        {"#aBcDeF01", {0xab, 0xcd, 0xef, 1}},
        // The prefix is skipped and the six characters got "ff": 1234FF.
        {"#0x1234", {0, 18, 52, 255}},
        {"#0X00ff", {0, 0, 255, 255}},
        // The scan stops at G: 12345.
        {"#12345G", {0, 1, 35, 69}},
        // Leading blanks are skipped and count towards the length.
        {"#  abcdef", {0, 0xab, 0xcd, 0xef}},
        {"# 12345", {1, 0x23, 0x45, 0xff}},
        {"#\t\n123456", {0, 0x12, 0x34, 0x56}},
        // A "0x" without digits after it is the number 0.
        {"#0xGGGGGG", {0, 0, 0, 0}},
        // Six characters, seven bytes: "ff" is appended.
        {"#12345\u00e9", {0, 1, 35, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = colorFromHex(c.text);
        ASSERT_TRUE(color.has_value());
        EXPECT_FALSE(color->isDynamic());
        expectComponents(*color, c.bytes);
    }
}

TEST(ColorFromHex, RefusesTextsOfOtherFormsOrWithoutDigits) {
    // Six or eight characters must follow the "#". "#FFF" and "#FF00001" fail on length, while
    // "#+12345" and the six accented letters have the right length but do not start with a hex
    // digit.
    for (const char* text : {"", "#", "#FFF", "FF0000", "FF0000ff", "#FF00001", "#FF0000ff0", "##FF0000", "#FF0000 ",
                             "#GGGGGG", "#  \t    ", "#+12345", "#-1234567", "#\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(colorFromHex(text), std::nullopt);
    }
}

TEST(ContrastAdjustment, KeepsColoursAlreadyContrastingAndMovesTheBrightnessOfOthersToRatioFifteen) {
    Color white = Color::white();
    Color black = Color::black();
    // Black and white have the ratio 1.05 / 0.05 = 21, above 15, so neither is moved.
    EXPECT_EQ(brivant::adjustedColorForBestContrast(white, black), white);
    EXPECT_EQ(brivant::adjustedColorForBestContrast(black, white), black);

    // Navy is the brighter one against black: it is lifted to (0 + 0.05) * 15 - 0.05.
    auto navy = brivant::adjustedColorForBestContrast(colorFromHex("#000080").value(), black).getHSBA().value();
    EXPECT_DOUBLE_EQ(navy.hue, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(navy.saturation, 1.0);
    EXPECT_NEAR(navy.brightness, 0.70, 1e-12);
    EXPECT_DOUBLE_EQ(navy.alpha, 1.0);

    // Mid grey is the darker one against white: it is lowered to 1.05 / 15 - 0.05, exactly ratio 15.
    auto darkened = brivant::adjustedColorForBestContrast(grey(0.5), white).getHSBA().value();
    EXPECT_NEAR(darkened.brightness, 0.02, 1e-12);
    EXPECT_NEAR((1.0 + 0.05) / (darkened.brightness + 0.05), 15.0, 1e-9);

    // Alpha and hue survive; equal brightness counts as the darker side.
    auto red = brivant::adjustedColorForBestContrast(Color::rgba(1, 0, 0, 0.5), white).getHSBA().value();
    EXPECT_DOUBLE_EQ(red.hue, 0.0);
    EXPECT_DOUBLE_EQ(red.alpha, 0.5);
    EXPECT_NEAR(red.brightness, 0.02, 1e-12);
}

TEST(ContrastAdjustment, ColourWithoutComponentsComesBackUnchanged) {
    // Dynamic, so that it equals itself: NaN components never compare equal.
    Color broken = Color::dynamic(
        [](const ui::TraitCollection&) { return Color::rgba(std::numeric_limits<double>::quiet_NaN(), 0, 0); });
    // Makes sure the colour really has no components; otherwise the two expectations below would
    // not test that case.
    ASSERT_EQ(broken.getHSBA(), std::nullopt);
    EXPECT_EQ(brivant::adjustedColorForBestContrast(broken, Color::black()), broken);
    Color navy = colorFromHex("#000080").value();
    // The second argument may lack components as well, and the first is then returned as it was.
    EXPECT_EQ(brivant::adjustedColorForBestContrast(navy, broken), navy);
}

TEST(DarkBackgroundForText, WeighsRedGreenAndBlueAgainstThreeQuarters) {
    struct Case {
        const char* name;
        Color color;
        bool dark;
    };
    // The greys 0.7 and 0.8 lie on either side of the threshold 0.75. Full red alone stays below
    // it, red and green together exceed it, and a colour with an infinite component counts as
    // dark.
    const Case cases[] = {
        {"black", Color::black(), true},
        {"white", Color::white(), false},
        {"grey 0.7", grey(0.7), true},
        {"grey 0.8", grey(0.8), false},
        {"yellow", Color::rgba(1, 1, 0), false},
        {"red", Color::rgba(1, 0, 0), true},
        {"no components", Color::rgba(0, std::numeric_limits<double>::infinity(), 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(brivant::isDarkBackgroundForText(c.color), c.dark);
        EXPECT_EQ(brivant::statusBarStyleForBestContrast(c.color),
                  c.dark ? brivant::StatusBarStyle::lightContent : brivant::StatusBarStyle::darkContent);
        EXPECT_EQ(pollaris::isDarkBackgroundForText(c.color), c.dark);
        EXPECT_EQ(pollaris::statusBarStyleForBestContrast(c.color), brivant::statusBarStyleForBestContrast(c.color));
    }
    // The numbers are part of the contract: 1 for light content and 3 for dark content, as in
    // UIKit's status bar styles.
    EXPECT_EQ(static_cast<int>(brivant::statusBarStyleForBestContrast(Color::black())), 1);
    EXPECT_EQ(static_cast<int>(brivant::statusBarStyleForBestContrast(Color::white())), 3);
}

TEST(DarkBackgroundForText, DynamicColourIsJudgedAsItResolvesNow) {
    Color background = Color::dynamic(Color::white(), Color::black());
    ui::TraitCollection dark;
    dark.userInterfaceStyle = ui::UserInterfaceStyle::dark;
    EXPECT_FALSE(brivant::isDarkBackgroundForText(background));
    // The scope makes dark the current style until the test ends, so the light expectation has to
    // come before it. The same colour object then resolves to black instead of white.
    ui::ScopedTraitCollection scope(dark);
    EXPECT_TRUE(brivant::isDarkBackgroundForText(background));
}
