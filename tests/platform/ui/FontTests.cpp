/*
 * Pins the point sizes that text styles get at several text-size settings and checks how fonts,
 * descriptors and metrics carry those sizes on. A test that needs another text size builds traits
 * with withCategory and either passes them to the metrics or makes them current for a scope. The
 * remaining tests cover symbolic traits, the families that font names resolve to, and line
 * heights.
 */
#include "ui/Font.h"

#include <gtest/gtest.h>

using ui::ContentSizeCategory;
using ui::Font;
using ui::FontDescriptor;
using ui::TextStyle;

namespace {

// Only the text size is set; the other traits keep their defaults.
ui::TraitCollection withCategory(ContentSizeCategory category) {
    ui::TraitCollection traits;
    traits.preferredContentSizeCategory = category;
    return traits;
}

} // namespace

TEST(DynamicType, SizesAtTheDefaultAndLargestTextSizes) {
    struct Row {
        TextStyle style;
        double atDefault;
        double atLargest;
    };
    // Headline and body have the same sizes in both columns; it is the weight, checked in the next
    // test, that tells them apart.
    for (Row row :
         {Row{TextStyle::largeTitle, 34, 60}, Row{TextStyle::title1, 28, 58}, Row{TextStyle::title2, 22, 56},
          Row{TextStyle::title3, 20, 55}, Row{TextStyle::headline, 17, 53}, Row{TextStyle::body, 17, 53},
          Row{TextStyle::callout, 16, 51}, Row{TextStyle::subheadline, 15, 49}, Row{TextStyle::footnote, 13, 44},
          Row{TextStyle::caption1, 12, 43}, Row{TextStyle::caption2, 11, 40}}) {
        EXPECT_EQ(ui::preferredPointSize(row.style, ContentSizeCategory::large), row.atDefault);
        EXPECT_EQ(ui::preferredPointSize(row.style, ContentSizeCategory::accessibilityExtraExtraExtraLarge),
                  row.atLargest);
    }
    EXPECT_EQ(ui::preferredPointSize(TextStyle::body, ContentSizeCategory::extraSmall), 14);
    EXPECT_EQ(ui::preferredPointSize(TextStyle::body, ContentSizeCategory::accessibilityMedium), 28);
    EXPECT_TRUE(ui::isAccessibilityCategory(ContentSizeCategory::accessibilityMedium));
    EXPECT_FALSE(ui::isAccessibilityCategory(ContentSizeCategory::extraExtraExtraLarge));
}

TEST(DynamicType, PreferredFontsFollowTheCurrentTextSize) {
    EXPECT_EQ(Font::preferredFont(TextStyle::body).pointSize(), 17);
    {
        // These traits are current only until the closing brace, so the same call gives 17 before
        // the scope and 53 inside it.
        ui::ScopedTraitCollection scope(withCategory(ContentSizeCategory::accessibilityExtraExtraExtraLarge));
        EXPECT_EQ(Font::preferredFont(TextStyle::body).pointSize(), 53);
        EXPECT_EQ(FontDescriptor::preferred(TextStyle::caption2).pointSize(), 40);
    }
    EXPECT_EQ(FontDescriptor::preferred(TextStyle::headline).weight(), ui::FontWeight::semibold);
    EXPECT_EQ(FontDescriptor::preferred(TextStyle::footnote).textStyle(), TextStyle::footnote);
}

TEST(FontMetrics, ScalesWithTheStyleOfItsTextSize) {
    ui::FontMetrics metrics(TextStyle::body);
    Font font = Font::systemFont(20, ui::FontWeight::medium);
    // At the default text size the body style is at its base of 17, so the factor is 1 and 20
    // stays 20.
    EXPECT_EQ(metrics.scaledFont(font).pointSize(), 20);
    Font big = metrics.scaledFont(font, withCategory(ContentSizeCategory::accessibilityMedium));
    // Body grows from 17 to 28 at this setting, so 20 becomes 20 * 28 / 17, about 32.94. The
    // result is not rounded to a whole point size.
    EXPECT_DOUBLE_EQ(big.pointSize(), 20 * 28.0 / 17.0);
    EXPECT_EQ(big.weight(), ui::FontWeight::medium);
    EXPECT_DOUBLE_EQ(metrics.scaledValue(17, withCategory(ContentSizeCategory::extraSmall)), 14);
}

TEST(FontDescriptor, SymbolicTraitsAndFeatureSettings) {
    FontDescriptor body = FontDescriptor::preferred(TextStyle::body);
    FontDescriptor bold = body.withSymbolicTraits({.bold = true, .looseLeading = true});
    EXPECT_TRUE(bold.symbolicTraits().bold);
    EXPECT_EQ(bold.pointSize(), body.pointSize());
    // Traits replace the earlier ones.
    EXPECT_FALSE(bold.withSymbolicTraits({.tightLeading = true}).symbolicTraits().bold);
    FontDescriptor alternative = body.withFeatureSettings({{17, 1}});
    EXPECT_EQ(alternative.featureSettings(), (std::vector<ui::FontFeature>{{17, 1}}));
    // A size of 0 keeps the descriptor's own 17, while any other size, such as 30, replaces it.
    EXPECT_EQ(Font::fromDescriptor(alternative, 0).pointSize(), 17);
    EXPECT_EQ(Font::fromDescriptor(alternative, 30).pointSize(), 30);
    EXPECT_TRUE(Font::fromDescriptor(bold, 0).isBold());
}

TEST(Font, TextIsMeasuredInThePinnedFamilies) {
    EXPECT_EQ(Font::systemFont(17).resolvedFamily(), "DejaVu Sans");
    EXPECT_EQ(Font::boldSystemFont(17).resolvedFamily(), "DejaVu Sans");
    auto courier = Font::named("Courier", 12);
    ASSERT_TRUE(courier);
    EXPECT_EQ(courier->resolvedFamily(), "DejaVu Sans Mono");
    EXPECT_EQ(Font::named("Helvetica", 12)->familyName(), "DejaVu Sans");
    // An unknown name gives an empty result, not a substitute font.
    EXPECT_FALSE(Font::named("NoSuchFont-Regular", 12));
}

TEST(Font, MetricsScaleWithSizeAndLeadingTraits) {
    Font body = Font::systemFont(17);
    EXPECT_GT(body.ascender(), 0);
    EXPECT_LT(body.descender(), 0);
    // The descender is negative, so subtracting it adds the depth below the baseline to the
    // height.
    EXPECT_DOUBLE_EQ(body.lineHeight(), body.ascender() - body.descender() + body.leading());
    EXPECT_NEAR(Font::systemFont(34).ascender(), 2 * body.ascender(), 0.01);
    FontDescriptor descriptor = FontDescriptor::preferred(TextStyle::body);
    // Size 0 keeps the descriptor's 17, the size of the font compared with, so only the leading
    // trait can make the line heights differ.
    Font tight = Font::fromDescriptor(descriptor.withSymbolicTraits({.tightLeading = true}), 0);
    Font loose = Font::fromDescriptor(descriptor.withSymbolicTraits({.looseLeading = true}), 0);
    EXPECT_LT(tight.lineHeight(), body.lineHeight());
    EXPECT_GT(loose.lineHeight(), body.lineHeight());
}
