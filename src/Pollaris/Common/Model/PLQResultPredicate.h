#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Date.h"
#include "foundation/Predicate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The substitution variable that names the current task when a selector names none.
inline constexpr std::string_view PLQResultPredicateTaskIdentifierVariableName = "PLQ_TASK_IDENTIFIER";

// Names one question result in a tree of task results → step results → question results.
class PLQResultSelector : public fnd::Subclass<PLQResultSelector, fnd::Object> {
public:
    PLQResultSelector() = default;
    // Raises NSInternalInconsistencyException "method unavailable": a selector names at least a result.
    static std::shared_ptr<PLQResultSelector> create();

    static std::shared_ptr<PLQResultSelector> selectorWithTaskIdentifier(std::optional<std::string> taskIdentifier,
                                                                         std::optional<std::string> stepIdentifier,
                                                                         std::optional<std::string> resultIdentifier);
    static std::shared_ptr<PLQResultSelector> selectorWithTaskIdentifier(std::optional<std::string> taskIdentifier,
                                                                         std::optional<std::string> resultIdentifier);
    static std::shared_ptr<PLQResultSelector> selectorWithStepIdentifier(std::optional<std::string> stepIdentifier,
                                                                         std::optional<std::string> resultIdentifier);
    static std::shared_ptr<PLQResultSelector> selectorWithResultIdentifier(std::optional<std::string> resultIdentifier);

    // Absent: the current task, supplied through the substitution variable at evaluation.
    std::optional<std::string> taskIdentifier;
    // A question step's result shares its step's identifier, so an absent step identifier reads as the result's.
    std::optional<std::string> stepIdentifier() const { return stepIdentifier_ ? stepIdentifier_ : resultIdentifier; }
    void setStepIdentifier(std::optional<std::string> identifier) { stepIdentifier_ = std::move(identifier); }
    std::optional<std::string> resultIdentifier;

    bool isEqual(const fnd::Object& other) const override;
    std::size_t hash() const override;
    fnd::Id copy() const override;
    // "{task, step, result}", "<currentTask>" for an absent task.
    std::string description() const override;
    // The stored values: an absent step identifier stays absent.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    static void describe(fnd::ClassBuilder<PLQResultSelector>& c);

private:
    std::optional<std::string> stepIdentifier_;
};

// Builders of predicates over an array of task results. Misuse raises NSInvalidArgumentException with the
// reasons the builders name.
class PLQResultPredicate {
public:
    PLQResultPredicate() = delete;

    using Selector = std::shared_ptr<PLQResultSelector>;
    using PredicateRef = std::shared_ptr<fnd::Predicate>;

    static PredicateRef predicateForNilQuestionResult(const Selector& resultSelector);

    static PredicateRef predicateForChoiceQuestionResult(const Selector& resultSelector,
                                                         const fnd::Id& expectedAnswerValue);
    static PredicateRef predicateForChoiceQuestionResult(const Selector& resultSelector,
                                                         const std::vector<fnd::Id>& expectedAnswerValues);
    static PredicateRef predicateForChoiceQuestionResultMatchingPattern(const Selector& resultSelector,
                                                                        const std::string& pattern);
    static PredicateRef predicateForChoiceQuestionResultMatchingPatterns(const Selector& resultSelector,
                                                                         const std::vector<std::string>& patterns);
    // Every expected value must be among the chosen ones (or every pattern match one of them). Absent list:
    // "expectedAnswers cannot be nil."; empty: "expectedAnswer cannot be empty.".
    static PredicateRef predicateForChoiceQuestionResult(const Selector& resultSelector,
                                                         const std::optional<std::vector<fnd::Id>>& expectedAnswers,
                                                         bool usePatterns);

    static PredicateRef predicateForBooleanQuestionResult(const Selector& resultSelector, bool expectedAnswer);

    // "expectedString cannot be nil." / "pattern cannot be nil."
    static PredicateRef predicateForTextQuestionResult(const Selector& resultSelector,
                                                       const std::optional<std::string>& expectedString);
    static PredicateRef predicateForTextQuestionResultMatchingPattern(const Selector& resultSelector,
                                                                      const std::optional<std::string>& pattern);

    // A NaN limit adds no condition.
    static PredicateRef predicateForNumericQuestionResult(const Selector& resultSelector, std::int64_t expectedAnswer);
    static PredicateRef predicateForNumericQuestionResult(const Selector& resultSelector,
                                                          double minimumExpectedAnswerValue,
                                                          double maximumExpectedAnswerValue);
    static PredicateRef predicateForNumericQuestionResultWithMinimum(const Selector& resultSelector,
                                                                     double minimumExpectedAnswerValue);
    static PredicateRef predicateForNumericQuestionResultWithMaximum(const Selector& resultSelector,
                                                                     double maximumExpectedAnswerValue);

    static PredicateRef predicateForScaleQuestionResult(const Selector& resultSelector, std::int64_t expectedAnswer);
    static PredicateRef predicateForScaleQuestionResult(const Selector& resultSelector,
                                                        double minimumExpectedAnswerValue,
                                                        double maximumExpectedAnswerValue);
    static PredicateRef predicateForScaleQuestionResultWithMinimum(const Selector& resultSelector,
                                                                   double minimumExpectedAnswerValue);
    static PredicateRef predicateForScaleQuestionResultWithMaximum(const Selector& resultSelector,
                                                                   double maximumExpectedAnswerValue);

    static PredicateRef predicateForTimeIntervalQuestionResult(const Selector& resultSelector,
                                                               double minimumExpectedAnswerValue,
                                                               double maximumExpectedAnswerValue);
    static PredicateRef predicateForTimeIntervalQuestionResultWithMinimum(const Selector& resultSelector,
                                                                          double minimumExpectedAnswerValue);
    static PredicateRef predicateForTimeIntervalQuestionResultWithMaximum(const Selector& resultSelector,
                                                                          double maximumExpectedAnswerValue);

    // The window compares minutes since midnight, so 9:30–17:15 holds 12:00 and 9:45. The builder prefixes only
    // the start of a condition with the question result, so the second operand names it itself.
    static PredicateRef predicateForTimeOfDayQuestionResult(const Selector& resultSelector,
                                                            std::int64_t minimumExpectedHour,
                                                            std::int64_t minimumExpectedMinute,
                                                            std::int64_t maximumExpectedHour,
                                                            std::int64_t maximumExpectedMinute);

    static PredicateRef predicateForDateQuestionResult(const Selector& resultSelector,
                                                       std::optional<fnd::Date> minimumExpectedAnswerDate,
                                                       std::optional<fnd::Date> maximumExpectedAnswerDate);

    static PredicateRef predicateForConsent(const Selector& resultSelector, bool didConsent);

    // The general builder. An absent selector: "resultSelector cannot be nil.".
    static PredicateRef predicateMatchingResultSelector(const Selector& resultSelector,
                                                        const std::vector<std::string>& subPredicateFormatArray,
                                                        const std::vector<fnd::Id>& subPredicateFormatArgumentArray,
                                                        bool areSubPredicateFormatsSubquery = false);
};

} // namespace pollaris
