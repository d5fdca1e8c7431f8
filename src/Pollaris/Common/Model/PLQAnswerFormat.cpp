/*
 * Supplies the default behaviour that answer formats inherit, along with the shared values for a
 * cleared and a don't-know answer. Validation and text conversion go through impliedAnswerFormat:
 * a format that returns another one hands the work to it, while one that returns itself accepts
 * every answer and has no text for it. Results are assembled from two overridable hooks,
 * questionResultClass and questionType.
 */
#include "Pollaris/Common/Model/PLQAnswerFormat.h"

#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"

#include <array>

namespace pollaris {

std::string_view PLQQuestionTypeString(std::int64_t type) {
    // The position in this list is the enumerator's raw value, so the order must follow
    // PLQQuestionType. For example, 12 gives the Currency name, while 13 and -1 fall back to the
    // first entry.
    static constexpr std::array<std::string_view, 13> names{
        "PLQQuestionTypeNone",           "PLQQuestionTypeSingleChoice", "PLQQuestionTypeMultipleChoice",
        "PLQQuestionTypeMultiplePicker", "PLQQuestionTypeDecimal",      "PLQQuestionTypeInteger",
        "PLQQuestionTypeBoolean",        "PLQQuestionTypeText",         "PLQQuestionTypeTimeOfDay",
        "PLQQuestionTypeDateAndTime",    "PLQQuestionTypeDate",         "PLQQuestionTypeLocation",
        "PLQQuestionTypeCurrency",
    };
    return type >= 0 && type < std::int64_t(names.size()) ? names[std::size_t(type)] : names[0];
}

fnd::Id PLQNullAnswerValue() {
    return fnd::Null::null();
}

bool PLQIsAnswerEmpty(const fnd::Id& answer) {
    if (fnd::isNullOrAbsent(answer)) {
        return true;
    }
    // The cast gives null for anything but an array, so a number or a text counts as not empty.
    auto array = std::dynamic_pointer_cast<fnd::Array>(answer);
    return array && array->empty();
}

const std::shared_ptr<PLQDontKnowAnswer>& PLQDontKnowAnswer::answer() {
    // The constructor is private, which rules out make_shared; the static is initialised once, on
    // first use.
    static const std::shared_ptr<PLQDontKnowAnswer> instance(new PLQDontKnowAnswer());
    return instance;
}

std::shared_ptr<PLQDontKnowAnswer> PLQDontKnowAnswer::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

void PLQDontKnowAnswer::describe(fnd::ClassBuilder<PLQDontKnowAnswer>& c) {
    c.name("PLQDontKnowAnswer").singleton(answer);
}

void PLQAnswerFormat::describe(fnd::ClassBuilder<PLQAnswerFormat>& c) {
    c.name("PLQAnswerFormat")
        .property("showDontKnowButton", &PLQAnswerFormat::showDontKnowButton, fnd::Prop::archived)
        .property("customDontKnowButtonText", &PLQAnswerFormat::customDontKnowButtonText, fnd::Prop::archived);
}

std::shared_ptr<const PLQAnswerFormat> PLQAnswerFormat::impliedAnswerFormat() const {
    // The format must already be owned by a shared_ptr. This also holds for validation, which
    // calls this method to find out whether another format is implied.
    return std::static_pointer_cast<const PLQAnswerFormat>(shared_from_this());
}

const fnd::Class& PLQAnswerFormat::questionResultClass() const {
    return PLQQuestionResult::staticClass();
}

std::shared_ptr<PLQQuestionResult> PLQAnswerFormat::resultWithIdentifier(const std::optional<std::string>& identifier,
                                                                         const fnd::Id& answer) const {
    // An override of questionResultClass must name a class derived from PLQQuestionResult, since
    // the cast yields null for others.
    auto result = std::dynamic_pointer_cast<PLQQuestionResult>(questionResultClass().create());
    result->identifier = identifier;
    result->setAnswer(answer);
    result->questionType = questionType();
    return result;
}

fnd::Id PLQAnswerFormat::copyWithSettings() const {
    // The two settings are described as archived only, so the class's own copying does not carry
    // them and they are assigned by hand.
    auto copy = std::static_pointer_cast<PLQAnswerFormat>(objectClass().copyOf(*this));
    copy->showDontKnowButton = showDontKnowButton;
    copy->customDontKnowButtonText = customDontKnowButtonText;
    return copy;
}

bool PLQAnswerFormat::isAnswerValid(const fnd::Id& answer) const {
    // impliedAnswerFormat runs twice here, once for the identity test and once for the work, so an
    // override may build a new object each time but must stay cheap. The delegation ends at a
    // format that implies itself.
    return impliesAnotherFormat() ? impliedAnswerFormat()->isAnswerValid(answer) : true;
}

bool PLQAnswerFormat::isAnswerValidWithString(const std::optional<std::string>& text) const {
    return impliesAnotherFormat() ? impliedAnswerFormat()->isAnswerValidWithString(text) : true;
}

std::optional<std::string>
PLQAnswerFormat::localizedInvalidValueStringWithAnswerString(const std::optional<std::string>&) const {
    return std::nullopt;
}

std::optional<std::string> PLQAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    return impliesAnotherFormat() ? impliedAnswerFormat()->stringForAnswer(answer) : std::nullopt;
}

} // namespace pollaris
