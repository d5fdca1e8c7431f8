/*
 * Asks a workflow of four steps, a to d, which step follows a given one. A navigation rule for the
 * step is tried first, and when it yields no usable destination the order of the step list
 * decides. Rules are installed with setNavigationRules() together with the session they read
 * answers from, and they are evaluated at each question, so answers added later count. The last
 * test covers a plain step and the screens it makes.
 */
#include "Workflow/BVWorkflow.h"

#include "Session/DictionaryResult.h"
#include "Workflow/StepViewController.h"
#include "Workflow/WorkflowTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using brivant::BVWorkflow;
using workflowtest::makeStep;
using workflowtest::parseRules;

namespace {

struct StepAfterStepCase {
    const char* name;
    // A workflow's "navigationRules".
    const char* rules;
    // Asked after this step.
    std::string from;
    // Empty when the workflow ends after the step.
    std::optional<std::string> expected;
    // Answers stored in the session before asking, under "q".
    fnd::Any::Map answers = {};
};

class StepAfterStep : public ::testing::TestWithParam<StepAfterStepCase> {
protected:
    // Declared before the workflow, whose initializer uses it; members are initialized in order of
    // declaration.
    std::shared_ptr<brivant::Session> session = workflowtest::makeSession();
    BVWorkflow workflow{"w",          {makeStep("a"), makeStep("b"), makeStep("c"), makeStep("d")},
                        "7",          std::string("Name"),
                        std::nullopt, std::nullopt,
                        session};

    // Asks with a step made for the question, not one taken from the workflow's list, so the
    // lookup has to go by identifier. This also allows asking about a step such as "x" that the
    // list lacks.
    std::optional<std::string> after(const std::string& identifier) const {
        auto next = workflow.stepAfterStep(*makeStep(identifier));
        return next ? std::optional(next->identifier()) : std::nullopt;
    }
};

TEST_P(StepAfterStep, AnswersTheRuleDestinationOrTheNextStepInOrder) {
    const auto& c = GetParam();
    workflow.setNavigationRules(parseRules(c.rules), session);
    // Cases without answers leave the session without a "q" provider at all, instead of one that
    // holds an empty map.
    if (!c.answers.empty()) {
        session->appendProvider(std::make_shared<brivant::DictionaryResult>("q", c.answers));
    }
    EXPECT_EQ(after(c.from), c.expected);
}

// A destination that no step has counts as no destination: from "a", a rule to "zz" gives "b".
// PLQNullStepIdentifier is different and ends the workflow even though steps remain. A step
// outside the list has no successor in order, yet a rule can still lead from it. When two rules
// start at the same step, the later one replaces the earlier, so "a" leads to "d" and not to "c".
const StepAfterStepCase stepAfterStepCases[] = {
    {"NoRulesFirst", "[]", "a", "b"},
    {"NoRulesLast", "[]", "d", std::nullopt},
    {"DestinationNoStepHas", R"([{"from": "a", "rules": [{"to": "zz"}]}])", "a", "b"},
    {"NullStepBeforeTheEnd", R"([{"from": "b", "rules": [{"to": "PLQNullStepIdentifier"}]}])", "b", std::nullopt},
    {"BackwardJump", R"([{"from": "c", "rules": [{"to": "a"}]}])", "c", "a"},
    {"StepNotInTheList", "[]", "x", std::nullopt},
    {"StepNotInTheListWithARule", R"([{"from": "x", "rules": [{"to": "c"}]}])", "x", "c"},
    {"StepNotInTheListWithAMissingDestination", R"([{"from": "x", "rules": [{"to": "zz"}]}])", "x", std::nullopt},
    {"LaterOfTwoRulesFromOneStepWins",
     R"([{"from": "a", "rules": [{"to": "c"}]}, {"from": "a", "rules": [{"to": "d"}]}])", "a", "d"},
    {"RuleWithoutDestinations", R"([{"from": "a"}])", "a", "b"},
    {"RuleOfAnotherStep", R"([{"from": "b", "rules": [{"to": "d"}]}])", "a", "b"},
    {"ConditionMet",
     R"([{"from": "a", "rules": [{"to": "d", "propertyKeyPath": "q.answer", "operand": "==", "value": "yes"}]}])",
     "a",
     "d",
     {{"answer", "Yes"}}},
    {"ConditionNotMet",
     R"([{"from": "a", "rules": [{"to": "d", "propertyKeyPath": "q.answer", "operand": "==", "value": "yes"}]}])",
     "a",
     "b",
     {{"answer", "No"}}},
    {"DefaultBranchAfterAFailedCondition",
     R"([{"from": "a", "rules": [{"to": "d", "propertyKeyPath": "q.answer", "operand": "==", "value": "yes"},
                                {"to": "c"}]}])",
     "a",
     "c",
     {{"answer", "No"}}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, StepAfterStep, ::testing::ValuesIn(stepAfterStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on the parameterized fixture runs once and has no parameter, so GetParam() must
// not be called in it.
TEST_F(StepAfterStep, RulesReplacedByAnEmptyListFallBackToDefinitionOrder) {
    workflow.setNavigationRules(parseRules(R"([{"from": "a", "rules": [{"to": "d"}]}])"), session);
    // Makes sure the rule was in force, as otherwise the later "b" would prove nothing about its
    // removal.
    ASSERT_EQ(after("a"), "d");
    workflow.setNavigationRules({}, session);
    EXPECT_TRUE(workflow.stepNavigationRules().empty());
    EXPECT_EQ(after("a"), "b");
}

TEST_F(StepAfterStep, AnswerFollowsTheSessionValuesPresentWhenAsked) {
    workflow.setNavigationRules(
        parseRules(R"([{"from": "b", "rules": [{"to": "a", "propertyKeyPath": "q.again", "operand": "==",
                                                 "value": "true"}]}])"),
        session);
    // Nothing is stored under "q" yet, so the condition fails and the order of the list applies.
    EXPECT_EQ(after("b"), "c");
    session->appendProvider(std::make_shared<brivant::DictionaryResult>("q", fnd::Any::Map{{"again", true}}));
    EXPECT_EQ(after("b"), "a");
    // Asking twice gives the same answer, so a question does not use up the rule or the stored
    // value.
    EXPECT_EQ(after("b"), "a");
    // A second provider with the same identifier takes precedence over the first: "q.again" now
    // reads false, which does not match "true", and "c" follows again.
    session->appendProvider(std::make_shared<brivant::DictionaryResult>("q", fnd::Any::Map{{"again", false}}));
    EXPECT_EQ(after("b"), "c");
}

TEST_F(StepAfterStep, RulesEvaluateAgainstTheSessionTheyWereGivenNotTheWorkflows) {
    // Only this session holds the answer. The workflow's own session has none, so reading from it
    // would give "b" instead of "c".
    auto other = workflowtest::makeSession();
    other->appendProvider(std::make_shared<brivant::DictionaryResult>("q", fnd::Any::Map{{"answer", "go"}}));
    workflow.setNavigationRules(
        parseRules(R"([{"from": "a", "rules": [{"to": "c", "propertyKeyPath": "q.answer", "operand": "==",
                                                 "value": "go"}]}])"),
        other);
    EXPECT_EQ(after("a"), "c");
    // Rules are kept by the identifier of the step they start from, each with the session it was
    // given.
    EXPECT_EQ(workflow.stepNavigationRules().at("a")->session(), other);
}

TEST(BVStep, StartsWithOnlyItsIdentifierAndThemeAndMakesANewScreenEachTime) {
    auto theme = brivant::Theme::current();
    auto step = std::make_shared<brivant::BVStep>("s", std::nullopt, std::nullopt, std::nullopt, theme);
    EXPECT_EQ(step->identifier(), "s");
    EXPECT_EQ(step->title(), std::nullopt);
    EXPECT_EQ(step->text(), std::nullopt);
    EXPECT_EQ(step->uuid(), std::nullopt);
    EXPECT_FALSE(step->isOptional());
    EXPECT_FALSE(step->disableBackOnNextStep());
    EXPECT_EQ(step->theme(), theme);

    auto first = step->instantiateViewController();
    auto second = step->instantiateViewController();
    ASSERT_TRUE(first && second);
    // Each call makes a separate screen, and both point back to the same step. A new screen has no
    // delegate, result or bar buttons until somebody sets them.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->bvStep(), step);
    EXPECT_EQ(second->bvStep(), step);
    EXPECT_EQ(first->bvDelegate(), nullptr);
    EXPECT_EQ(first->bvResult(), nullptr);
    EXPECT_EQ(first->outputDirectory(), std::nullopt);
    EXPECT_EQ(first->cancelButtonItem(), nullptr);
    EXPECT_EQ(first->utilityButtonItem(), nullptr);
}

} // namespace
