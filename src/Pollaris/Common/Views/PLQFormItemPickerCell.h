#pragma once

#include "Pollaris/Common/Screens/PLQPicker.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"

#include <memory>

namespace pollaris {

// The row of a date, time-of-day, value-picker or multiple-value-picker answer: the field shows the picker's label
// of the answer and the picker's wheel takes the keyboard's place, so nothing can be typed. Opening the wheel
// answers with what it shows.
class PLQFormItemPickerCell : public fnd::Subclass<PLQFormItemPickerCell, PLQFormItemTextFieldBasedCell>,
                              public PLQPickerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemPickerCell>& builder) { builder.name("PLQFormItemPickerCell"); }
    using Subclass::Subclass;

    // Raises NSGenericException for an item of any other format.
    void setFormItem(const std::shared_ptr<PLQFormItem>& formItem) override;
    void setDefaultAnswer(const fnd::Id& answer) override;
    // Made on first use with the item's format and the current answer.
    const std::shared_ptr<PLQPicker>& picker();

    void answerDidChange() override;
    void inputValueDidChange() override;
    void dontKnowButtonWasPressed() override;
    void pickerAnswerDidChangeTo(PLQPicker& picker, const fnd::Id& answer) override;

    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    // Clears one main-queue turn later, once the field has emptied itself.
    bool textFieldShouldClear(ui::TextField& field) override;

private:
    std::shared_ptr<PLQPicker> picker_;
};

} // namespace pollaris
