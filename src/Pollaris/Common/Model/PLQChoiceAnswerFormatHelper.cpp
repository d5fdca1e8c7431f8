/*
 * Turns selected rows into answers and answers back into rows for value pickers and text-choice
 * lists. create() flattens a format into one list of rows, and every later lookup works on that
 * list, so a format whose choices change needs a new helper. Writing goes through
 * answerForSelectedIndexes(), reading through selectedIndexesForAnswer(), and the display strings
 * are built from the rows that reading finds. The two directions must mirror each other, above all
 * in the one-row shift of a value picker and in the typed text of other-choices.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/StringFormat.h"

namespace pollaris {

namespace {
// Casts across to the object base to reach isEqual(). The reference form throws std::bad_cast for
// an option that is not an fnd::Object.
const fnd::Object& asObject(const PLQAnswerOption& option) {
    return dynamic_cast<const fnd::Object&>(option);
}

bool isEmptyText(const std::optional<std::string>& text) {
    return !text || text->empty();
}
} // namespace

void PLQChoiceAnswerFormatHelper::describe(fnd::ClassBuilder<PLQChoiceAnswerFormatHelper>& c) {
    c.name("PLQChoiceAnswerFormatHelper");
}

std::shared_ptr<PLQChoiceAnswerFormatHelper> PLQChoiceAnswerFormatHelper::create(const PLQAnswerFormat& answerFormat) {
    auto helper = std::make_shared<PLQChoiceAnswerFormatHelper>(Blank{});
    if (auto* picker = dynamic_cast<const PLQValuePickerAnswerFormat*>(&answerFormat)) {
        helper->isValuePicker_ = true;
        // The null choice takes row 0, so the format's choice 0 sits in row 1. The list holds
        // pointers, so text typed into an other-choice later is seen here too.
        helper->choices_.push_back(picker->nullTextChoice());
        helper->choices_.insert(helper->choices_.end(), picker->textChoices().begin(), picker->textChoices().end());
    } else if (auto* choice = dynamic_cast<const PLQTextChoiceAnswerFormat*>(&answerFormat)) {
        helper->choices_.assign(choice->textChoices().begin(), choice->textChoices().end());
    } else {
        fnd::Exception::raise(
            fnd::ExceptionName::generic,
            fnd::formatString("%@ is not a currently supported answer format for the choice answer format helper.",
                              {answerFormat.objectClass().name()}));
    }
    return helper;
}

std::shared_ptr<PLQAnswerOption> PLQChoiceAnswerFormatHelper::answerOptionAtIndex(std::size_t index) const {
    return index < choices_.size() ? choices_[index] : nullptr;
}

std::shared_ptr<PLQTextChoice> PLQChoiceAnswerFormatHelper::textChoiceAtIndex(std::size_t index) const {
    // None as well when the row exists but holds another kind of option.
    return std::dynamic_pointer_cast<PLQTextChoice>(answerOptionAtIndex(index));
}

std::shared_ptr<PLQImageChoice> PLQChoiceAnswerFormatHelper::imageChoiceAtIndex(std::size_t index) const {
    return std::dynamic_pointer_cast<PLQImageChoice>(answerOptionAtIndex(index));
}

fnd::Id PLQChoiceAnswerFormatHelper::answerForSelectedIndex(std::size_t index) const {
    return answerForSelectedIndexes({index});
}

fnd::Id PLQChoiceAnswerFormatHelper::answerForSelectedIndexes(const std::vector<std::size_t>& indexes) const {
    std::vector<fnd::Id> values;
    for (std::size_t index : indexes) {
        // Row 0 of a picker means no choice and adds no value. Skipping it also keeps the index -
        // 1 below from wrapping around.
        if (index >= choices_.size() || (isValuePicker_ && index == 0)) {
            continue;
        }
        const auto& choice = choices_[index];
        fnd::Id value = choice->value();
        auto* other = dynamic_cast<const PLQTextChoiceOther*>(choice.get());
        // Typed text replaces the choice's own value, even when the text is an empty string; only
        // an unset text leaves the value alone.
        if (other && other->textViewText) {
            value = fnd::String::make(*other->textViewText);
        }
        if (!value) {
            // A choice without a value answers with its place in the format's own list.
            value = fnd::Number::integer(std::int64_t(isValuePicker_ ? index - 1 : index));
        }
        values.push_back(std::move(value));
    }
    // An empty selection gives the null answer value, not an empty array.
    return values.empty() ? PLQNullAnswerValue() : fnd::Id(fnd::Array::make(std::move(values)));
}

// Finds the row for one answer element, or none. Ordinary choices match by value; an other-choice
// matches by its typed text, or by its value when text is optional and none was typed.
std::optional<std::size_t> PLQChoiceAnswerFormatHelper::indexOfChoiceMatching(const fnd::Id& element) const {
    auto text = std::dynamic_pointer_cast<fnd::String>(element);
    for (const auto& choice : choices_) {
        bool matches = false;
        if (auto* other = dynamic_cast<const PLQTextChoiceOther*>(choice.get())) {
            // An unset typed text never equals a string, so it cannot match here by accident.
            matches = (text && other->textViewText == text->value()) ||
                      (other->textViewInputOptional() && isEmptyText(other->textViewText) &&
                       fnd::isEqual(other->value(), element));
        } else {
            matches = fnd::isEqual(choice->value(), element);
        }
        if (matches) {
            const auto& matched = asObject(*choice);
            // Returns the first row equal to the match, so duplicates of a choice resolve to the
            // lowest of their rows.
            for (std::size_t index = 0; index < choices_.size(); ++index) {
                if (asObject(*choices_[index]).isEqual(matched)) {
                    return index;
                }
            }
        }
    }
    return std::nullopt;
}

// Keeps the order of the answer, not of the rows, and repeats a row when the answer repeats its
// value.
std::vector<std::size_t> PLQChoiceAnswerFormatHelper::selectedIndexesForAnswer(const fnd::Id& answer) const {
    std::vector<std::size_t> indexes;
    fnd::Id values = answer;
    // Only a bare number is wrapped, so 2 is read as [2]; a bare string stays outside an array and
    // matches nothing.
    if (std::dynamic_pointer_cast<fnd::Number>(answer)) {
        values = fnd::Array::of({answer});
    }
    // Answers come from definitions, servers and old results too: what does not fit selects nothing.
    if (auto array = std::dynamic_pointer_cast<fnd::Array>(values)) {
        for (const auto& element : *array) {
            if (auto index = indexOfChoiceMatching(element)) {
                indexes.push_back(*index);
            } else if (auto number = std::dynamic_pointer_cast<fnd::Number>(element)) {
                // A number that is no choice's value names a place in the format's own list.
                std::int64_t position = number->integerValue() + (isValuePicker_ ? 1 : 0);
                // Undoes the shift made when writing: a picker's row 3 without a value answers 2,
                // and 2 + 1 leads back to row 3. The sign is tested before the cast, which would
                // turn a negative position into a huge one.
                if (position >= 0 && std::size_t(position) < choices_.size()) {
                    indexes.push_back(std::size_t(position));
                }
            }
        }
    }
    if (indexes.empty() && isValuePicker_) {
        indexes.push_back(0);
    }
    return indexes;
}

std::optional<std::size_t> PLQChoiceAnswerFormatHelper::selectedIndexForAnswer(const fnd::Id& answer) const {
    auto indexes = selectedIndexesForAnswer(answer);
    return indexes.empty() ? std::nullopt : std::optional<std::size_t>(indexes.front());
}

std::string PLQChoiceAnswerFormatHelper::joinedTexts(const fnd::Id& answer, const std::string& separator) const {
    std::string joined;
    bool first = true;
    for (std::size_t index : selectedIndexesForAnswer(answer)) {
        // A row without a text is left out together with its separator. A row with an empty text
        // still counts, hence the flag instead of a test for an empty result.
        const auto& text = choices_[index]->text();
        if (!text) {
            continue;
        }
        joined += (first ? "" : separator) + *text;
        first = false;
    }
    return joined;
}

std::string PLQChoiceAnswerFormatHelper::stringForChoiceAnswer(const fnd::Id& answer) const {
    return joinedTexts(answer, "\n");
}

std::string PLQChoiceAnswerFormatHelper::labelForChoiceAnswer(const fnd::Id& answer) const {
    return joinedTexts(answer, ", ");
}

} // namespace pollaris
