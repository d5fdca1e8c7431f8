/*
 * Keeps three things in step: the field's text, the row's stored answer and a picker made on
 * demand. A move of the wheel arrives in pickerAnswerDidChangeTo and goes on to
 * inputValueDidChange, which copies the picker's label into the field and its answer into the row;
 * answerDidChange carries a stored answer the other way. The picker replaces the keyboard when
 * editing begins, and is read once more when editing ends.
 */
#include "Pollaris/Common/Views/PLQFormItemPickerCell.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "dispatch/Queue.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/Exception.h"

namespace pollaris {

void PLQFormItemPickerCell::setFormItem(const std::shared_ptr<PLQFormItem>& formItem) {
    // The check comes before the base call, so a rejected item is never stored. A null item skips
    // the check.
    if (formItem) {
        auto implied = formItem->impliedAnswerFormat();
        const bool pickable = std::dynamic_pointer_cast<const PLQDateAnswerFormat>(implied) ||
                              std::dynamic_pointer_cast<const PLQTimeOfDayAnswerFormat>(implied) ||
                              std::dynamic_pointer_cast<const PLQValuePickerAnswerFormat>(implied) ||
                              std::dynamic_pointer_cast<const PLQMultipleValuePickerAnswerFormat>(implied);
        if (!pickable) {
            fnd::Exception::raise("NSGenericException",
                                  "formItem.answerFormat should be an PLQDateAnswerFormat, PLQTimeOfDayAnswerFormat, "
                                  "PLQValuePicker, PLQMultipleValuePickerAnswerFormat, instance");
        }
    }
    PLQFormItemTextFieldBasedCell::setFormItem(formItem);
}

void PLQFormItemPickerCell::setDefaultAnswer(const fnd::Id& answer) {
    if (PLQLoggingEnabled()) {
        fnd::DiagnosticsLog::debug("{}", answer ? answer->description() : std::string("(null)"));
    }
    PLQFormItemTextFieldBasedCell::setDefaultAnswer(answer);
}

const std::shared_ptr<PLQPicker>& PLQFormItemPickerCell::picker() {
    // A null result is not remembered: the next call tries the factory again, and callers have to
    // test what they get.
    if (!picker_) {
        auto item = formItem();
        auto implied = item ? std::const_pointer_cast<PLQAnswerFormat>(item->impliedAnswerFormat()) : nullptr;
        picker_ = PLQPicker::pickerWithAnswerFormat(
            implied, answer(), std::static_pointer_cast<PLQFormItemPickerCell>(shared_from_this()));
    }
    return picker_;
}

void PLQFormItemPickerCell::answerDidChange() {
    const auto& current = answer();
    // Compares with the shared don't-know object. The wheel has no position for that answer, so it
    // is given null instead.
    const bool dontKnow = current && current == PLQDontKnowAnswer::answer();
    auto& wheel = picker();
    if (!wheel) {
        return;
    }
    wheel->setAnswer(dontKnow ? nullptr : current);
    if (auto field = textField()) {
        field->setText(wheel->selectedLabelText().value_or(""));
    }
}

void PLQFormItemPickerCell::inputValueDidChange() {
    // Tests the member and not picker(), so a row whose picker was never made keeps its answer and
    // does not create one just to read it.
    if (!picker_) {
        return;
    }
    auto field = textField();
    field->setText(picker_->selectedLabelText().value_or(""));
    plq_setAnswer(picker_->answer());
    // Collapses the selection to an empty range at the end of the new text.
    if (field->selectedTextRange()) {
        const auto end = field->endOfDocument();
        field->setSelectedTextRange(ui::TextRange{end, end});
    }
    PLQFormItemTextFieldBasedCell::inputValueDidChange();
}

void PLQFormItemPickerCell::dontKnowButtonWasPressed() {
    PLQFormItemTextFieldBasedCell::dontKnowButtonWasPressed();
    textField()->setText("");
}

void PLQFormItemPickerCell::pickerAnswerDidChangeTo(PLQPicker& picker, const fnd::Id& answer) {
    (void)picker;
    (void)answer;
    // The argument is not needed, because inputValueDidChange reads the answer from the picker
    // itself.
    inputValueDidChange();
}

bool PLQFormItemPickerCell::textFieldShouldBeginEditing(ui::TextField& field) {
    const bool begins = PLQFormItemTextFieldBasedCell::textFieldShouldBeginEditing(field);
    if (begins && picker()) {
        // The input view has to be in place before editing starts, so that the wheel opens and not
        // the keyboard.
        field.setInputView(picker_->pickerView());
        picker_->pickerWillAppear();
    }
    return begins;
}

bool PLQFormItemPickerCell::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                   const std::string& replacement) {
    (void)field, (void)range, (void)replacement;
    return false;
}

bool PLQFormItemPickerCell::textFieldShouldEndEditing(ui::TextField& field) {
    const bool ends = PLQFormItemTextFieldBasedCell::textFieldShouldEndEditing(field);
    // Stores what the wheel holds even if the user never moved it.
    inputValueDidChange();
    return ends;
}

bool PLQFormItemPickerCell::textFieldShouldClear(ui::TextField& field) {
    (void)field;
    dispatch::Queue::main().async(
        [weak = std::weak_ptr(std::static_pointer_cast<PLQFormItemPickerCell>(shared_from_this()))] {
            auto cell = weak.lock();
            if (!cell) {
                return;
            }
            // The order matters: resigning ends editing, which stores the picker's answer again
            // through textFieldShouldEndEditing. Clearing has to come after that, and
            // answerDidChange then brings the wheel and the field in line with the cleared answer.
            cell->textField()->resignFirstResponder();
            cell->inputValueDidClear();
            cell->answerDidChange();
        });
    return true;
}

} // namespace pollaris
