/*
 * Builds, validates, copies and hashes a step that asks one question. Most answers about the
 * question come from the implied format, which the step's answer format supplies: questionType
 * reads its type from it, and the isFormat tests use that type or the format's class. Without an
 * answer format the type is None and these tests are false.
 */
#include "Pollaris/Common/Model/PLQQuestionStep.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "foundation/Exception.h"

namespace pollaris {

using fnd::Prop;

void PLQQuestionStep::describe(fnd::ClassBuilder<PLQQuestionStep>& c) {
    blankFactory(c);
    // Copies take a copy of the answer format (see copy), while setting one keeps it as given.
    c.name("PLQQuestionStep")
        .property("answerFormat", &PLQQuestionStep::answerFormat, Prop::archived | Prop::compared | Prop::hashed)
        .property("placeholder", &PLQQuestionStep::placeholder)
        .property("question", &PLQQuestionStep::question, Prop::archived | Prop::copied)
        .property("learnMoreItem", &PLQQuestionStep::learnMoreItem, Prop::all | Prop::storesCopy)
        .property("useCardView", &PLQQuestionStep::useCardView, Prop::archived)
        .property("tagText", &PLQQuestionStep::tagText)
        .readOnly("questionType", &PLQQuestionStep::questionType);
}

// The base class initializes first, so the defaults set here win over its own.
void PLQQuestionStep::initWithIdentifier(std::string identifier) {
    PLQStepSubclass::initWithIdentifier(std::move(identifier));
    optional = true;
    useSurveyMode = true;
    useCardView = true;
    showsProgress = true;
    tagText.reset();
}

std::shared_ptr<PLQQuestionStep> PLQQuestionStep::questionStepWithIdentifier(
    const std::optional<std::string>& identifier, std::optional<std::string> title, std::optional<std::string> question,
    std::shared_ptr<PLQAnswerFormat> answer, std::shared_ptr<PLQLearnMoreItem> learnMoreItem) {
    auto step = create(identifier);
    step->title = std::move(title);
    step->question = std::move(question);
    step->answerFormat = std::move(answer);
    // Assigning the member directly stores the pointer as it is, so the copy is made here by hand.
    // The answer format, in contrast, stays shared with the caller.
    if (learnMoreItem) {
        step->learnMoreItem = std::static_pointer_cast<PLQLearnMoreItem>(learnMoreItem->copy());
    }
    step->tagText.reset();
    return step;
}

void PLQQuestionStep::validateParameters() const {
    PLQStepSubclass::validateParameters();
    // Looks at the format as it was set, not at the implied one, which may be of another class. A
    // step without a format passes both checks.
    if (dynamic_cast<const PLQConfirmTextAnswerFormat*>(answerFormat.get())) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "PLQConfirmTextAnswerFormat can only be used with an PLQFormStep.");
    }
    if (auto implied = impliedAnswerFormat()) {
        implied->validateParameters();
    }
}

std::shared_ptr<const PLQAnswerFormat> PLQQuestionStep::impliedAnswerFormat() const {
    return answerFormat ? answerFormat->impliedAnswerFormat() : nullptr;
}

PLQQuestionType PLQQuestionStep::questionType() const {
    auto implied = impliedAnswerFormat();
    return implied ? implied->questionType() : PLQQuestionType::None;
}

// Steps start out optional, so this stays false until that flag is cleared; a required Boolean
// question then gives true.
bool PLQQuestionStep::isFormatImmediateNavigation() const {
    if (optional) {
        return false;
    }
    auto type = questionType();
    return type == PLQQuestionType::Boolean || type == PLQQuestionType::SingleChoice;
}

bool PLQQuestionStep::isFormatChoiceValuePicker() const {
    return dynamic_cast<const PLQValuePickerAnswerFormat*>(impliedAnswerFormat().get()) != nullptr;
}

bool PLQQuestionStep::isFormatTextfield() const {
    const auto* text = dynamic_cast<const PLQTextAnswerFormat*>(impliedAnswerFormat().get());
    return text && !text->multipleLines;
}

bool PLQQuestionStep::isFormatFitsChoiceCells() const {
    switch (questionType()) {
    case PLQQuestionType::SingleChoice:
        // A value picker can have the single-choice type too, but it is not shown as choice rows,
        // so the type alone does not decide.
        return !isFormatChoiceValuePicker();
    case PLQQuestionType::MultipleChoice:
    case PLQQuestionType::Boolean:
        return true;
    default:
        return false;
    }
}

// The answer format is registered without the copied flag, so the inherited copy does not account
// for it and it is copied here. The cast relies on the inherited copy returning an object of this
// class.
fnd::Id PLQQuestionStep::copy() const {
    auto step = std::static_pointer_cast<PLQQuestionStep>(PLQStepSubclass::copy());
    if (answerFormat) {
        step->answerFormat = std::static_pointer_cast<PLQAnswerFormat>(answerFormat->copy());
    }
    return step;
}

std::size_t PLQQuestionStep::hash() const {
    // The type first: a Boolean format fills in its row labels when asked for its implied format, and the hash
    // must already see them on the first call.
    auto type = static_cast<std::size_t>(questionType());
    // The type needs its own statement above: C++ does not fix the order in which the operands of
    // ^ are evaluated, so a single expression could hash the format before its labels are filled
    // in.
    return PLQStepSubclass::hash() ^ type;
}

} // namespace pollaris
