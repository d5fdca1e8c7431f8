/*
 * Keeps a step's list of form items and the links between the two: the step shares ownership of
 * its items, and each item points back to it weakly. setFormItems maintains these links, and copy
 * goes through it so that copied items point to the copy. Validation, the implied answer format
 * and the question type are worked out by walking the list, with an absent list read as an empty
 * one and null entries skipped.
 */
#include "Pollaris/Common/Model/PLQFormStep.h"

#include "Pollaris/Common/Model/PLQArrayCopyObjects.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <unordered_set>

namespace pollaris {

using fnd::Prop;

void PLQFormStep::describe(fnd::ClassBuilder<PLQFormStep>& c) {
    blankFactory(c);
    // The items are archived and copied by hand: decoding keeps the items' own step references, and copies hold
    // copies of the items.
    c.name("PLQFormStep")
        .property("formItems", &PLQFormStep::formItems, &PLQFormStep::setFormItems, Prop::compared | Prop::hashed)
        .property("useCardView", &PLQFormStep::useCardView, Prop::archived)
        .property("footerText", &PLQFormStep::footerText, Prop::archived)
        .property("cardViewStyle", &PLQFormStep::cardViewStyle, Prop::all - Prop::hashed)
        .readOnly("questionType", &PLQFormStep::questionType);
}

// The reference is into formItems_ or a shared empty list, so it must not be kept across a call to
// setFormItems.
const PLQFormStep::FormItems& PLQFormStep::items() const {
    static const FormItems none;
    return formItems_ ? *formItems_ : none;
}

void PLQFormStep::initWithIdentifier(std::string identifier) {
    PLQStepSubclass::initWithIdentifier(std::move(identifier));
    optional = true;
    useSurveyMode = true;
    useCardView = true;
    cardViewStyle = 0;
}

std::shared_ptr<PLQFormStep> PLQFormStep::create(const std::optional<std::string>& identifier,
                                                 std::optional<std::string> title, std::optional<std::string> text) {
    auto step = create(identifier);
    step->title = std::move(title);
    step->text = std::move(text);
    return step;
}

void PLQFormStep::setFormItems(std::optional<FormItems> newItems) {
    // Old links go first: an item in both the old and the new list is cleared here and linked
    // again below. In the opposite order it would end up without a step.
    for (const auto& item : items()) {
        if (item) {
            item->step_.reset();
        }
    }
    formItems_ = std::move(newItems);
    auto owner = std::static_pointer_cast<PLQFormStep>(self());
    for (const auto& item : items()) {
        if (item) {
            item->step_ = owner;
        }
    }
}

void PLQFormStep::validateParameters() const {
    PLQStepSubclass::validateParameters();
    for (const auto& item : items()) {
        if (item && item->answerFormat()) {
            item->answerFormat()->validateParameters();
        }
    }
    validateIdentifiersUnique();
}

void PLQFormStep::validateIdentifiersUnique() const {
    std::unordered_set<std::string> seen;
    for (const auto& item : items()) {
        // Items without an identifier never reach the insert, so several section titles pass. For
        // "a", "b", "a" the third insert reports a duplicate and the exception is raised.
        if (item && item->identifier() && !seen.insert(*item->identifier()).second) {
            fnd::Exception::raise(fnd::ExceptionName::generic, "Each form item should have a unique identifier");
        }
    }
}

std::shared_ptr<const PLQAnswerFormat> PLQFormStep::impliedAnswerFormat() const {
    for (const auto& item : items()) {
        if (item && item->answerFormat()) {
            return item->answerFormat();
        }
    }
    return nullptr;
}

PLQQuestionType PLQFormStep::questionType() const {
    auto format = impliedAnswerFormat();
    return format ? format->questionType() : PLQQuestionType::None;
}

// One required Boolean question under a section title counts as 1 and gives true; a form without
// questions has the type None and gives false. New steps start optional, so the answer stays false
// until optional is cleared.
bool PLQFormStep::isFormatImmediateNavigation() const {
    const auto& all = items();
    auto questions =
        std::count_if(all.begin(), all.end(), [](const auto& item) { return item && item->answerFormat(); });
    if (questions >= 2 || optional) {
        return false;
    }
    auto type = questionType();
    return type == PLQQuestionType::Boolean || type == PLQQuestionType::SingleChoice;
}

fnd::Id PLQFormStep::copy() const {
    auto step = std::static_pointer_cast<PLQFormStep>(PLQStepSubclass::copy());
    if (formItems_) {
        // The setter links the copied items to the new step; assigning formItems_ directly would
        // not.
        step->setFormItems(PLQArrayCopyObjects(*formItems_));
    }
    return step;
}

void PLQFormStep::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    PLQStepSubclass::encodeWithCoder(coder);
    fnd::PropertyType<std::optional<FormItems>>::encode(coder, "formItems", formItems_);
}

void PLQFormStep::initWithCoder(fnd::KeyedUnarchiver& coder) {
    PLQStepSubclass::initWithCoder(coder);
    // An archive that holds no items leaves formItems_ as it was.
    if (auto decoded = fnd::PropertyType<std::optional<FormItems>>::decode(coder, "formItems")) {
        formItems_ = std::move(decoded);
    }
}

} // namespace pollaris
