/*
 * Checks colour lookup by key, the fixed colour functions and the building of colours from packed
 * RGB bytes. Most keys are expected to give table defaults, two background keys to follow the
 * current theme, and an unknown key to give nullopt. The stored colours and the current theme are
 * global state shared between tests, so the second test puts the theme back and gives the key it
 * emptied a colour again.
 */
#include "Configuration/Theme.h"
#include "Pollaris/Common/Views/PLQColors.h"

#include <gtest/gtest.h>

using namespace pollaris;
using ui::Color;

namespace {

// Channels are given as bytes from 0 to 255, alpha as a fraction from 0 to 1. The channel
// tolerance of 1e-4 leaves room for single-precision rounding, which is about 1e-5 after scaling
// by 255. A missing colour ends this helper only; the calling test goes on.
void expectBytes(const std::optional<Color>& color, int red, int green, int blue, double alpha) {
    ASSERT_TRUE(color.has_value());
    auto rgba = *color->getRGBA();
    EXPECT_NEAR(rgba.red * 255, red, 1e-4);
    EXPECT_NEAR(rgba.green * 255, green, 1e-4);
    EXPECT_NEAR(rgba.blue * 255, blue, 1e-4);
    EXPECT_NEAR(rgba.alpha, alpha, 1e-9);
}

// Copies the default theme except for the sixth and seventh constructor arguments. Arguments are
// matched by position and these two share a type, so swapping them would still compile.
std::shared_ptr<brivant::Theme> themeWithBackgrounds(const Color& primary, const Color& margin) {
    auto theme = brivant::Theme::defaultTheme(Color::systemBlue());
    const auto& t = *theme;
    return std::make_shared<brivant::Theme>(
        t.primaryTintColor(), t.primaryNavBarBackgroundColor(), t.primaryNavBarTintColor(), t.primaryNavBarTitleColor(),
        t.primaryNavBarShadowColor(), primary, margin, t.imagePlaceholderBackgroundColor(), t.primaryTextColor(),
        t.secondaryTextColor(), t.warningTextColor(), t.primaryButtonColor(), t.primaryButtonTextColor(),
        t.destructiveButtonColor(), t.destructiveButtonTextColor(), t.buttonBorderWidth(), t.buttonCornerRadius(),
        t.groupedNavBarBackgroundColor(), t.groupedNavBarTintColor(), t.groupedNavBarTitleColor(),
        t.groupedNavBarShadowColor(), t.groupedBackgroundColor(), t.groupedCellBackgroundColor());
}

} // namespace

TEST(PLQColor, FixedColoursAndTableDefaults) {
    expectBytes(plq_midGrayTintColor(), 0, 0, 25, 0.22);
    expectBytes(plq_redColor(), 255, 59, 48, 1);
    expectBytes(plq_grayColor(), 142, 142, 147, 1);
    expectBytes(plq_darkGrayColor(), 102, 102, 102, 1);
    expectBytes(plq_borderGrayColor(), 239, 239, 244, 1);
    EXPECT_EQ(&plq_redColor(), &plq_redColor()) << "made once";

    EXPECT_EQ(PLQiPadBackgroundViewColorKey, "PLQiPadBacgroundViewColorKey");
    expectBytes(PLQColor(PLQSignatureColorKey), 0, 0, 0, 1);
    expectBytes(PLQColor(PLQBlueHighlightColorKey), 0, 122, 255, 1);
    expectBytes(PLQColor(PLQDarkTintColorKey), 136, 136, 136, 1);
    expectBytes(PLQColor(PLQGraphAxisTitleColorKey), 142, 142, 147, 1);
    expectBytes(PLQColor(PLQNavigationContainerColorKey), 249, 249, 251, 0);
    expectBytes(PLQColor("PLQTopContentImageViewBackgroundColorKey"), 215, 215, 215, 1);
    EXPECT_EQ(PLQColor(PLQChartDefaultTextColorKey), Color::lightGray());
    EXPECT_EQ(PLQColor(PLQNavigationContainerShadowColorKey), Color::black());
    EXPECT_EQ(PLQColor("PLQNoSuchColorKey"), std::nullopt);
    // The misspelt text is the key; the correct spelling is not one.
    EXPECT_EQ(PLQColor("PLQiPadBackgroundViewColorKey"), std::nullopt);
}

TEST(PLQColor, ThemeKeysFollowTheCurrentThemeWhateverIsStored) {
    auto previous = brivant::Theme::current();
    PLQColorSetColorForKey(PLQBackgroundColorKey, Color::rgba(1, 0, 0, 1));
    PLQColorSetColorForKey(PLQiPadBackgroundViewColorKey, Color::rgba(1, 0, 0, 1));
    // Red was stored under both keys above, so a lookup that read the table would fail here. The
    // second round also catches a theme colour cached after the first read.
    for (const Color& color : {Color::rgba(0.1, 0.2, 0.3, 1), Color::rgba(0.4, 0.5, 0.6, 1)}) {
        Color margin = color.withAlphaComponent(0.5);
        brivant::Theme::setCurrent(themeWithBackgrounds(color, margin));
        EXPECT_EQ(PLQColor(PLQBackgroundColorKey), color);
        EXPECT_EQ(PLQColor(PLQiPadBackgroundViewColorKey), margin);
    }
    brivant::Theme::setCurrent(previous);

    PLQColorSetColorForKey(PLQCaptionTextColorKey, Color::white());
    EXPECT_EQ(PLQColor(PLQCaptionTextColorKey), Color::white());
    // Storing nullopt leaves the key without a colour; it does not bring a default back.
    PLQColorSetColorForKey(PLQCaptionTextColorKey, std::nullopt);
    EXPECT_EQ(PLQColor(PLQCaptionTextColorKey), std::nullopt);
    PLQColorSetColorForKey(PLQCaptionTextColorKey, PLQRGB(0xCCCCCC));
}

TEST(PLQColor, RGBBytesInSinglePrecision) {
    auto grey = *PLQRGB(0x888888).getRGBA();
    // 0x88 is 136, and the division is done in float, then widened. 136/255 has no exact binary
    // form, so dividing in double would give a slightly different number and fail this exact
    // comparison.
    EXPECT_EQ(grey.red, static_cast<double>(136.0F / 255.0F));
    EXPECT_EQ(grey.green, grey.red);
    EXPECT_EQ(grey.blue, grey.red);
    EXPECT_EQ(grey.alpha, 1);
    expectBytes(PLQRGBA(0x123456, 0.25), 0x12, 0x34, 0x56, 0.25);

    auto image = PLQImageWithColor(Color::rgba(0, 0, 1, 1));
    EXPECT_EQ(image->size(), (ui::Size{1, 1}));
    EXPECT_EQ(image->bitmap().pixel(0, 0), (ui::Bitmap::Pixel{0, 0, 255, 255}));
}
