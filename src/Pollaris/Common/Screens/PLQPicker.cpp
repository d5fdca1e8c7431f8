/*
 * Picks the concrete picker for an answer format by testing its runtime type, and passes answer
 * changes from any picker on to its delegate.
 */
#include "Pollaris/Common/Screens/PLQPicker.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Screens/PLQDateTimePicker.h"
#include "Pollaris/Common/Screens/PLQMultipleValuePicker.h"
#include "Pollaris/Common/Views/PLQValuePicker.h"

namespace pollaris {

std::shared_ptr<PLQPicker> PLQPicker::pickerWithAnswerFormat(const std::shared_ptr<PLQAnswerFormat>& answerFormat,
                                                             fnd::Id answer,
                                                             const std::shared_ptr<PLQPickerDelegate>& delegate) {
    // Done before the format tests so that whichever picker is made starts without an answer.
    if (std::dynamic_pointer_cast<PLQDontKnowAnswer>(answer)) {
        answer = nullptr;
    }
    // A null format fails each of these casts and so ends at the final null return. Each match
    // returns at once, so the answer is moved at most once.
    if (std::dynamic_pointer_cast<PLQDateAnswerFormat>(answerFormat) ||
        std::dynamic_pointer_cast<PLQTimeOfDayAnswerFormat>(answerFormat)) {
        return PLQDateTimePicker::create(answerFormat, std::move(answer), delegate);
    }
    if (auto multiple = std::dynamic_pointer_cast<PLQMultipleValuePickerAnswerFormat>(answerFormat)) {
        return PLQMultipleValuePicker::create(multiple, std::move(answer), delegate);
    }
    if (auto single = std::dynamic_pointer_cast<PLQValuePickerAnswerFormat>(answerFormat)) {
        return PLQValuePicker::create(single, std::move(answer), delegate);
    }
    return nullptr;
}

void PLQPicker::notifyAnswerDidChange() {
    // The delegate is held weakly, so once it is gone a change is dropped silently.
    if (auto delegate = pickerDelegate()) {
        delegate->pickerAnswerDidChangeTo(*this, answer());
    }
}

} // namespace pollaris
