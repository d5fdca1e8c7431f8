/*
 * Parses navigation rules from a workflow definition's JSON and checks that bad optional parts are
 * dropped without failing the rule as a whole.
 */
#include "Configuration/NavigationRule.h"

#include <gtest/gtest.h>

using brivant::NavigationDestinationRule;
using brivant::NavigationRule;
using brivant::NavigationRuleOperand;
using fnd::Json;

TEST(NavigationRule, ReadsDestinationsInOrderWithOptionalKeysOfTheRightKindOnly) {
    auto rule = NavigationRule::parse(Json::parse(R"({"from": "age", "other": 1, "rules": [
        {"to": "adult", "propertyKeyPath": "age.answer", "operand": "==", "value": "yes"},
        {"to": "minor", "propertyKeyPath": 4, "operand": "!=", "value": 3},
        {"to": "fallback", "operand": 1, "value": true}]})"));
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->fromStepIdentifier, "age");
    // Order is kept and unknown keys such as "other" are ignored. The number 4 as a key path, the
    // operand "!=" and the non-text values 3 and true each read as absent, so the last two
    // destinations keep only their "to".
    const std::vector<NavigationDestinationRule> expected{
        {"adult", "age.answer", NavigationRuleOperand::isEqual, "yes"},
        {"minor", std::nullopt, std::nullopt, std::nullopt},
        {"fallback", std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(rule->destinationsRules, expected);
}

TEST(NavigationRule, MissingOrMalformedRulesGiveNoDestinations) {
    // One bad element spoils the whole list: in [{"to": "b"}, 1] the valid first destination is
    // dropped as well.
    for (const char* text : {R"({"from": "a"})", R"({"from": "a", "rules": {"to": "b"}})",
                             R"({"from": "a", "rules": [{"to": "b"}, 1]})", R"({"from": "a", "rules": []})"}) {
        SCOPED_TRACE(text);
        auto rule = NavigationRule::parse(Json::parse(text));
        ASSERT_TRUE(rule.has_value());
        EXPECT_TRUE(rule->destinationsRules.empty());
    }
}
