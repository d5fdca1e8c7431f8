/*
 * Checks how a step navigation rule picks its destination from the answers held in a session. One
 * table pins down how a stored value of some type compares with a literal text, and another how a
 * list of destinations is searched in order. Both put answers into a session under the identifier
 * "q" and address them with key paths such as "q.v". The last test shows that even an
 * unconditional destination needs a session.
 */
#include "Workflow/StepNavigationRule.h"

#include "Session/DictionaryResult.h"
#include "Workflow/WorkflowTestSupport.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using brivant::NavigationDestinationRule;
using brivant::NavigationRuleOperand;
using brivant::ResultEqualityStepNavigationRule;

namespace {

// One comparison: a stored value, the literal from a rule and whether they should match. The
// stored text is only a label for failure messages and takes no part in the comparison.
struct MatchCase {
    const char* stored;
    fnd::Any value;
    const char* literal;
    bool matches;
};

std::string describe(const MatchCase& c) {
    return std::string(c.stored) + " against \"" + c.literal + "\"";
}

// Through a session lookup, as a rule reads answers.
TEST(NavigationRuleEvaluation, ComparesStoredValuesWithLiterals) {
    // Texts compare without regard to case. Booleans and numbers match either their plain text or
    // a yes/no word of the same truth: 3 matches "3" and "true", and 0 matches "no". The number's
    // text must be exact, so 2.0 matches "2" but not "2.0". A list matches when one of its
    // elements does, nested lists included, while a map or a date matches none of the literals
    // tried. Boxed values behave like their plain counterparts.
    const MatchCase cases[] = {
        {"text Yes", "Yes", "yes", true},
        {"text Yes", "Yes", "YES", true},
        {"text Yes", "Yes", "no", false},
        {"text Yes", "Yes", "1", false},
        {"true", true, "1", true},
        {"true", true, "true", true},
        {"true", true, "TRUE", true},
        {"true", true, "yes", true},
        {"true", true, "Yes", true},
        {"true", true, "false", false},
        {"true", true, "no", false},
        {"true", true, "0", false},
        {"false", false, "0", true},
        {"false", false, "no", true},
        {"false", false, "true", false},
        {"0", 0, "0", true},
        {"0", 0, "no", true},
        {"0", 0, "false", true},
        {"0", 0, "yes", false},
        {"0", 0, "0.0", false},
        {"3", 3, "3", true},
        {"3", 3, "3.0", false},
        {"3", 3, "true", true},
        {"2.5", 2.5, "2.5", true},
        {"2.5", 2.5, "yes", true},
        {"2.5", 2.5, "2", false},
        {"2.0", 2.0, "2", true},
        {"2.0", 2.0, "2.0", false},
        {"2.5 as float", 2.5f, "2.5", true},
        {"list a, B", fnd::Any::List{"a", "B"}, "b", true},
        {"list a, B", fnd::Any::List{"a", "B"}, "c", false},
        {"list of numbers", fnd::Any::List{1, 4}, "4", true},
        {"nested list", fnd::Any::List{fnd::Any::List{"x"}}, "X", true},
        {"empty list", fnd::Any::List{}, "", false},
        {"map", fnd::Any::Map{{"b", "b"}}, "b", false},
        {"date", fnd::Date(0), "2001-01-01T00:00:00Z", false},
        {"boxed true", fnd::Any(fnd::Number::boolean(true)), "yes", true},
        {"boxed true", fnd::Any(fnd::Number::boolean(true)), "1", true},
        {"boxed 7", fnd::Any(fnd::Number::integer(7)), "7", true},
        {"boxed text", fnd::Any(fnd::makeString("Yes")), "yes", true},
        {"boxed list", fnd::Any(fnd::Array::of({fnd::makeString("a"), fnd::Number::integer(2)})), "2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        // A new session for each case keeps an earlier value of "q.v" from answering for this one.
        auto session = workflowtest::makeSession();
        session->appendProvider(std::make_shared<brivant::DictionaryResult>("q", fnd::Any::Map{{"v", c.value}}));
        // The sole destination is conditional, so a failed comparison leaves nothing to fall back
        // on and the result is empty.
        ResultEqualityStepNavigationRule rule(session,
                                              {{"hit", "q.v", NavigationRuleOperand::isEqual, std::string(c.literal)}});
        // The comparison is checked directly and then through the key path lookup. If only the
        // second check fails, the fault lies in reading the value from the session.
        EXPECT_EQ(rule.matches(c.literal, c.value), c.matches);
        EXPECT_EQ(rule.identifierForDestinationStep(), c.matches ? std::optional<std::string>("hit") : std::nullopt);
    }
}

struct RuleCase {
    const char* name;
    // The "rules" of one navigation rule.
    const char* destinations;
    // The destination step's identifier, or nothing when no destination applies.
    std::optional<std::string> expected;
};

TEST(NavigationRuleEvaluation, TakesTheFirstRuleThatMatches) {
    // A destination with only "to" applies at once and hides those after it, so a default belongs
    // last. One that has some of key path, operand and value but not all of them never applies,
    // and is not treated as a default. For example, "q.v" with "yes" but no operand gives nothing,
    // although the stored answer is "yes".
    const RuleCase cases[] = {
        {"unconditional first shadows the rest",
         R"([{"to": "default"}, {"to": "hit", "propertyKeyPath": "q.v", "operand": "==", "value": "yes"}])", "default"},
        {"unconditional last is the default branch",
         R"([{"to": "miss", "propertyKeyPath": "q.v", "operand": "==", "value": "no"}, {"to": "default"}])", "default"},
        {"a matching rule before the default",
         R"([{"to": "hit", "propertyKeyPath": "q.v", "operand": "==", "value": "yes"}, {"to": "default"}])", "hit"},
        {"first component names nothing",
         R"([{"to": "hit", "propertyKeyPath": "missing.v", "operand": "==", "value": "yes"}])", std::nullopt},
        {"key path walks past the stored value",
         R"([{"to": "hit", "propertyKeyPath": "q.w", "operand": "==", "value": "yes"}])", std::nullopt},
        {"key path without operand", R"([{"to": "hit", "propertyKeyPath": "q.v", "value": "yes"}])", std::nullopt},
        {"key path with an unknown operand",
         R"([{"to": "hit", "propertyKeyPath": "q.v", "operand": "!=", "value": "yes"}])", std::nullopt},
        {"key path without value", R"([{"to": "hit", "propertyKeyPath": "q.v", "operand": "=="}])", std::nullopt},
        {"value without key path", R"([{"to": "hit", "operand": "==", "value": "yes"}])", std::nullopt},
        {"numeric value reads as none", R"([{"to": "hit", "propertyKeyPath": "q.n", "operand": "==", "value": 3}])",
         std::nullopt},
        {"no destinations", "[]", std::nullopt},
    };
    auto session = workflowtest::makeSession();
    // The value "yes" satisfies the condition used in most cases, so an empty result there comes
    // from the rule's form or path. The number 3 under "n" would equal the literal 3, if a numeric
    // literal were read at all.
    session->appendProvider(std::make_shared<brivant::DictionaryResult>("q", fnd::Any::Map{{"v", "yes"}, {"n", 3}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The destinations are wrapped in a full definition and parsed, so the cases also depend
        // on how the parser drops keys of the wrong kind.
        auto rules = workflowtest::parseRules(std::string(R"([{"from": "a", "rules": )") + c.destinations + "}]");
        ASSERT_EQ(rules.size(), 1u);
        ResultEqualityStepNavigationRule rule(session, rules.front().destinationsRules);
        EXPECT_EQ(rule.identifierForDestinationStep(), c.expected);
        // Both ways of asking must agree on the same destination.
        auto first = rule.firstMatchingRule();
        EXPECT_EQ(first ? std::optional(first->toStepIdentifier) : std::nullopt, c.expected);
    }
}

TEST(NavigationRuleEvaluation, WithoutASessionNoDestinationIsChosen) {
    ResultEqualityStepNavigationRule rule(nullptr, {{"default", std::nullopt, std::nullopt, std::nullopt}});
    EXPECT_EQ(rule.session(), nullptr);
    EXPECT_EQ(rule.identifierForDestinationStep(), std::nullopt);
    // The test keeps no pointer of its own to this session, so the rule has to hold on to it for
    // the next check to succeed.
    rule.setSession(workflowtest::makeSession());
    EXPECT_EQ(rule.identifierForDestinationStep(), "default");
}

} // namespace
