/*
 * Covers the two ways a theme gets read, which differ in strictness. The definition reader,
 * reached through parse, treats values of the wrong kind as absent and fails only when a variant
 * has no text name; the archive decoder rejects missing required keys and wrong kinds. Both use
 * the same key names, so one full variant serves as input for either and is compared with a field
 * list written by hand. The remaining tests cover the choice of the light and dark variants and
 * the exact text that encoding yields.
 */
#include "Configuration/ThemeConfiguration.h"
#include "EncodedJson.h"

#include <gtest/gtest.h>

using brivant::ParseError;
using brivant::ThemeColorsConfiguration;
using brivant::ThemeConfiguration;
using fnd::DecodingError;
using fnd::Json;

namespace {

using brivant::testing::encoded;

// Every key of a variant, in field order, each colour with a text of its own.
const char* const fullVariant =
    R"({"name":"dark","primary_tint_color":"#000001",)"
    R"("primary_nav_bar_background_color":"#000002","primary_nav_bar_tint_color":"#000003",)"
    R"("primary_nav_bar_title_color":"#000004","primary_nav_bar_shadow_hidden":true,)"
    R"("primary_nav_bar_shadow_color":"#000005","primary_background_color":"#000006",)"
    R"("margin_background_color":"#000007","image_placeholder_background_color":"#000008",)"
    R"("primary_text_color":"#000009","secondary_text_color":"#000010",)"
    R"("warning_text_color":"#000011","primary_button_color":"#000012",)"
    R"("primary_button_text_color":"#000013","destructive_button_color":"#000014",)"
    R"("destructive_button_text_color":"#000015","grouped_nav_bar_background_color":"#000016",)"
    R"("grouped_nav_bar_tint_color":"#000017","grouped_nav_bar_title_color":"#000018",)"
    R"("grouped_nav_bar_shadow_hidden":false,"grouped_nav_bar_shadow_color":"#000019",)"
    R"("grouped_background_color":"#000020","grouped_cell_background_color":"#000021"})";

// Filled by position, so it must follow the member order of the struct: the name, then 21 colours
// with the two flags in between. Numbering the colours and giving the flags opposite values makes
// a swap of two fields visible.
const ThemeColorsConfiguration fullVariantFields{"dark",    "#000001", "#000002", "#000003", "#000004", true,
                                                 "#000005", "#000006", "#000007", "#000008", "#000009", "#000010",
                                                 "#000011", "#000012", "#000013", "#000014", "#000015", "#000016",
                                                 "#000017", "#000018", false,     "#000019", "#000020", "#000021"};

// Leaves all but the name at its default, which is the expected result wherever the other keys are
// absent or unreadable.
ThemeColorsConfiguration variantNamed(std::string name) {
    ThemeColorsConfiguration variant;
    variant.name = std::move(name);
    return variant;
}

// For input that should parse. A failure is recorded, and an empty theme is returned so that the
// calling test can carry on; tests that expect an error call parse directly.
ThemeConfiguration parsed(const char* text) {
    auto configuration = ThemeConfiguration::parse(Json::parse(text));
    EXPECT_TRUE(configuration.has_value());
    return configuration.value_or(ThemeConfiguration{});
}

// Goes through the archive decoder, not the definition reader, and hands the error back for the
// caller to inspect.
template <class T> std::expected<T, DecodingError> decoded(const char* text) {
    return fnd::JSONDecoder().decodeFromJson<T>(Json::parse(text));
}

} // namespace

TEST(ThemeConfigurationReading, ReadsEveryKeyIntoItsField) {
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // the parser to read its characters.
    auto configuration = parsed(
        (std::string(R"({"button_border_width":"2","button_corner_radius":"8.5","variants":[)") + fullVariant + "]}")
            .c_str());
    EXPECT_EQ(configuration,
              (ThemeConfiguration{std::string("2"), std::string("8.5"), std::vector{fullVariantFields}}));
}

// Even the variant list may be missing here, whereas the archive decoder requires it.
TEST(ThemeConfigurationReading, EmptyThemeHasNoMetricsAndNoVariants) {
    EXPECT_EQ(parsed("{}"), ThemeConfiguration{});
    EXPECT_EQ(parsed("{}").light(), std::nullopt);
    EXPECT_EQ(parsed("{}").dark(), std::nullopt);
}

TEST(ThemeConfigurationReading, ValuesOfAnotherKindReadAsAbsentAndFlagsAsFalse) {
    // Each value is one that a lenient conversion might accept: the number 2 for a text, "true"
    // and 1 for flags. None is converted, so the result equals a variant with nothing but its
    // name.
    auto configuration = parsed(R"({"button_border_width": 2, "button_corner_radius": null, "unknown": 1,
        "variants": [{"name": "light", "primary_tint_color": 255, "primary_text_color": ["#FFFFFF"],
                      "primary_nav_bar_shadow_hidden": "true", "grouped_nav_bar_shadow_hidden": 1, "other": true}]})");
    EXPECT_EQ(configuration, (ThemeConfiguration{std::nullopt, std::nullopt, {variantNamed("light")}}));

    // Variants that are not all objects are no variants, and not an error.
    for (const char* text : {R"({"variants": [{"name": "dark"}, "text"]})", R"({"variants": {"name": "dark"}})",
                             R"({"variants": "dark"})"}) {
        SCOPED_TRACE(text);
        // One entry that is not an object discards the whole list, including the well-formed
        // "dark" variant beside it in the first text.
        EXPECT_TRUE(parsed(text).variants.empty());
    }
}

TEST(ThemeConfigurationReading, VariantWithoutTextNameFailsTheWholeTheme) {
    // In the first text the light variant is complete, yet the nameless second one fails
    // everything. A name that is a number or null counts as missing.
    for (const char* text : {R"({"variants": [{"name": "light"}, {"primary_tint_color": "#FF0000"}]})",
                             R"({"variants": [{"name": 7}]})", R"({"variants": [{"name": null}]})"}) {
        SCOPED_TRACE(text);
        auto configuration = ThemeConfiguration::parse(Json::parse(text));
        // Fatal because the error may be read only when there is no value.
        ASSERT_FALSE(configuration.has_value());
        EXPECT_EQ(configuration.error(),
                  ParseError::invalidAppData("Missing required property for Theme colors variant: 'name'"));
        EXPECT_EQ(configuration.error().description(),
                  "Invalid app data: Missing required property for Theme colors variant: 'name'");
    }
}

TEST(ThemeConfigurationVariants, TheFirstVariantNamedExactlyLightOrDarkIsUsed) {
    auto configuration = parsed(R"({"variants": [
        {"name": "Light", "primary_tint_color": "#000001"}, {"name": "LIGHT"}, {"name": "dark "},
        {"name": "light", "primary_tint_color": "#000002"},
        {"name": "light", "primary_tint_color": "#000003", "primary_text_color": "#FFFFFF"},
        {"name": "dark", "primary_tint_color": "#000004"}, {"name": "dark", "primary_tint_color": "#000005"}]})");
    // All seven variants stay in the list, including those with odd or repeated names; the choice
    // is made only when light or dark is asked for.
    ASSERT_EQ(configuration.variants.size(), 7u);
    ASSERT_TRUE(configuration.light().has_value());
    // "Light" and "LIGHT" differ in case and are passed over, so the fourth entry is the first
    // match.
    EXPECT_EQ(configuration.light()->primaryTintColor, "#000002");
    // The text colour belongs to the second "light" variant. Its absence shows that duplicates are
    // not merged into the chosen one.
    EXPECT_EQ(configuration.light()->primaryTextColor, std::nullopt);
    ASSERT_TRUE(configuration.dark().has_value());
    EXPECT_EQ(configuration.dark()->primaryTintColor, "#000004");

    auto onlyOddNames = parsed(R"({"variants": [{"name": "Light"}, {"name": "DARK"}]})");
    EXPECT_EQ(onlyOddNames.light(), std::nullopt);
    EXPECT_EQ(onlyOddNames.dark(), std::nullopt);
}

TEST(ThemeConfigurationArchive, UsesTheDefinitionKeysAndRoundTrips) {
    ThemeConfiguration full{std::string("2"), std::string("8.5"), {fullVariantFields}};
    Json archive = encoded(full);
    // Compares text, so the order of keys counts: the variant list comes before the two metrics,
    // although the struct takes the metrics first.
    EXPECT_EQ(archive.dump(), std::string(R"({"variants":[)") + Json::parse(fullVariant).dump() +
                                  R"(],"button_border_width":"2","button_corner_radius":"8.5"})");
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<ThemeConfiguration>(archive), full);

    // Absent colours and metrics are left out; flags and the variant list are always written.
    ThemeConfiguration bare{std::nullopt, std::nullopt, {variantNamed("only")}};
    EXPECT_EQ(encoded(bare).dump(), R"({"variants":[{"name":"only","primary_nav_bar_shadow_hidden":false,)"
                                    R"("grouped_nav_bar_shadow_hidden":false}]})");
    // The absent colours and metrics come back as absent, so leaving them out loses nothing.
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<ThemeConfiguration>(encoded(bare)), bare);
    EXPECT_EQ(encoded(ThemeConfiguration{}).dump(), R"({"variants":[]})");
}

// Checks the kind of each failure. Several of these inputs would pass the definition reader:
// without a variant list it reads an empty one, and a flag given as 0 reads as false.
TEST(ThemeConfigurationArchive, MissingRequiredKeysAndWrongKindsFailTheDecoding) {
    struct Case {
        const char* archive;
        DecodingError::Kind kind;
    };
    // The variant list, each variant's name and both flags are required, so leaving one out gives
    // keyNotFound. Metrics and colours may be absent, but when present they must be texts: a
    // radius of 14 gives typeMismatch.
    const Case cases[] = {
        {R"({"button_border_width": "2"})", DecodingError::Kind::keyNotFound},
        {R"({"variants": {}})", DecodingError::Kind::typeMismatch},
        {R"({"variants": [], "button_corner_radius": 14})", DecodingError::Kind::typeMismatch},
        {R"({"variants": [{"primary_nav_bar_shadow_hidden": false, "grouped_nav_bar_shadow_hidden": false}]})",
         DecodingError::Kind::keyNotFound},
        // Unlike the definition reader, the archive does not read absent flags as false.
        {R"({"variants": [{"name": "light", "primary_nav_bar_shadow_hidden": false}]})",
         DecodingError::Kind::keyNotFound},
        {R"({"variants": [{"name": "light", "primary_nav_bar_shadow_hidden": 0,
                           "grouped_nav_bar_shadow_hidden": false}]})",
         DecodingError::Kind::typeMismatch},
        {R"({"variants": [{"name": "light", "primary_nav_bar_shadow_hidden": false,
                           "grouped_nav_bar_shadow_hidden": false, "warning_text_color": 1}]})",
         DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        auto configuration = decoded<ThemeConfiguration>(c.archive);
        // Stops before the error is read, since a std::expected that holds a value has no error to
        // read.
        ASSERT_FALSE(configuration.has_value());
        EXPECT_EQ(configuration.error().kind, c.kind);
    }
}
