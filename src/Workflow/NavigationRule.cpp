/*
 * Turns the JSON of a navigation rule into a source step and its ordered branches.
 * NavigationRule::parse reads "from" and has the elements of "rules" read by
 * NavigationDestinationRule::parse. A missing step identifier is an error at either level, while
 * the optional parts fall back to empty.
 */
#include "Workflow/NavigationRule.h"

#include "Configuration/JsonReadingShim.h"

namespace brivant {

std::string_view rawValue(NavigationRuleOperand operand) {
    switch (operand) {
    case NavigationRuleOperand::isEqual:
        return "==";
    }
    // Reached only by a value outside the enum, since the switch covers its one case.
    return {};
}

std::optional<NavigationRuleOperand> navigationRuleOperand(std::string_view rawValue) {
    if (rawValue == "==") {
        return NavigationRuleOperand::isEqual;
    }
    return std::nullopt;
}

std::expected<NavigationDestinationRule, ParseError> NavigationDestinationRule::parse(const fnd::Json& json) {
    auto to = detail::jsonString(json, "to");
    if (!to) {
        return std::unexpected(ParseError::invalidNavigationRule("Missing 'to' stepIdentifier"));
    }
    NavigationDestinationRule rule{std::move(*to), detail::jsonString(json, "propertyKeyPath"), std::nullopt,
                                   detail::jsonString(json, "value")};
    if (auto operand = detail::jsonString(json, "operand")) {
        // An unknown operand such as "!=" yields nullopt here, the same as a missing key, and the
        // branch still parses.
        rule.operand = navigationRuleOperand(*operand);
    }
    return rule;
}

std::expected<NavigationRule, ParseError> NavigationRule::parse(const fnd::Json& json) {
    auto from = detail::jsonString(json, "from");
    if (!from) {
        return std::unexpected(ParseError::invalidNavigationRule("Missing 'from' stepIdentifier"));
    }
    NavigationRule rule{std::move(*from), {}};
    if (const fnd::Json* destinations = detail::jsonArrayOfObjects(json, "rules")) {
        auto parsed = parseEach(*destinations, &NavigationDestinationRule::parse);
        // An error among the branches discards the whole rule, including the "from" already read.
        if (!parsed) {
            return std::unexpected(std::move(parsed.error()));
        }
        rule.destinationsRules = std::move(*parsed);
    }
    return rule;
}

} // namespace brivant
