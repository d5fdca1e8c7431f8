/*
 * Picks a workflow's next step by testing an ordered list of rules against the session.
 * identifierForDestinationStep asks firstMatchingRule, which fetches the value at a rule's key
 * path and lets matches compare it with the rule's literal. Nothing is cached, so the answer
 * follows the session values present at the call.
 */
#include "Workflow/StepNavigationRule.h"

#include "foundation/Number.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace brivant {

namespace {
std::string lowercased(std::string_view text) {
    return fnd::mapCase(text, fnd::CaseMapping::lower);
}
} // namespace

ResultEqualityStepNavigationRule::ResultEqualityStepNavigationRule(
    std::shared_ptr<Session> session, std::vector<NavigationDestinationRule> navigationDestinationRules)
    : session_(std::move(session)), navigationDestinationRules_(std::move(navigationDestinationRules)) {}

std::optional<std::string> ResultEqualityStepNavigationRule::identifierForDestinationStep() const {
    // Needed here because firstMatchingRule would still return a rule with only a destination when
    // there is no session.
    if (!session()) {
        return std::nullopt;
    }
    if (auto rule = firstMatchingRule()) {
        return rule->toStepIdentifier;
    }
    return std::nullopt;
}

std::optional<NavigationDestinationRule> ResultEqualityStepNavigationRule::firstMatchingRule() const {
    auto currentSession = session();
    for (const auto& rule : navigationDestinationRules()) {
        if (!rule.propertyKeyPath) {
            // Such a rule ends the search, so the rules listed after it are never reached.
            if (!rule.value && !rule.operand) {
                return rule;
            }
            continue;
        }
        if (!rule.value || rule.operand != NavigationRuleOperand::isEqual || !currentSession) {
            continue;
        }
        // A missing value matches nothing, not even the literal "false".
        fnd::Any sessionValue = currentSession->fetchComparableValue(*rule.propertyKeyPath);
        if (sessionValue.hasValue() && matches(*rule.value, sessionValue)) {
            return rule;
        }
    }
    return std::nullopt;
}

bool ResultEqualityStepNavigationRule::matches(const std::string& value, const fnd::Any& sessionValue) const {
    // Texts are settled here and never reach the truth words below: the text "1" does not match
    // "true", although the number 1 does.
    if (auto text = sessionValue.as<std::string>()) {
        return lowercased(*text) == lowercased(value);
    }
    // Elements go through the same comparison, so nested lists are searched too, and an empty list
    // does not match.
    if (auto list = sessionValue.as<fnd::Any::List>()) {
        return std::any_of(list->begin(), list->end(),
                           [&](const fnd::Any& element) { return matches(value, element); });
    }
    // Maps and dates are not numbers either; no need to box them to find out.
    if (sessionValue.getIf<fnd::Any::Map>() || sessionValue.getIf<fnd::Date>()) {
        return false;
    }
    auto number = sessionValue.as<std::shared_ptr<fnd::Number>>();
    if (!number) {
        return false;
    }
    if ((*number)->text() == value) {
        return true;
    }
    // Reached when the number's own text differs from the literal. For 0 and "No", the literal
    // becomes "no", boolValue is false, and the negation makes it a match.
    const std::string literal = lowercased(value);
    if (literal == "false" || literal == "no") {
        return !(*number)->boolValue();
    }
    if (literal == "true" || literal == "yes") {
        return (*number)->boolValue();
    }
    return false;
}

} // namespace brivant
