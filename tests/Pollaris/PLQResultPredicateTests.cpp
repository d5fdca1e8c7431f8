/*
 * Checks predicates that look up an answer in a tree of task, step and question results. One test
 * compares the generated format text and argument list with strings put together by a helper;
 * others evaluate predicates over sample trees and compare the truth value. A selector names the
 * task, step and result to look in. Without a task identifier the format refers to the variable
 * PLQ_TASK_IDENTIFIER, which has to be bound before evaluation; the evaluating helper binds it to
 * "survey", the identifier of the sample task.
 */
#include "Pollaris/Common/Model/PLQResultPredicate.h"

#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/DateComponents.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"
#include "support/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pollaris;
using P = PLQResultPredicate;

namespace {

// Turns the arguments into text so that numbers, strings and dates fit one expected list. The type
// is lost on the way: an integer 7 and a string "7" would look alike. A null argument becomes
// "nil" instead of being dereferenced.
std::vector<std::string> describeArguments(const fnd::Predicate& predicate) {
    std::vector<std::string> texts;
    for (const auto& argument : predicate.arguments()) {
        texts.push_back(argument ? argument->description() : "nil");
    }
    return texts;
}

// taskPart arrives with its SUBQUERY still open, and the closing text at the end shuts all three
// levels: task, step and result. With subquery false, "answer == %@" becomes " AND $z.answer ==
// %@". With subquery true, "answer, $w, $w == %@" becomes " AND SUBQUERY($z.answer, $w, $w ==
// %@).@count > 0", which looks inside a list of answers. An empty subFormats leaves a format that
// only asks whether the result exists.
std::string expectedFormat(const std::string& taskPart, const std::vector<std::string>& subFormats, bool subquery) {
    std::string format = taskPart +
                         " AND SUBQUERY($x.results, $y, $y.identifier == %@ AND $y.isPreviousResult == NO AND "
                         "SUBQUERY($y.results, $z, $z.identifier == %@";
    for (const auto& sub : subFormats) {
        // The $z prefix is added once, at the front, so a condition that reads a second path must
        // spell out its own $z, as the time of day cases do.
        format += subquery ? " AND SUBQUERY($z." + sub + ").@count > 0" : " AND $z." + sub;
    }
    return format + ").@count > 0).@count > 0).@count > 0";
}

// Only hour and minute are set; the conditions on times read just these two.
fnd::DateComponents timeOfDay(int hour, int minute) {
    fnd::DateComponents components;
    components.setValue(fnd::Calendar::Component::hour, hour);
    components.setValue(fnd::Calendar::Component::minute, minute);
    return components;
}

// task "survey" → step "s1" (current) and step "s0" (a previous result), each with question results.
struct Answers {
    std::string text = "hello world";
    double number = 5;
    bool flag = true;
    std::vector<std::int64_t> choices{1, 2};
    fnd::Date date = fnd::Date(1000);
    fnd::DateComponents time = timeOfDay(9, 45);
    // True leaves the result "empty" in the tree but without an answer, which is what a nil
    // condition looks for. False gives it a text.
    bool nullAnswer = true;
};

// Wraps the answers in the nesting the predicates walk: an array of tasks, each with step results
// that hold question results. Every call builds a new tree, so one evaluation cannot affect the
// next.
fnd::Id tree(const Answers& answers) {
    auto text = PLQTextQuestionResult::create("text");
    text->setAnswer(fnd::makeString(answers.text));
    auto number = PLQNumericQuestionResult::create("number");
    number->setAnswer(fnd::Number::floating(answers.number));
    auto flag = PLQBooleanQuestionResult::create("flag");
    flag->setAnswer(fnd::Number::boolean(answers.flag));
    auto choice = PLQChoiceQuestionResult::create("choice");
    std::vector<fnd::Id> chosen;
    for (auto value : answers.choices) {
        chosen.push_back(fnd::Number::integer(value));
    }
    choice->setAnswer(fnd::Array::make(chosen));
    auto date = PLQDateQuestionResult::create("date");
    date->setAnswer(fnd::Boxed<fnd::Date>::make(answers.date));
    auto time = PLQTimeOfDayQuestionResult::create("time");
    time->setAnswer(fnd::Boxed<fnd::DateComponents>::make(answers.time));
    auto empty = PLQTextQuestionResult::create("empty");
    if (!answers.nullAnswer) {
        empty->setAnswer(fnd::makeString("given"));
    }

    auto current = PLQStepResult::create("s1");
    current->setResults({text, number, flag, choice, date, time, empty});
    auto previousText = PLQTextQuestionResult::create("old");
    // The text equals the default answer of the current step, so a predicate for "s0" and "old"
    // matches in everything but the previous-result flag. Its false outcome is therefore due to
    // that flag.
    previousText->setAnswer(fnd::makeString("hello world"));
    auto previous = PLQStepResult::create("s0");
    previous->setResults({previousText});
    previous->isPreviousResult = true;

    auto task = PLQCollectionResult::create("survey");
    task->setResults({previous, current});
    // The format starts with SUBQUERY over SELF, so the evaluated object has to be a collection,
    // even for a single task.
    return fnd::Array::of({task});
}

// The variable is bound for each predicate, including those whose selector names a task and whose
// format does not mention it.
bool holds(const PLQResultPredicate::PredicateRef& predicate, const Answers& answers = {}) {
    return predicate->evaluateWithObject(tree(answers), {{"PLQ_TASK_IDENTIFIER", fnd::makeString("survey")}});
}

// The selector carries no task identifier, so predicates built from it depend on the bound
// variable.
std::shared_ptr<PLQResultSelector> in(const std::string& result) {
    return PLQResultSelector::selectorWithStepIdentifier("s1", result);
}

// Demands the exact reason and the invalid argument name. An exception of a type other than
// fnd::Exception is not caught here and reaches the test framework.
void expectRaises(const std::function<void()>& call, std::string_view reason) {
    try {
        call();
        // Reached only if the call returned normally; it records a failure without ending the
        // test.
        ADD_FAILURE() << "no exception; expected " << reason;
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::invalidArgument);
        EXPECT_EQ(exception.reason(), reason);
    }
}

} // namespace

TEST(PLQResultSelector, ReadsItsStepIdentifierFromTheResultAndArchivesWhatItStores) {
    // Only the result identifier is stored. The step identifier is read from it on demand, which
    // is why "q1" appears twice in the description.
    auto selector = PLQResultSelector::selectorWithResultIdentifier("q1");
    EXPECT_EQ(selector->stepIdentifier(), "q1");
    EXPECT_EQ(selector->description(), "{<currentTask>, q1, q1}");
    EXPECT_EQ(PLQResultSelector::selectorWithTaskIdentifier("t", "s", "q")->description(), "{t, s, q}");

    // Equal through the fallback, though one stores no step identifier.
    EXPECT_TRUE(selector->isEqual(*PLQResultSelector::selectorWithStepIdentifier("q1", "q1")));
    // Equal selectors must have equal hashes, so the hash has to use the step identifier after the
    // fallback as well, not the stored absence.
    EXPECT_EQ(selector->hash(), PLQResultSelector::selectorWithStepIdentifier("q1", "q1")->hash());
    EXPECT_FALSE(selector->isEqual(*PLQResultSelector::selectorWithTaskIdentifier("t", "q1")));

    auto decoded = testsupport::archiveRoundTrip(selector);
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isEqual(*selector));
    // Changing the result identifier also moves the derived step identifier. The decoded selector
    // has its own state and stays at "q1".
    selector->resultIdentifier = "q2";
    EXPECT_EQ(decoded->stepIdentifier(), "q1");
    auto copy = std::static_pointer_cast<PLQResultSelector>(selector->copy());
    EXPECT_EQ(copy->stepIdentifier(), "q2"); // the absent step identifier was copied as absent

    try {
        PLQResultSelector::create();
        ADD_FAILURE() << "plain creation must raise";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.reason(), "method unavailable");
    }
}

TEST(PLQResultPredicate, BuildsTheFormatTextAndArgumentsOfEachCondition) {
    // A named task adds an argument of its own in front, so its list begins "t", "s", "q". The
    // current-task form uses a variable instead of a placeholder and its list begins with the
    // step.
    const std::string withTask = "SUBQUERY(SELF, $x, $x.identifier == %@";
    const std::string currentTask = "SUBQUERY(SELF, $x, $x.identifier == $PLQ_TASK_IDENTIFIER";
    auto sel = PLQResultSelector::selectorWithStepIdentifier("s", "q");
    auto taskSel = PLQResultSelector::selectorWithTaskIdentifier("t", "s", "q");
    struct Case {
        const char* name;
        PLQResultPredicate::PredicateRef predicate;
        std::string format;
        std::vector<std::string> arguments;
    };
    // Rows with several conditions show how they are joined. Two choice values give two inner
    // subqueries, so both must be among the answers. Limits turn into >= and <= and are inclusive;
    // an absent one, given as NAN or std::nullopt, adds neither text nor argument. Times are
    // compared in minutes since midnight: 9:30 gives 9 * 60 + 30 = 570 and 17:15 gives 17 * 60 +
    // 15 = 1035.
    std::vector<Case> cases{
        {"nil",
         P::predicateForNilQuestionResult(taskSel),
         expectedFormat(withTask, {"answer == nil"}, false),
         {"t", "s", "q"}},
        {"choice values",
         P::predicateForChoiceQuestionResult(sel,
                                             std::vector<fnd::Id>{fnd::Number::integer(1), fnd::Number::integer(2)}),
         expectedFormat(currentTask, {"answer, $w, $w == %@", "answer, $w, $w == %@"}, true),
         {"s", "q", "1", "2"}},
        {"choice patterns",
         P::predicateForChoiceQuestionResultMatchingPatterns(sel, {"a.*"}),
         expectedFormat(currentTask, {"answer, $w, $w matches %@"}, true),
         {"s", "q", "a.*"}},
        {"boolean",
         P::predicateForBooleanQuestionResult(sel, true),
         expectedFormat(currentTask, {"answer == %@"}, false),
         {"s", "q", "1"}},
        {"text",
         P::predicateForTextQuestionResult(sel, "hi"),
         expectedFormat(currentTask, {"answer == %@"}, false),
         {"s", "q", "hi"}},
        {"text pattern",
         P::predicateForTextQuestionResultMatchingPattern(sel, "h.*"),
         expectedFormat(currentTask, {"answer matches %@"}, false),
         {"s", "q", "h.*"}},
        {"numeric",
         P::predicateForNumericQuestionResult(sel, std::int64_t{7}),
         expectedFormat(currentTask, {"answer == %@"}, false),
         {"s", "q", "7"}},
        {"range",
         P::predicateForScaleQuestionResult(sel, 1.5, 4.0),
         expectedFormat(currentTask, {"answer >= %@", "answer <= %@"}, false),
         {"s", "q", "1.5", "4"}},
        {"maximum only",
         P::predicateForTimeIntervalQuestionResultWithMaximum(sel, 60),
         expectedFormat(currentTask, {"answer <= %@"}, false),
         {"s", "q", "60"}},
        {"no limits",
         P::predicateForNumericQuestionResult(sel, NAN, NAN),
         expectedFormat(currentTask, {}, false),
         {"s", "q"}},
        {"time of day",
         P::predicateForTimeOfDayQuestionResult(sel, 9, 30, 17, 15),
         expectedFormat(currentTask,
                        {"answer.hour * 60 + $z.answer.minute >= %@", "answer.hour * 60 + $z.answer.minute <= %@"},
                        false),
         {"s", "q", "570", "1035"}},
        {"date minimum",
         P::predicateForDateQuestionResult(sel, fnd::Date(0), std::nullopt),
         expectedFormat(currentTask, {"answer >= %@"}, false),
         {"s", "q", fnd::Boxed<fnd::Date>::make(fnd::Date(0))->description()}},
        {"consent",
         P::predicateForConsent(sel, false),
         expectedFormat(currentTask, {"consented == %@"}, false),
         {"s", "q", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.predicate->predicateFormat(), c.format);
        // Order matters, because each %@ takes the argument at its position: identifiers first,
        // then the values of the conditions from left to right.
        EXPECT_EQ(describeArguments(*c.predicate), c.arguments);
    }
}

TEST(PLQResultPredicate, RaisesForMissingInput) {
    // A valid selector, so that in the calls using it the exception comes from the other argument.
    auto sel = in("text");
    expectRaises([] { P::predicateForNilQuestionResult(nullptr); }, "resultSelector cannot be nil.");
    expectRaises([&] { P::predicateForChoiceQuestionResult(sel, std::nullopt, false); },
                 "expectedAnswers cannot be nil.");
    // An empty list is refused with a reason different from that of an absent one. Without
    // conditions the predicate would hold for any existing result.
    expectRaises([&] { P::predicateForChoiceQuestionResult(sel, std::vector<fnd::Id>{}); },
                 "expectedAnswer cannot be empty.");
    expectRaises([&] { P::predicateForTextQuestionResult(sel, std::nullopt); }, "expectedString cannot be nil.");
    expectRaises([&] { P::predicateForTextQuestionResultMatchingPattern(sel, std::nullopt); },
                 "pattern cannot be nil.");
}

TEST(PLQResultPredicate, EvaluatesOverATaskResultTree) {
    auto integers = [](std::initializer_list<std::int64_t> values) {
        std::vector<fnd::Id> ids;
        for (auto v : values) {
            ids.push_back(fnd::Number::integer(v));
        }
        return ids;
    };
    Answers none;
    // Gives the result "empty" an answer, so the nil condition must fail on it.
    none.nullAnswer = false;
    Answers onlyOne;
    onlyOne.choices = {1};
    struct Case {
        const char* name;
        PLQResultPredicate::PredicateRef predicate;
        bool expected;
        // Rows that name no answers use the defaults of Answers.
        Answers answers = {};
    };
    // The expectations follow from the default answers. The number 5 lies in 4.5 to 5.0 because
    // limits are inclusive. The time 9:45 is minute 585: inside 570 to 1035, before 9:50 at 590,
    // and after 9:30 at 570, where the window from 8:00 ends. Choosing only 1 fails a condition on
    // 1 and 2. An absent result does not count as a nil answer, since the format first needs a
    // result with the given identifier.
    std::vector<Case> cases{
        {"text equal", P::predicateForTextQuestionResult(in("text"), "hello world"), true},
        {"text differs", P::predicateForTextQuestionResult(in("text"), "hello"), false},
        {"text pattern", P::predicateForTextQuestionResultMatchingPattern(in("text"), "hello.*"), true},
        {"numeric range", P::predicateForNumericQuestionResult(in("number"), 4.5, 5.0), true},
        {"numeric above", P::predicateForNumericQuestionResultWithMinimum(in("number"), 5.5), false},
        {"no limits", P::predicateForNumericQuestionResult(in("number"), NAN, NAN), true},
        {"boolean", P::predicateForBooleanQuestionResult(in("flag"), true), true},
        {"boolean differs", P::predicateForBooleanQuestionResult(in("flag"), false), false},
        {"both choices", P::predicateForChoiceQuestionResult(in("choice"), integers({1, 2})), true},
        {"one of two chosen", P::predicateForChoiceQuestionResult(in("choice"), integers({1, 2})), false, onlyOne},
        {"date window", P::predicateForDateQuestionResult(in("date"), fnd::Date(0), fnd::Date(2000)), true},
        {"date too early", P::predicateForDateQuestionResult(in("date"), fnd::Date(1001), std::nullopt), false},
        {"9:45 in 9:30-17:15", P::predicateForTimeOfDayQuestionResult(in("time"), 9, 30, 17, 15), true},
        {"9:45 not in 9:50-17:15", P::predicateForTimeOfDayQuestionResult(in("time"), 9, 50, 17, 15), false},
        {"9:45 not in 8:00-9:30", P::predicateForTimeOfDayQuestionResult(in("time"), 8, 0, 9, 30), false},
        {"null answer", P::predicateForNilQuestionResult(in("empty")), true},
        {"given answer", P::predicateForNilQuestionResult(in("empty")), false, none},
        {"previous results ignored",
         P::predicateForTextQuestionResult(PLQResultSelector::selectorWithStepIdentifier("s0", "old"), "hello world"),
         false},
        {"other task",
         P::predicateForTextQuestionResult(PLQResultSelector::selectorWithTaskIdentifier("other", "s1", "text"),
                                           "hello world"),
         false},
        {"named task",
         P::predicateForTextQuestionResult(PLQResultSelector::selectorWithTaskIdentifier("survey", "s1", "text"),
                                           "hello world"),
         true},
        {"missing result", P::predicateForNilQuestionResult(in("absent")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer macro turns an exception into a failure of this row, with its name in the
        // trace, and lets the remaining rows run.
        EXPECT_NO_THROW(EXPECT_EQ(holds(c.predicate, c.answers), c.expected));
    }
}

TEST(PLQResultPredicate, ChoicePatternsMustEachMatchAChosenValue) {
    auto chosenText = [](std::vector<std::string> values) {
        auto choice = PLQChoiceQuestionResult::create("c");
        std::vector<fnd::Id> ids;
        for (auto& v : values) {
            ids.push_back(fnd::makeString(v));
        }
        choice->setAnswer(fnd::Array::make(ids));
        // The step shares the identifier "c" with its question because the selector below names no
        // step and falls back to the result identifier.
        auto step = PLQStepResult::create("c");
        step->setResults({choice});
        auto task = PLQCollectionResult::create("t");
        task->setResults({step});
        return fnd::Array::of({task});
    };
    auto predicate = P::predicateForChoiceQuestionResultMatchingPatterns(
        PLQResultSelector::selectorWithTaskIdentifier("t", "c"), {"red.*", "blue"});
    EXPECT_TRUE(predicate->evaluateWithObject(chosenText({"reddish", "blue"})));
    // "reddish" satisfies the first pattern but nothing matches "blue", so one match out of two is
    // not enough.
    EXPECT_FALSE(predicate->evaluateWithObject(chosenText({"reddish", "green"})));
}

TEST(PLQResultPredicate, ACurrentTaskPredicateNeedsTheTaskVariable) {
    auto predicate = P::predicateForTextQuestionResult(in("text"), "hello world");
    // The tree would match, yet evaluation raises instead of returning false, since the task
    // variable has no value.
    EXPECT_THROW(predicate->evaluateWithObject(tree({})), fnd::Exception);
    // Binding the variable in advance yields a predicate that can be evaluated without passing
    // bindings each time.
    auto bound = predicate->withSubstitutionVariables({{"PLQ_TASK_IDENTIFIER", fnd::makeString("survey")}});
    EXPECT_TRUE(bound->evaluateWithObject(tree({})));
}
