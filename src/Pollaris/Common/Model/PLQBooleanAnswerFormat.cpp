/*
 * Handles a yes/no question by building a choice format and passing the work to it.
 * impliedAnswerFormat fills in missing labels and pairs each label with a boolean; the validation
 * inherited from the base reaches that format by the same route, as does stringForAnswer. Results
 * keep a boolean class of their own rather than the choice format's.
 */
#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Array.h"
#include "foundation/Number.h"

namespace pollaris {

namespace {
// An empty label counts as missing, while one such as "Agree" is kept. A label once filled is not
// looked up again, so it does not follow a later change of language.
void fillIfEmpty(std::optional<std::string>& label, const char* key) {
    if (!label || label->empty()) {
        label = PLQLocalizedString(key);
    }
}
} // namespace

void PLQBooleanAnswerFormat::describe(fnd::ClassBuilder<PLQBooleanAnswerFormat>& c) {
    c.name("PLQBooleanAnswerFormat")
        .property("yes", &PLQBooleanAnswerFormat::yes_)
        .property("no", &PLQBooleanAnswerFormat::no_);
}

std::shared_ptr<PLQBooleanAnswerFormat> PLQBooleanAnswerFormat::create(std::optional<std::string> yes,
                                                                       std::optional<std::string> no) {
    auto format = std::make_shared<PLQBooleanAnswerFormat>();
    format->yes_ = std::move(yes);
    format->no_ = std::move(no);
    return format;
}

std::shared_ptr<const PLQAnswerFormat> PLQBooleanAnswerFormat::impliedAnswerFormat() const {
    // The labels are mutable so that this const method can store them: yes() and no() may be empty
    // before the first call and filled after it.
    fillIfEmpty(yes_, "BOOL_YES");
    fillIfEmpty(no_, "BOOL_NO");
    return PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice,
                                             {PLQTextChoice::create(yes_, fnd::Number::boolean(true)),
                                              PLQTextChoice::create(no_, fnd::Number::boolean(false))});
}

const fnd::Class& PLQBooleanAnswerFormat::questionResultClass() const {
    return PLQBooleanQuestionResult::staticClass();
}

std::optional<std::string> PLQBooleanAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    // The choice format takes its selection as an array, so the single answer is wrapped: with the
    // yes label "Agree", true becomes a one-element array that matches the first row and gives
    // "Agree".
    return impliedAnswerFormat()->stringForAnswer(fnd::Array::of({answer}));
}

std::shared_ptr<PLQBooleanAnswerFormat> PLQAnswerFormat::booleanAnswerFormat() {
    return PLQBooleanAnswerFormat::create();
}

std::shared_ptr<PLQBooleanAnswerFormat>
PLQAnswerFormat::booleanAnswerFormatWithYesString(std::optional<std::string> yes, std::optional<std::string> no) {
    return PLQBooleanAnswerFormat::create(std::move(yes), std::move(no));
}

} // namespace pollaris
