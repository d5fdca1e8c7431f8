#pragma once

#include "Configuration/ParseError.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace brivant {

enum class NavigationRuleOperand { isEqual };

// "==" for isEqual.
std::string_view rawValue(NavigationRuleOperand operand);
std::optional<NavigationRuleOperand> navigationRuleOperand(std::string_view rawValue);

// Archived as {"rawValue": "=="}; any other text fails the decoding with the navigation rule parse error
// "Unsupported rule operand" (the decoding error's underlying error).
void encode(fnd::Encoder& encoder, NavigationRuleOperand operand);
NavigationRuleOperand decode(fnd::Decoder& decoder, std::type_identity<NavigationRuleOperand>);

// One branch of a rule: go to a step, unconditionally or when a session value equals a literal.
struct NavigationDestinationRule {
    std::string toStepIdentifier;
    // A dotted session path.
    std::optional<std::string> propertyKeyPath;
    std::optional<NavigationRuleOperand> operand;
    std::optional<std::string> value;

    // Optional keys of another kind, and operands other than "==", read as absent.
    static std::expected<NavigationDestinationRule, ParseError> parse(const fnd::Json& json);

    // "to", then the optional keys, each written only when present.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("to", &NavigationDestinationRule::toStepIdentifier),
                          fnd::field("propertyKeyPath", &NavigationDestinationRule::propertyKeyPath),
                          fnd::field("operand", &NavigationDestinationRule::operand),
                          fnd::field("value", &NavigationDestinationRule::value)};
    }

    bool operator==(const NavigationDestinationRule&) const = default;
};

// The branches tried after the step named by fromStepIdentifier, in definition order.
struct NavigationRule {
    std::string fromStepIdentifier;
    std::vector<NavigationDestinationRule> destinationsRules;

    // Reads one element of a workflow's "navigationRules"; "rules" that is missing or not an array of objects
    // gives no destinations.
    static std::expected<NavigationRule, ParseError> parse(const fnd::Json& json);

    // Archived under "from" and "destinationsRules" (not "rules"), both required.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("from", &NavigationRule::fromStepIdentifier),
                          fnd::field("destinationsRules", &NavigationRule::destinationsRules)};
    }

    bool operator==(const NavigationRule&) const = default;
};

} // namespace brivant
