#pragma once

#include "Configuration/ParseError.h"
#include "foundation/Json.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

enum class NavigationRuleOperand { isEqual };

// "==" for isEqual.
std::string_view rawValue(NavigationRuleOperand operand);
std::optional<NavigationRuleOperand> navigationRuleOperand(std::string_view rawValue);

// One branch of a rule: go to a step, unconditionally or when a session value equals a literal.
struct NavigationDestinationRule {
    std::string toStepIdentifier;
    // A dotted session path.
    std::optional<std::string> propertyKeyPath;
    std::optional<NavigationRuleOperand> operand;
    std::optional<std::string> value;

    // Optional keys of another kind, and operands other than "==", read as absent.
    static std::expected<NavigationDestinationRule, ParseError> parse(const fnd::Json& json);

    bool operator==(const NavigationDestinationRule&) const = default;
};

// The branches tried after the step named by fromStepIdentifier, in definition order.
struct NavigationRule {
    std::string fromStepIdentifier;
    std::vector<NavigationDestinationRule> destinationsRules;

    // Reads one element of a workflow's "navigationRules"; "rules" that is missing or not an array of objects
    // gives no destinations.
    static std::expected<NavigationRule, ParseError> parse(const fnd::Json& json);

    bool operator==(const NavigationRule&) const = default;
};

} // namespace brivant
