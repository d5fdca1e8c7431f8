/*
 * Wraps Pollaris results as step results and unwraps them again, and reads question answers as
 * JSON, content, path values and navigation keys. asStepResult picks the wrapper, and
 * pollarisResult goes the other way when children are written back. The wrappers hold no copy of
 * an answer: each read goes to the Pollaris object they share, so later changes to it show
 * through.
 */
#include "Session/PollarisResultBridge.h"

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Session/StringConvertableValue.h"
#include "foundation/Array.h"
#include "foundation/Json.h"
#include "foundation/ValueObjects.h"

#include <fmt/format.h>

namespace brivant {

namespace {

using pollaris::PLQQuestionType;

// The Pollaris result behind a step result, when there is one.
std::shared_ptr<pollaris::PLQResult> pollarisResult(const std::shared_ptr<StepResult>& result) {
    // Question and choice wrappers derive from PollarisStepResult, so this cast unwraps them too.
    // The collection wrapper comes from another instance of the adapter template and needs its own
    // cast below. The last cast serves results that are Pollaris results themselves.
    if (auto adapter = std::dynamic_pointer_cast<PollarisStepResult>(result)) {
        return adapter->result();
    }
    if (auto collection = std::dynamic_pointer_cast<PollarisStepResultCollection>(result)) {
        return collection->result();
    }
    return std::dynamic_pointer_cast<pollaris::PLQResult>(result);
}

// Null both for a result that is no choice question and for an answer that is missing or not an
// array.
const fnd::Array* choiceAnswers(const pollaris::PLQQuestionResult& result) {
    auto* choice = dynamic_cast<const pollaris::PLQChoiceQuestionResult*>(&result);
    return choice ? dynamic_cast<const fnd::Array*>(choice->choiceAnswers.get()) : nullptr;
}

std::optional<std::string> singleChoiceJSON(const pollaris::PLQQuestionResult& result) {
    const fnd::Array* answers = choiceAnswers(result);
    // The question type counts, not the number of picks: a multiple choice with one pick is not
    // reduced to a bare string here.
    if (result.questionType != PLQQuestionType::SingleChoice || !answers || answers->empty()) {
        return std::nullopt;
    }
    auto text = stringValue(fnd::Any(answers->objectAtIndex(0)));
    return text ? jsonText(fnd::Json(*text)) : std::nullopt;
}

std::optional<std::string> timeOfDayJSON(const pollaris::PLQQuestionResult& result) {
    auto* timeOfDay = dynamic_cast<const pollaris::PLQTimeOfDayQuestionResult*>(&result);
    auto* components = timeOfDay
                           ? dynamic_cast<const fnd::Boxed<fnd::DateComponents>*>(timeOfDay->dateComponentsAnswer.get())
                           : nullptr;
    // Both parts are optional, and a time that lacks either one has no text. Hour 7 and minute 5
    // give "07:05", quotes included.
    if (!components || !components->value().hour || !components->value().minute) {
        return std::nullopt;
    }
    return jsonText(fnd::Json(fmt::format("{:02d}:{:02d}", *components->value().hour, *components->value().minute)));
}

} // namespace

std::vector<std::shared_ptr<StepResult>> PollarisStepResultCollection::bvResults() const {
    std::vector<std::shared_ptr<StepResult>> children;
    // The cast holds because the constructor takes only a step result and the adapter has no way
    // to replace it.
    for (const auto& child : static_cast<const pollaris::PLQStepResult&>(*result()).results()) {
        // A child that is no step result itself gets a new wrapper on every call, so compare
        // children by identifier or by Pollaris object, not by wrapper address.
        if (auto bridged = asStepResult(child)) {
            children.push_back(std::move(bridged));
        }
    }
    return children;
}

void PollarisStepResultCollection::setBvResults(std::vector<std::shared_ptr<StepResult>> results) {
    std::vector<std::shared_ptr<pollaris::PLQResult>> children;
    for (const auto& child : results) {
        if (auto pollaris = pollarisResult(child)) {
            children.push_back(std::move(pollaris));
        }
    }
    // Replaces the whole list, so an empty input, or one with no Pollaris results in it, clears
    // the children.
    static_cast<pollaris::PLQStepResult&>(*result()).setResults(std::move(children));
}

std::optional<std::string> PollarisQuestionResult::jsonContent() const {
    const auto& question = questionResult();
    fnd::Id answer = question.answer();
    if (!answer) {
        return std::nullopt;
    }
    // "I don't know" is an answer of its own: left out, it would read as a question never answered. It goes in the
    // JSON form that step definitions give it.
    if (answer == pollaris::PLQDontKnowAnswer::answer()) {
        return std::string(R"({"_class":"PLQDontKnowAnswer"})");
    }
    if (auto own = brivant::jsonContent(fnd::Any(answer))) {
        return own;
    }
    if (auto choice = singleChoiceJSON(question)) {
        return choice;
    }
    if (auto time = timeOfDayJSON(question)) {
        return time;
    }
    // Reached by answers that none of the forms above could write, such as the list of a multiple
    // choice.
    auto json = jsonValue(fnd::Any(answer));
    return json ? jsonText(*json) : std::nullopt;
}

ValueProvider::Content PollarisQuestionResult::content() const {
    fnd::Any answer(questionResult().answer());
    if (!answer.hasValue()) {
        return {};
    }
    // The text form wins over the raw answer. With identifier "q1" and the text "blue" the content
    // is {"q1": {"answer": "blue"}}.
    if (auto text = stringValue(answer)) {
        return {{identifier(), fnd::Any::Map{{"answer", std::move(*text)}}}};
    }
    if (answer.isEncodable()) {
        return {{identifier(), fnd::Any::Map{{"answer", std::move(answer)}}}};
    }
    return {};
}

fnd::Any PollarisQuestionResult::fetchValue(std::string_view key) const {
    if (key != "answer") {
        return {};
    }
    fnd::Any answer(questionResult().answer());
    if (dynamic_cast<const pollaris::PLQBooleanQuestionResult*>(&questionResult())) {
        // The flag is read as an integer: 0 gives "false" and any other number "true". An answer
        // that does not read as one is returned unchanged below.
        if (auto flag = answer.as<std::int64_t>()) {
            return std::string(*flag != 0 ? "true" : "false");
        }
    }
    return answer;
}

fnd::Any PollarisQuestionResult::fetchComparableValue(std::string_view key) const {
    return key == "answer" ? fnd::Any(questionResult().answer()) : fnd::Any();
}

std::optional<std::string> PollarisChoiceQuestionResult::navigationDestinationKey() const {
    const fnd::Array* answers = choiceAnswers(questionResult());
    if (!answers || answers->empty()) {
        return std::nullopt;
    }
    // Only a real string object counts here, with no conversion through stringValue. The question
    // type is not checked, so the first pick of a multiple choice names a destination as well.
    auto* text = dynamic_cast<const fnd::String*>(answers->objectAtIndex(0).get());
    return text ? std::optional(text->value()) : std::nullopt;
}

std::shared_ptr<StepResult> asStepResult(const std::shared_ptr<pollaris::PLQResult>& result) {
    if (!result) {
        return nullptr;
    }
    // Must come first: a result that carries files would otherwise be wrapped, and casts on the
    // wrapper would no longer find its binary provider.
    if (auto own = std::dynamic_pointer_cast<StepResult>(result)) {
        return own;
    }
    if (auto step = std::dynamic_pointer_cast<pollaris::PLQStepResult>(result)) {
        return std::make_shared<PollarisStepResultCollection>(std::move(step));
    }
    // Must precede the question case, since a choice result is a question result too and would
    // lose its navigation key there.
    if (auto choice = std::dynamic_pointer_cast<pollaris::PLQChoiceQuestionResult>(result)) {
        return std::make_shared<PollarisChoiceQuestionResult>(std::move(choice));
    }
    if (auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionResult>(result)) {
        return std::make_shared<PollarisQuestionResult>(std::move(question));
    }
    return std::make_shared<PollarisStepResult>(result);
}

} // namespace brivant
