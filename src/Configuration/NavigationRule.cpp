/*
 * Reads navigation rules from the app definition and archives their comparison operand.
 * NavigationRule::parse takes the source step and hands each destination to
 * NavigationDestinationRule::parse through parseEach. The two ways in differ in strictness: an
 * unknown operand is dropped when a definition is parsed, but fails the decoding of an archive.
 */
#include "Configuration/NavigationRule.h"

namespace brivant {

std::string_view rawValue(NavigationRuleOperand operand) {
    switch (operand) {
    case NavigationRuleOperand::isEqual:
        return "==";
    }
    return {};
}

std::optional<NavigationRuleOperand> navigationRuleOperand(std::string_view rawValue) {
    if (rawValue == "==") {
        return NavigationRuleOperand::isEqual;
    }
    return std::nullopt;
}

void encode(fnd::Encoder& encoder, NavigationRuleOperand operand) {
    fnd::KeyedEncodingContainer container = encoder.container();
    container.encode("rawValue", rawValue(operand));
}

NavigationRuleOperand decode(fnd::Decoder& decoder, std::type_identity<NavigationRuleOperand>) {
    fnd::KeyedDecodingContainer container = decoder.container();
    auto text = container.decode<std::string>("rawValue");
    // A missing or mistyped "rawValue" has already failed the decoding; returning here keeps the
    // operand error from being raised over it.
    if (container.failed()) {
        return NavigationRuleOperand::isEqual;
    }
    auto operand = navigationRuleOperand(text);
    if (!operand) {
        auto error = ParseError::invalidNavigationRule("Unsupported rule operand");
        decoder.fail(fnd::DecodingError::dataCorrupted(decoder.codingPath(), error.description(), error.toError()));
        // Only fills the return value; the failure recorded above is the actual result.
        return NavigationRuleOperand::isEqual;
    }
    return *operand;
}

std::expected<NavigationDestinationRule, ParseError> NavigationDestinationRule::parse(const fnd::Json& json) {
    auto to = fnd::jsonString(json, "to");
    if (!to) {
        return std::unexpected(ParseError::invalidNavigationRule("Missing 'to' stepIdentifier"));
    }
    NavigationDestinationRule rule{std::move(*to), fnd::jsonString(json, "propertyKeyPath"), std::nullopt,
                                   fnd::jsonString(json, "value")};
    if (auto operand = fnd::jsonString(json, "operand")) {
        // With "!=" the rule is still returned, its operand empty just as if the key were absent.
        rule.operand = navigationRuleOperand(*operand);
    }
    return rule;
}

std::expected<NavigationRule, ParseError> NavigationRule::parse(const fnd::Json& json) {
    auto from = fnd::jsonString(json, "from");
    if (!from) {
        return std::unexpected(ParseError::invalidNavigationRule("Missing 'from' stepIdentifier"));
    }
    NavigationRule rule{std::move(*from), {}};
    if (const fnd::Json* destinations = fnd::jsonArrayOfObjects(json, "rules")) {
        auto parsed = parseEach(*destinations, &NavigationDestinationRule::parse);
        // One destination without "to" fails the whole rule, whereas an entry that is no object
        // makes jsonArrayOfObjects find nothing and leaves the list empty.
        if (!parsed) {
            return std::unexpected(std::move(parsed.error()));
        }
        rule.destinationsRules = std::move(*parsed);
    }
    return rule;
}

} // namespace brivant
