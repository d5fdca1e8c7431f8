/*
 * Reads the definition's theme into plain values and picks variants by name.
 * ThemeConfiguration::parse() takes the two metrics and hands each variant object to
 * ThemeColorsConfiguration::parse(), which fills its fields by walking codingKeys(). light() and
 * dark() then search the parsed list.
 */
#include "Configuration/ThemeConfiguration.h"

#include <algorithm>
#include <type_traits>

namespace brivant {

std::expected<ThemeColorsConfiguration, ParseError> ThemeColorsConfiguration::parse(const fnd::Json& json) {
    ThemeColorsConfiguration variant;
    auto name = fnd::jsonString(json, "name");
    if (!name) {
        return std::unexpected(
            ParseError::invalidAppData("Missing required property for Theme colors variant: 'name'"));
    }
    variant.name = std::move(*name);
    // Visits every entry of codingKeys() with a fold over the comma operator, so a colour or flag
    // added to that tuple is read with no change here.
    std::apply(
        [&](const auto&... fields) {
            (
                [&](const auto& field) {
                    auto& member = variant.*(field.member);
                    using Member = std::remove_cvref_t<decltype(member)>;
                    // The branch is chosen per member type at compile time, since one assignment
                    // would not fit both types. "name" is a plain std::string, matches neither
                    // branch and keeps the value set above.
                    if constexpr (std::is_same_v<Member, bool>) {
                        member = fnd::jsonBoolean(json, field.key).value_or(false);
                    } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
                        member = fnd::jsonString(json, field.key);
                    }
                }(fields),
                ...);
        },
        codingKeys());
    return variant;
}

std::expected<ThemeConfiguration, ParseError> ThemeConfiguration::parse(const fnd::Json& json) {
    ThemeConfiguration configuration{
        fnd::jsonString(json, "button_border_width"), fnd::jsonString(json, "button_corner_radius"), {}};
    if (const fnd::Json* variants = fnd::jsonArrayOfObjects(json, "variants")) {
        // One variant without a name fails the whole theme, not just that variant.
        auto parsed = parseEach(*variants, &ThemeColorsConfiguration::parse);
        if (!parsed) {
            return std::unexpected(std::move(parsed.error()));
        }
        configuration.variants = std::move(*parsed);
    }
    return configuration;
}

namespace {
std::optional<ThemeColorsConfiguration> firstNamed(const std::vector<ThemeColorsConfiguration>& variants,
                                                   std::string_view name) {
    // With two variants of the same name the earlier one wins. The caller gets a copy, so changing
    // it leaves the list untouched.
    auto found = std::ranges::find(variants, name, &ThemeColorsConfiguration::name);
    if (found == variants.end()) {
        return std::nullopt;
    }
    return *found;
}
} // namespace

std::optional<ThemeColorsConfiguration> ThemeConfiguration::light() const {
    return firstNamed(variants, "light");
}

std::optional<ThemeColorsConfiguration> ThemeConfiguration::dark() const {
    return firstNamed(variants, "dark");
}

} // namespace brivant
