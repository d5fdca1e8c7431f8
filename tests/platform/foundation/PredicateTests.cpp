/*
 * Exercises predicates parsed from format strings or built in code, evaluated against model
 * objects. Small model classes register their members under names, and key paths in the formats
 * find values by those names; a tree of task, step and question feeds the nested SUBQUERY formats.
 * Positional arguments are bound when a format is parsed, while $ variables get their values
 * later, by substitution or at evaluation. Malformed formats raise when parsed; a bad pattern or a
 * value of the wrong kind raises when evaluated.
 */
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Exception.h"
#include "foundation/Model.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/Predicate.h"
#include "foundation/ValueObjects.h"

#include <gtest/gtest.h>

using fnd::Id;
using fnd::Number;
using fnd::Predicate;

namespace {

Id text(const char* value) {
    return fnd::makeString(value);
}
Id integer(std::int64_t value) {
    return Number::integer(value);
}

// A tree of results: tasks hold steps, steps hold questions with answers.
class QuestionResult : public fnd::Subclass<QuestionResult, fnd::Model> {
public:
    // The strings given here are the keys that predicate formats use: "answer.hour" starts from
    // the property registered as "answer".
    static void describe(fnd::ClassBuilder<QuestionResult>& c) {
        c.name("TestQuestionResult")
            .property("identifier", &QuestionResult::identifier)
            .property("answer", &QuestionResult::answer);
    }
    std::optional<std::string> identifier;
    Id answer;
};

class StepResult : public fnd::Subclass<StepResult, fnd::Model> {
public:
    static void describe(fnd::ClassBuilder<StepResult>& c) {
        c.name("TestStepResult")
            .property("identifier", &StepResult::identifier)
            .property("isPreviousResult", &StepResult::isPreviousResult)
            .property("results", &StepResult::results);
    }
    std::optional<std::string> identifier;
    bool isPreviousResult = false;
    std::vector<std::shared_ptr<QuestionResult>> results;
};

class TaskResult : public fnd::Subclass<TaskResult, fnd::Model> {
public:
    static void describe(fnd::ClassBuilder<TaskResult>& c) {
        c.name("TestTaskResult")
            .property("identifier", &TaskResult::identifier)
            .property("results", &TaskResult::results);
    }
    std::optional<std::string> identifier;
    std::vector<std::shared_ptr<StepResult>> results;
};

struct Tree {
    std::shared_ptr<TaskResult> task = std::make_shared<TaskResult>();
    std::shared_ptr<StepResult> step = std::make_shared<StepResult>();
    std::shared_ptr<QuestionResult> question = std::make_shared<QuestionResult>();
    // The task wrapped in an array, because the outermost SUBQUERY iterates over SELF.
    Id tasks;

    explicit Tree(Id answer) {
        task->identifier = "task";
        step->identifier = "step";
        question->identifier = "q1";
        question->answer = std::move(answer);
        step->results = {question};
        task->results = {step};
        tasks = fnd::Array::of({task});
    }
};

// The shape of a result-selector predicate: every expected choice must be among the chosen values.
const char* choiceFormat =
    "SUBQUERY(SELF, $x, $x.identifier == $PLQ_TASK_IDENTIFIER AND SUBQUERY($x.results, $y, $y.identifier == %@ AND "
    "$y.isPreviousResult == NO AND SUBQUERY($y.results, $z, $z.identifier == %@ AND SUBQUERY($z.answer, $w, $w == "
    "%@).@count > 0 AND SUBQUERY($z.answer, $w, $w == %@).@count > 0).@count > 0).@count > 0).@count > 0";

// Turns a raised exception into its name, so a test can compare it with the expected one.
// Exceptions of other types pass through and fail the test.
std::string raisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const fnd::Exception& exception) {
        return exception.name();
    }
    return "nothing raised";
}

} // namespace

TEST(Predicate, KeepsItsFormatTextAndArguments) {
    std::vector<Id> arguments{text("step"), text("q1"), integer(1), integer(2)};
    auto predicate = Predicate::withFormat(choiceFormat, arguments);
    EXPECT_EQ(predicate->predicateFormat(), choiceFormat);
    ASSERT_EQ(predicate->arguments().size(), 4u);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(predicate->arguments()[i], arguments[i]);
    }
    // Arguments are compared by value: the integer 2 equals the floating 2.0, while a 3 in the
    // same place makes the predicates differ.
    EXPECT_TRUE(predicate->isEqual(
        *Predicate::withFormat(choiceFormat, {text("step"), text("q1"), integer(1), Number::floating(2.0)})));
    EXPECT_FALSE(
        predicate->isEqual(*Predicate::withFormat(choiceFormat, {text("step"), text("q1"), integer(1), integer(3)})));
    auto substituted = predicate->withSubstitutionVariables({{"PLQ_TASK_IDENTIFIER", text("task")}});
    // Substitution gives the variable a value without rewriting the text or adding to the four
    // arguments.
    EXPECT_EQ(substituted->predicateFormat(), choiceFormat);
    EXPECT_EQ(substituted->arguments().size(), 4u);
}

TEST(Predicate, EvaluatesSubqueriesOverAResultTree) {
    auto predicate = Predicate::withFormat(choiceFormat, {text("step"), text("q1"), integer(1), integer(2)});
    auto current = predicate->withSubstitutionVariables({{"PLQ_TASK_IDENTIFIER", text("task")}});

    // The answers 2, 3, 1 contain both expected choices, 1 and 2, so each innermost count is 1 and
    // the question, step and task pass in turn.
    Tree both(fnd::Array::of({integer(2), integer(3), integer(1)}));
    EXPECT_TRUE(current->evaluateWithObject(both.tasks));
    EXPECT_TRUE(predicate->evaluateWithObject(both.tasks, {{"PLQ_TASK_IDENTIFIER", text("task")}}));
    EXPECT_FALSE(predicate->evaluateWithObject(both.tasks, {{"PLQ_TASK_IDENTIFIER", text("other")}}));
    // The variable must be given a value before evaluation.
    EXPECT_EQ(raisedBy([&] { predicate->evaluateWithObject(both.tasks); }), fnd::ExceptionName::invalidArgument);

    // Choice 2 is absent, so its count is 0 and the AND fails at the question, which leaves each
    // outer SUBQUERY empty as well.
    Tree one(fnd::Array::of({integer(1), integer(3)}));
    EXPECT_FALSE(current->evaluateWithObject(one.tasks));

    // The answers still fit, but the format accepts only steps whose isPreviousResult is NO.
    both.step->isPreviousResult = true;
    EXPECT_FALSE(current->evaluateWithObject(both.tasks));

    // A nil answer counts as an empty collection: nothing is found and nothing is raised.
    Tree unanswered(nullptr);
    EXPECT_FALSE(current->evaluateWithObject(unanswered.tasks));

    // The key path $x.results.results gives one list of questions per step, so $z is a list and a
    // further SUBQUERY is needed to reach each question $q.
    auto patterns = Predicate::withFormat(
        "SUBQUERY(SELF, $x, $x.identifier == %@ AND SUBQUERY($x.results.results, $z, SUBQUERY($z, $q, "
        "SUBQUERY($q.answer, $w, $w matches %@).@count > 0).@count > 0).@count > 0).@count > 0",
        {text("task"), text("b.*")});
    Tree words(fnd::Array::of({text("apple"), text("banana")}));
    EXPECT_TRUE(patterns->evaluateWithObject(words.tasks));
}

TEST(Predicate, ComparisonsOverOneObject) {
    auto step = std::make_shared<StepResult>();
    step->identifier = "abbb";
    step->isPreviousResult = true;
    auto question = std::make_shared<QuestionResult>();
    // In the cases below 9:30 passes the lower bounds 9 and 30 but fails the upper bounds 17 and
    // 15: hour and minute are compared separately, and 30 is greater than 15.
    question->answer = fnd::box(fnd::DateComponents{.hour = 9, .minute = 30});
    auto cleared = std::make_shared<QuestionResult>();
    cleared->answer = fnd::Null::null();
    auto count = std::make_shared<QuestionResult>();
    count->answer = integer(3);

    // Each row evaluates one format against one object. With answer 3, "answer + 1 * 2 == 5" holds
    // because multiplication binds tighter; going left to right would give 8. BETWEEN includes its
    // bounds, so 3 lies in {3, 5}. A number does not equal the text '3', and string order puts
    // 'abbb' after 'abba' and before 'abc'.
    struct Case {
        const char* format;
        std::vector<Id> arguments;
        Id object;
        bool expected;
    } cases[] = {
        {"identifier == 'abbb'", {}, step, true},
        {"identifier == \"abb\"", {}, step, false},
        {"%K == %@", {text("identifier"), text("abbb")}, step, true},
        {"identifier MATCHES %@", {text("ab+")}, step, true},
        {"identifier MATCHES %@", {text("b+")}, step, false}, // the whole text must match
        {"identifier > 'abba' AND identifier < 'abc'", {}, step, true},
        {"isPreviousResult == YES", {}, step, true},
        {"isPreviousResult = NO OR identifier != nil", {}, step, true},
        {"NOT (isPreviousResult == YES)", {}, step, false},
        {"!(isPreviousResult == NO) && TRUEPREDICATE", {}, step, true},
        {"answer == nil", {}, cleared, true},
        {"answer == nil", {}, count, false},
        {"answer == 3.0", {}, count, true},
        {"answer >= %@", {Number::floating(2.5)}, count, true},
        {"answer <= %@", {Number::floating(2.5)}, count, false},
        {"answer BETWEEN {3, 5}", {}, count, true},
        {"answer BETWEEN %@", {fnd::Array::of({integer(4), integer(5)})}, count, false},
        {"answer + 1 * 2 == 5", {}, count, true},
        {"(answer - 1) * 2 == 4", {}, count, true},
        {"answer == '3'", {}, count, false},
        {"answer.hour >= %@ AND answer.minute >= %@", {integer(9), integer(30)}, question, true},
        {"answer.hour <= %@ AND answer.minute <= %@", {integer(17), integer(15)}, question, false},
        {"results.@count == 0", {}, step, true},
        {"SELF == %@", {count}, count, true},
        {"FALSEPREDICATE OR answer != nil", {}, count, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Predicate::withFormat(c.format, c.arguments)->evaluateWithObject(c.object), c.expected) << c.format;
    }
}

TEST(Predicate, FormatsOutsideTheSubsetAreRefused) {
    // These are refused while parsing, so withFormat alone is inside the action. For example,
    // "answer == %@" fails because no argument is supplied for it.
    for (const char* format : {"answer ==", "answer == %@", "(answer == 1", "answer ~ 1", "SUBQUERY(a, x, b == 1)",
                               "answer == 'open", "answer LIKE 'x'"}) {
        EXPECT_EQ(raisedBy([&] { Predicate::withFormat(format); }), fnd::ExceptionName::invalidArgument) << format;
    }
    // To the parser the pattern is an ordinary string, so this format is accepted; the unclosed
    // parenthesis raises when the pattern is used.
    auto bad = Predicate::withFormat("answer MATCHES '('");
    auto question = std::make_shared<QuestionResult>();
    question->answer = text("x");
    EXPECT_EQ(raisedBy([&] { bad->evaluateWithObject(question); }), fnd::ExceptionName::invalidArgument);
    // The answer is the text "x", which is no collection, so iterating over it raises, unlike the
    // nil answer in the tree test.
    auto scalar = Predicate::withFormat("SUBQUERY(answer, $w, $w == 1).@count > 0");
    EXPECT_EQ(raisedBy([&] { scalar->evaluateWithObject(question); }), fnd::ExceptionName::invalidArgument);
}

TEST(Predicate, BuiltByCodeAndPrinted) {
    using fnd::Expression;
    auto answerIsX = Predicate::comparison(Expression::keyPath("answer"), Predicate::Operator::equalTo,
                                           Expression::constant(text("x")));
    auto counted = Predicate::comparison(Expression::keyPath("@count", Expression::variable("list")),
                                         Predicate::Operator::greaterThan, Expression::constant(integer(0)));
    auto both = Predicate::andPredicate({answerIsX, Predicate::notPredicate(counted)});
    // Constants are printed in place rather than as %@, which is why the argument list stays
    // empty.
    EXPECT_EQ(both->predicateFormat(), "answer == \"x\" AND NOT $list.@count > 0");
    EXPECT_TRUE(both->arguments().empty());

    auto question = std::make_shared<QuestionResult>();
    question->answer = text("x");
    // An empty list has count 0, so NOT (0 > 0) holds; with one element the count is 1 and the
    // predicate fails.
    EXPECT_TRUE(both->evaluateWithObject(question, {{"list", fnd::Array::make()}}));
    EXPECT_FALSE(both->evaluateWithObject(question, {{"list", fnd::Array::of({text("a")})}}));
}
