/*
 * Checks how colours turn into numbers: by interface style, between RGB and HSB, and at the edges
 * of the valid range. A dynamic colour holds a light and a dark variant. It is resolved either
 * against traits passed in, which withStyle builds, or against the current trait collection, which
 * ScopedTraitCollection replaces for the length of a block. Equality is checked for fixed and for
 * dynamic colours, which follow different rules.
 */
#include "ui/Color.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using ui::Color;
using ui::TraitCollection;
using ui::UserInterfaceStyle;

namespace {

// Everything but the style keeps its default value.
TraitCollection withStyle(UserInterfaceStyle style) {
    TraitCollection traits;
    traits.userInterfaceStyle = style;
    return traits;
}

} // namespace

TEST(Color, DynamicColoursResolveByInterfaceStyle) {
    Color light = Color::rgba(1, 0, 0);
    Color dark = Color::rgba(0, 0, 1);
    Color dynamic = Color::dynamic(light, dark);
    EXPECT_EQ(dynamic.resolved(withStyle(UserInterfaceStyle::light)), light);
    // An unspecified style falls back to the light variant.
    EXPECT_EQ(dynamic.resolved(withStyle(UserInterfaceStyle::unspecified)), light);
    EXPECT_EQ(dynamic.resolved(withStyle(UserInterfaceStyle::dark)), dark);
    // Read-outs follow the current trait collection at the moment they are asked.
    {
        // Dark holds only until the end of this block. The read-out after it gives red 1 again,
        // the light variant.
        ui::ScopedTraitCollection scope(withStyle(UserInterfaceStyle::dark));
        EXPECT_EQ(dynamic.getRGBA()->blue, 1);
    }
    EXPECT_EQ(dynamic.getRGBA()->red, 1);
}

TEST(Color, SystemPaletteIsStableAndFollowsTheAppearance) {
    // Separately made dynamic colours are unequal, so a dynamic palette colour built anew on each
    // call would not pass a check like this.
    EXPECT_EQ(Color::systemRed(), Color::systemRed());
    EXPECT_NE(Color::systemRed(), Color::systemBlue());
    EXPECT_EQ(Color::label().resolved(withStyle(UserInterfaceStyle::light)), Color::black());
    EXPECT_EQ(Color::label().resolved(withStyle(UserInterfaceStyle::dark)), Color::white());
    EXPECT_EQ(Color::systemBackground().resolved(withStyle(UserInterfaceStyle::dark)), Color::black());
    EXPECT_EQ(Color::clear().getRGBA()->alpha, 0);
    EXPECT_EQ(Color::yellow(), Color::rgba(1, 1, 0)) << "the fixed yellow stays the same in the dark";
    EXPECT_FALSE(Color::yellow().isDynamic());
    // Every palette colour resolves to fixed components in both appearances.
    for (Color c : {Color::secondaryLabel(),
                    Color::tertiaryLabel(),
                    Color::placeholderText(),
                    Color::separator(),
                    Color::secondarySystemBackground(),
                    Color::systemGroupedBackground(),
                    Color::secondarySystemGroupedBackground(),
                    Color::tertiarySystemGroupedBackground(),
                    Color::systemFill(),
                    Color::tertiarySystemFill(),
                    Color::systemGray(),
                    Color::systemGray2(),
                    Color::systemGray3(),
                    Color::systemGray4(),
                    Color::systemGray5(),
                    Color::systemGray6(),
                    Color::systemGreen(),
                    Color::systemOrange(),
                    Color::systemYellow(),
                    Color::systemPink(),
                    Color::systemPurple(),
                    Color::systemTeal(),
                    Color::systemIndigo()}) {
        EXPECT_TRUE(c.isDynamic());
        // One resolve has to be enough: the result must not be dynamic again.
        EXPECT_FALSE(c.resolved(withStyle(UserInterfaceStyle::dark)).isDynamic());
    }
}

TEST(Color, HueSaturationBrightnessRoundTrips) {
    struct Case {
        double hue, saturation, brightness, alpha;
    };
    // The last case is a grey, and the others include fractional hues and alphas.
    for (Case c : {Case{0, 1, 1, 1}, Case{0.25, 0.5, 0.75, 0.5}, Case{0.6, 0.2, 0.4, 1}, Case{0.9, 1, 0.3, 0.1},
                   Case{0.5, 0, 0.7, 1}}) {
        auto hsba = Color::hsba(c.hue, c.saturation, c.brightness, c.alpha).getHSBA();
        ASSERT_TRUE(hsba);
        // With zero saturation red, green and blue are all equal, so the hue cannot be recovered.
        // Case{0.5, 0, 0.7, 1} becomes plain 0.7 grey.
        if (c.saturation > 0) {
            EXPECT_NEAR(hsba->hue, c.hue, 1e-12);
        }
        EXPECT_NEAR(hsba->saturation, c.saturation, 1e-12);
        EXPECT_NEAR(hsba->brightness, c.brightness, 1e-12);
        // Alpha takes no part in the conversion, so it is compared exactly, while the other
        // components allow for rounding.
        EXPECT_EQ(hsba->alpha, c.alpha);
    }
    // Navy: brightness 128/255, full saturation, blue's hue.
    auto navy = Color::rgba(0, 0, 128.0 / 255).getHSBA();
    // Blue lies at 240 of 360 degrees, hence 2/3. Saturation is (max - min) / max, and with min 0
    // that is exactly 1.
    EXPECT_NEAR(navy->hue, 2.0 / 3.0, 1e-12);
    EXPECT_EQ(navy->saturation, 1);
    EXPECT_NEAR(navy->brightness, 128.0 / 255, 1e-12);
}

TEST(Color, BrightnessOutsideTheUnitRangeIsClamped) {
    EXPECT_EQ(Color::hsba(0.6, 0.5, 1.4).getHSBA()->brightness, 1);
    // A brightness of -0.2 becomes 0, which is black whatever the hue and saturation. Below, 2
    // becomes 1, which is white because the saturation is 0.
    EXPECT_EQ(Color::hsba(0.6, 0.5, -0.2), Color::rgba(0, 0, 0));
    EXPECT_EQ(Color::hsba(0.6, 0, 2), Color::rgba(1, 1, 1));
}

TEST(Color, ComponentReadOutFailsForColoursWithoutNumbers) {
    // One component that is not a number is enough to leave both read-outs empty, even though the
    // other two are valid.
    Color broken = Color::rgba(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    EXPECT_FALSE(broken.getRGBA());
    EXPECT_FALSE(broken.getHSBA());
}

TEST(Color, WithAlphaComponentAndEquality) {
    EXPECT_EQ(Color::rgba(0.2, 0.4, 0.6).withAlphaComponent(0.5), Color::rgba(0.2, 0.4, 0.6, 0.5));
    // The one number fills all three channels.
    EXPECT_EQ(Color::whiteAlpha(0.5), Color::rgba(0.5, 0.5, 0.5));
    Color faded = Color::systemBlue().withAlphaComponent(0.8);
    // Changing the alpha keeps the colour dynamic, so it still follows the appearance. The new
    // alpha must show up in the resolved dark variant.
    EXPECT_TRUE(faded.isDynamic());
    auto dark = faded.resolved(withStyle(UserInterfaceStyle::dark)).getRGBA();
    EXPECT_EQ(dark->alpha, 0.8);
    EXPECT_EQ(dark->blue, 1);
    // Dynamic colours are equal only to copies of themselves.
    EXPECT_NE(Color::dynamic(Color::white(), Color::black()), Color::dynamic(Color::white(), Color::black()));
}
