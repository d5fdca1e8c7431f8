/*
 * Builds predicates that ask whether a tree of task, step and question results holds a result
 * meeting given conditions. A selector supplies the identifiers for the three levels. Each answer
 * builder turns its expected values into condition texts and arguments, directly or through
 * another builder, and all of them end in predicateMatchingResultSelector, which wraps the
 * conditions in three nested subqueries. Texts and arguments travel in separate lists, so their
 * order has to agree. Selectors are not checked when made; a missing identifier raises only once a
 * predicate is built from them.
 */
#include "Pollaris/Common/Model/PLQResultPredicate.h"

#include "foundation/Boxed.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <fmt/format.h>

#include <cmath>

namespace pollaris {
namespace {

// Being noreturn, it lets callers dereference an optional straight after the check that calls it.
[[noreturn]] void invalidArgument(std::string reason) {
    fnd::Exception::raise(fnd::ExceptionName::invalidArgument, std::move(reason));
}

fnd::Id text(const std::string& value) {
    return fnd::makeString(value);
}

// Returns a reference into the argument, so the optional passed in must outlive the use of the
// result. The name becomes part of the message, as in "resultIdentifier cannot be nil."
const std::string& required(const std::optional<std::string>& value, std::string_view name) {
    if (!value) {
        invalidArgument(fmt::format("{} cannot be nil.", name));
    }
    return *value;
}

// Two absent values count as the same, which isEqual relies on for selectors without a task.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}

} // namespace

// Selector

std::shared_ptr<PLQResultSelector> PLQResultSelector::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

// The other factories all come through here. The step is stored as given, so an absent one stays
// absent and keeps following the result identifier, even if that is changed later.
std::shared_ptr<PLQResultSelector>
PLQResultSelector::selectorWithTaskIdentifier(std::optional<std::string> taskIdentifier,
                                              std::optional<std::string> stepIdentifier,
                                              std::optional<std::string> resultIdentifier) {
    auto selector = std::make_shared<PLQResultSelector>();
    selector->taskIdentifier = std::move(taskIdentifier);
    selector->stepIdentifier_ = std::move(stepIdentifier);
    selector->resultIdentifier = std::move(resultIdentifier);
    return selector;
}

// The second argument is the result, not the step. With t1 and q1 the selector reads as task t1,
// step q1, result q1.
std::shared_ptr<PLQResultSelector>
PLQResultSelector::selectorWithTaskIdentifier(std::optional<std::string> taskIdentifier,
                                              std::optional<std::string> resultIdentifier) {
    return selectorWithTaskIdentifier(std::move(taskIdentifier), std::nullopt, std::move(resultIdentifier));
}

// Leaves the task absent, so a predicate built from this selector needs the current task's
// identifier at evaluation.
std::shared_ptr<PLQResultSelector>
PLQResultSelector::selectorWithStepIdentifier(std::optional<std::string> stepIdentifier,
                                              std::optional<std::string> resultIdentifier) {
    return selectorWithTaskIdentifier(std::nullopt, std::move(stepIdentifier), std::move(resultIdentifier));
}

std::shared_ptr<PLQResultSelector>
PLQResultSelector::selectorWithResultIdentifier(std::optional<std::string> resultIdentifier) {
    return selectorWithTaskIdentifier(std::nullopt, std::nullopt, std::move(resultIdentifier));
}

bool PLQResultSelector::isEqual(const fnd::Object& other) const {
    // Requires the very same class, which also makes the cast below valid.
    if (&objectClass() != &other.objectClass()) {
        return false;
    }
    const auto& selector = static_cast<const PLQResultSelector&>(other);
    // Compares the step as read, not as stored: a selector with no step and result q1 equals one
    // with step q1 and result q1.
    return sameText(taskIdentifier, selector.taskIdentifier) && sameText(stepIdentifier(), selector.stepIdentifier()) &&
           sameText(resultIdentifier, selector.resultIdentifier);
}

// Reads the step through the same accessor as isEqual. Hashing the stored field instead would give
// equal selectors different hashes. An absent value contributes 0.
std::size_t PLQResultSelector::hash() const {
    auto hashOf = [](const std::optional<std::string>& value) { return value ? std::hash<std::string>()(*value) : 0; };
    return hashOf(taskIdentifier) ^ hashOf(stepIdentifier()) ^ hashOf(resultIdentifier);
}

// Passes the stored step rather than the accessor's value; otherwise the copy would have the
// fallback fixed in place and stop following its own resultIdentifier.
fnd::Id PLQResultSelector::copy() const {
    return selectorWithTaskIdentifier(taskIdentifier, stepIdentifier_, resultIdentifier);
}

// Shows the step as read, so a selector for result q1 alone prints as {<currentTask>, q1, q1}.
std::string PLQResultSelector::description() const {
    auto shown = [](const std::optional<std::string>& value) { return value.value_or("(null)"); };
    return fmt::format("{{{}, {}, {}}}", taskIdentifier.value_or("<currentTask>"), shown(stepIdentifier()),
                       shown(resultIdentifier));
}

void PLQResultSelector::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    auto encode = [&](std::string_view key, const std::optional<std::string>& value) {
        // An absent value writes no key at all. The keys must stay the same as those in
        // initWithCoder.
        if (value) {
            coder.encodeString(key, *value);
        }
    };
    encode("taskIdentifier", taskIdentifier);
    encode("stepIdentifier", stepIdentifier_);
    encode("resultIdentifier", resultIdentifier);
}

void PLQResultSelector::initWithCoder(fnd::KeyedUnarchiver& coder) {
    taskIdentifier = coder.decodeString("taskIdentifier");
    stepIdentifier_ = coder.decodeString("stepIdentifier");
    resultIdentifier = coder.decodeString("resultIdentifier");
}

// The step is registered through its accessors, so reading it by name gives the fallback, while
// encoding writes the stored field.
void PLQResultSelector::describe(fnd::ClassBuilder<PLQResultSelector>& c) {
    c.name("PLQResultSelector")
        .property("taskIdentifier", &PLQResultSelector::taskIdentifier, fnd::Prop::none)
        .property("stepIdentifier", &PLQResultSelector::stepIdentifier, &PLQResultSelector::setStepIdentifier,
                  fnd::Prop::none)
        .property("resultIdentifier", &PLQResultSelector::resultIdentifier, fnd::Prop::none);
}

// Predicates

using PredicateRef = PLQResultPredicate::PredicateRef;

// Matches when some task result holds a step result that holds a question result meeting every
// condition. For result q1, no task and the condition "answer == %@", the innermost part reads
// SUBQUERY($y.results, $z, $z.identifier == %@ AND $z.answer == %@), and the arguments are q1, q1
// and the answer. With no conditions, it only asks that the question result exists.
PredicateRef PLQResultPredicate::predicateMatchingResultSelector(const Selector& resultSelector,
                                                                 const std::vector<std::string>& subPredicateFormats,
                                                                 const std::vector<fnd::Id>& subPredicateArguments,
                                                                 bool areSubPredicateFormatsSubquery) {
    if (!resultSelector) {
        invalidArgument("resultSelector cannot be nil.");
    }
    std::string format;
    std::vector<fnd::Id> arguments;
    if (resultSelector->taskIdentifier) {
        // Each %@ takes the next argument, so arguments are pushed in the order their placeholders
        // appear: task if named, step, result, then those of the conditions.
        format = "SUBQUERY(SELF, $x, $x.identifier == %@";
        arguments.push_back(text(*resultSelector->taskIdentifier));
    } else {
        // The variable takes no argument, so the list then starts with the step identifier. A
        // value for it must be substituted before the predicate can be evaluated.
        format = fmt::format("SUBQUERY(SELF, $x, $x.identifier == ${}", PLQResultPredicateTaskIdentifierVariableName);
    }
    // Step results flagged as previous are passed over, so an answer found only in one of them
    // does not match.
    format += " AND SUBQUERY($x.results, $y, $y.identifier == %@ AND $y.isPreviousResult == NO AND "
              "SUBQUERY($y.results, $z, $z.identifier == %@";
    // The accessor returns a temporary and required returns a reference into it, so the text is
    // made within this one statement. If the result identifier is absent too, this line raises
    // first and the message names stepIdentifier.
    arguments.push_back(text(required(resultSelector->stepIdentifier(), "stepIdentifier")));
    arguments.push_back(text(required(resultSelector->resultIdentifier, "resultIdentifier")));
    // All conditions are joined inside the same innermost subquery, so one single question result
    // has to satisfy them all. Only the start of each condition gets the "$z." prefix. In subquery
    // form, "answer, $w, $w == %@" becomes SUBQUERY($z.answer, $w, $w == %@).@count > 0.
    for (const auto& subFormat : subPredicateFormats) {
        format +=
            areSubPredicateFormatsSubquery ? " AND SUBQUERY($z." + subFormat + ").@count > 0" : " AND $z." + subFormat;
    }
    arguments.insert(arguments.end(), subPredicateArguments.begin(), subPredicateArguments.end());
    // Closes the three subqueries from the inside out; each level asks for at least one match.
    format += ").@count > 0).@count > 0).@count > 0";
    return fnd::Predicate::withFormat(std::move(format), std::move(arguments));
}

// The question result must be there with a nil answer; a question with no result at all does not
// match.
PredicateRef PLQResultPredicate::predicateForNilQuestionResult(const Selector& resultSelector) {
    return predicateMatchingResultSelector(resultSelector, {"answer == nil"}, {});
}

// Each expected value gets a subquery of its own over the chosen answers. Expecting a and c
// therefore matches a choice of a, b and c, since further choices are not ruled out, but not a
// choice of a alone.
PredicateRef PLQResultPredicate::predicateForChoiceQuestionResult(
    const Selector& resultSelector, const std::optional<std::vector<fnd::Id>>& expectedAnswers, bool usePatterns) {
    if (!expectedAnswers) {
        invalidArgument("expectedAnswers cannot be nil.");
    }
    // With no expected values there would be no conditions, and the predicate would match whatever
    // was chosen.
    if (expectedAnswers->empty()) {
        invalidArgument("expectedAnswer cannot be empty.");
    }
    // One identical text per expected value; the texts differ only in the argument each one takes,
    // so both lists have the same length.
    std::vector<std::string> formats(expectedAnswers->size(),
                                     usePatterns ? "answer, $w, $w matches %@" : "answer, $w, $w == %@");
    return predicateMatchingResultSelector(resultSelector, formats, *expectedAnswers, true);
}

PredicateRef PLQResultPredicate::predicateForChoiceQuestionResult(const Selector& resultSelector,
                                                                  const fnd::Id& expectedAnswerValue) {
    // The third argument selects the general overload, the only one of this name that takes three.
    return predicateForChoiceQuestionResult(resultSelector, std::vector<fnd::Id>{expectedAnswerValue}, false);
}

PredicateRef PLQResultPredicate::predicateForChoiceQuestionResult(const Selector& resultSelector,
                                                                  const std::vector<fnd::Id>& expectedAnswerValues) {
    // Wrapped in an optional that is always present, so only the check for an empty list can apply
    // here.
    return predicateForChoiceQuestionResult(resultSelector, std::optional(expectedAnswerValues), false);
}

PredicateRef PLQResultPredicate::predicateForChoiceQuestionResultMatchingPattern(const Selector& resultSelector,
                                                                                 const std::string& pattern) {
    return predicateForChoiceQuestionResultMatchingPatterns(resultSelector, {pattern});
}

// All patterns must match, though each may match a different chosen answer. An empty list raises
// "expectedAnswer cannot be empty."
PredicateRef
PLQResultPredicate::predicateForChoiceQuestionResultMatchingPatterns(const Selector& resultSelector,
                                                                     const std::vector<std::string>& patterns) {
    std::vector<fnd::Id> values;
    for (const auto& pattern : patterns) {
        values.push_back(text(pattern));
    }
    return predicateForChoiceQuestionResult(resultSelector, std::optional(values), true);
}

PredicateRef PLQResultPredicate::predicateForBooleanQuestionResult(const Selector& resultSelector,
                                                                   bool expectedAnswer) {
    return predicateMatchingResultSelector(resultSelector, {"answer == %@"}, {fnd::Number::boolean(expectedAnswer)});
}

// An absent string raises rather than asking for an unanswered question;
// predicateForNilQuestionResult does that.
PredicateRef PLQResultPredicate::predicateForTextQuestionResult(const Selector& resultSelector,
                                                                const std::optional<std::string>& expectedString) {
    if (!expectedString) {
        invalidArgument("expectedString cannot be nil.");
    }
    return predicateMatchingResultSelector(resultSelector, {"answer == %@"}, {text(*expectedString)});
}

PredicateRef
PLQResultPredicate::predicateForTextQuestionResultMatchingPattern(const Selector& resultSelector,
                                                                  const std::optional<std::string>& pattern) {
    if (!pattern) {
        invalidArgument("pattern cannot be nil.");
    }
    return predicateMatchingResultSelector(resultSelector, {"answer matches %@"}, {text(*pattern)});
}

// Takes a whole number and tests equality; the overload with two doubles tests a range.
PredicateRef PLQResultPredicate::predicateForNumericQuestionResult(const Selector& resultSelector,
                                                                   std::int64_t expectedAnswer) {
    return predicateMatchingResultSelector(resultSelector, {"answer == %@"}, {fnd::Number::integer(expectedAnswer)});
}

// Both limits are inclusive. A limit and its argument are added together, which keeps the two
// lists in step when one is left out: 5 and NaN give just "answer >= %@" with 5. If both are NaN,
// the question result merely has to exist, whatever its answer.
PredicateRef PLQResultPredicate::predicateForNumericQuestionResult(const Selector& resultSelector, double minimum,
                                                                   double maximum) {
    std::vector<std::string> formats;
    std::vector<fnd::Id> arguments;
    if (!std::isnan(minimum)) {
        formats.emplace_back("answer >= %@");
        arguments.push_back(fnd::Number::floating(minimum));
    }
    if (!std::isnan(maximum)) {
        formats.emplace_back("answer <= %@");
        arguments.push_back(fnd::Number::floating(maximum));
    }
    return predicateMatchingResultSelector(resultSelector, formats, arguments);
}

PredicateRef PLQResultPredicate::predicateForNumericQuestionResultWithMinimum(const Selector& resultSelector,
                                                                              double minimum) {
    // NAN stands for the open upper end.
    return predicateForNumericQuestionResult(resultSelector, minimum, NAN);
}

PredicateRef PLQResultPredicate::predicateForNumericQuestionResultWithMaximum(const Selector& resultSelector,
                                                                              double maximum) {
    return predicateForNumericQuestionResult(resultSelector, NAN, maximum);
}

// Scale answers are compared just as numeric ones, so a change to the numeric builders reaches
// these too.
PredicateRef PLQResultPredicate::predicateForScaleQuestionResult(const Selector& resultSelector,
                                                                 std::int64_t expectedAnswer) {
    return predicateForNumericQuestionResult(resultSelector, expectedAnswer);
}

PredicateRef PLQResultPredicate::predicateForScaleQuestionResult(const Selector& resultSelector, double minimum,
                                                                 double maximum) {
    return predicateForNumericQuestionResult(resultSelector, minimum, maximum);
}

PredicateRef PLQResultPredicate::predicateForScaleQuestionResultWithMinimum(const Selector& resultSelector,
                                                                            double minimum) {
    return predicateForNumericQuestionResult(resultSelector, minimum, NAN);
}

PredicateRef PLQResultPredicate::predicateForScaleQuestionResultWithMaximum(const Selector& resultSelector,
                                                                            double maximum) {
    return predicateForNumericQuestionResult(resultSelector, NAN, maximum);
}

// The limits go unconverted into the numeric range, so they must be in the same unit as the stored
// answer.
PredicateRef PLQResultPredicate::predicateForTimeIntervalQuestionResult(const Selector& resultSelector, double minimum,
                                                                        double maximum) {
    return predicateForNumericQuestionResult(resultSelector, minimum, maximum);
}

PredicateRef PLQResultPredicate::predicateForTimeIntervalQuestionResultWithMinimum(const Selector& resultSelector,
                                                                                   double minimum) {
    return predicateForNumericQuestionResult(resultSelector, minimum, NAN);
}

PredicateRef PLQResultPredicate::predicateForTimeIntervalQuestionResultWithMaximum(const Selector& resultSelector,
                                                                                   double maximum) {
    return predicateForNumericQuestionResult(resultSelector, NAN, maximum);
}

PredicateRef PLQResultPredicate::predicateForTimeOfDayQuestionResult(const Selector& resultSelector,
                                                                     std::int64_t minimumHour,
                                                                     std::int64_t minimumMinute,
                                                                     std::int64_t maximumHour,
                                                                     std::int64_t maximumMinute) {
    // Hours and minutes are folded into one number so that a single comparison orders them: 9:30
    // becomes 570 and 17:15 becomes 1035, and 9:45, at 585, lies between. Comparing the minutes on
    // their own would reject 12:00, as 0 is below 30. The minimum must not be later than the
    // maximum, since both conditions have to hold at once.
    return predicateMatchingResultSelector(
        resultSelector, {"answer.hour * 60 + $z.answer.minute >= %@", "answer.hour * 60 + $z.answer.minute <= %@"},
        {fnd::Number::integer(minimumHour * 60 + minimumMinute),
         fnd::Number::integer(maximumHour * 60 + maximumMinute)});
}

// An absent date leaves its side open, as NaN does for numbers, and both limits are inclusive.
// With neither date, only the presence of the question result is tested.
PredicateRef PLQResultPredicate::predicateForDateQuestionResult(const Selector& resultSelector,
                                                                std::optional<fnd::Date> minimum,
                                                                std::optional<fnd::Date> maximum) {
    std::vector<std::string> formats;
    std::vector<fnd::Id> arguments;
    if (minimum) {
        formats.emplace_back("answer >= %@");
        arguments.push_back(fnd::Boxed<fnd::Date>::make(*minimum));
    }
    if (maximum) {
        formats.emplace_back("answer <= %@");
        arguments.push_back(fnd::Boxed<fnd::Date>::make(*maximum));
    }
    return predicateMatchingResultSelector(resultSelector, formats, arguments);
}

PredicateRef PLQResultPredicate::predicateForConsent(const Selector& resultSelector, bool didConsent) {
    // Tests the result's consented value instead of an answer, so the selector has to name a
    // result that has one.
    return predicateMatchingResultSelector(resultSelector, {"consented == %@"}, {fnd::Number::boolean(didConsent)});
}

} // namespace pollaris
