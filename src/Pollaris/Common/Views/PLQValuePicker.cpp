/*
 * Connects a single-column wheel to an answer through the choice helper, which translates between
 * rows and answers. An answer set from outside is stored and selects a row; a row picked on the
 * wheel is turned back into an answer and reported. The wheel is made on first use, and until then
 * the picker only holds the answer. Without an answer format there is no helper, so the wheel has
 * no rows and a change yields the null answer.
 */
#include "Pollaris/Common/Views/PLQValuePicker.h"

#include "Pollaris/Common/Screens/PLQMultipleValuePicker.h"
#include "foundation/Null.h"
#include "ui/Label.h"

#include <algorithm>

namespace pollaris {

std::shared_ptr<PLQValuePicker> PLQValuePicker::create(const std::shared_ptr<PLQValuePickerAnswerFormat>& answerFormat,
                                                       fnd::Id answer,
                                                       const std::shared_ptr<PLQPickerDelegate>& delegate) {
    auto picker = std::make_shared<PLQValuePicker>();
    if (answerFormat) {
        picker->helper_ = PLQChoiceAnswerFormatHelper::create(*answerFormat);
    }
    picker->answer_ = std::move(answer);
    picker->setPickerDelegate(delegate);
    return picker;
}

const std::shared_ptr<ui::PickerView>& PLQValuePicker::wheel() {
    if (!wheel_) {
        wheel_ = ui::PickerView::create();
        // The wheel needs a shared pointer to this picker, so the picker must already be owned by
        // one, as it is after create.
        auto self = std::static_pointer_cast<PLQValuePicker>(shared_from_this());
        wheel_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
        wheel_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
        // Runs last: setAnswer selects a row only once the wheel is stored, and the wheel needs
        // its data source to know its rows.
        setAnswer(answer_);
    }
    return wheel_;
}

void PLQValuePicker::setAnswer(fnd::Id answer) {
    answer_ = std::move(answer);
    if (!wheel_) {
        // The stored answer is enough for now, since wheel() applies it when the wheel is made.
        return;
    }
    std::optional<std::size_t> row = helper_ ? helper_->selectedIndexForAnswer(answer_) : std::nullopt;
    wheel_->selectRow(static_cast<int>(row.value_or(0)), 0, false);
}

std::shared_ptr<PLQTextChoice> PLQValuePicker::choiceAtRow(int row) const {
    // A negative row would become a huge index in the cast below. The upper bound is left to the
    // helper.
    if (!helper_ || row < 0) {
        return nullptr;
    }
    return helper_->textChoiceAtIndex(static_cast<std::size_t>(row));
}

std::optional<std::string> PLQValuePicker::selectedLabelText() {
    if (fnd::isNullOrAbsent(answer_) || !helper_) {
        return std::nullopt;
    }
    auto row = helper_->selectedIndexForAnswer(answer_);
    // Row 0 stands for no answer, so its title is not reported as a selected label.
    if (!row || *row == 0) {
        return std::nullopt;
    }
    auto choice = choiceAtRow(static_cast<int>(*row));
    if (!choice) {
        return std::nullopt;
    }
    return choice->text();
}

void PLQValuePicker::valueDidChange() {
    int row = wheel()->selectedRowInComponent(0);
    // A negative row is read as row 0 before the cast to an unsigned index.
    answer_ =
        helper_ ? helper_->answerForSelectedIndex(static_cast<std::size_t>(std::max(row, 0))) : PLQNullAnswerValue();
    notifyAnswerDidChange();
}

void PLQValuePicker::pickerWillAppear() {
    wheel();
    // Takes over the row the wheel shows as the answer and reports it, even though the user has
    // not touched anything. An answer that matched no row is thereby replaced by the answer for
    // row 0.
    valueDidChange();
}

int PLQValuePicker::numberOfComponents(ui::PickerView& picker) {
    (void)picker;
    return 1;
}

int PLQValuePicker::numberOfRowsInComponent(ui::PickerView& picker, int component) {
    (void)picker;
    (void)component;
    return helper_ ? static_cast<int>(helper_->choiceCount()) : 0;
}

std::optional<std::string> PLQValuePicker::titleForRow(ui::PickerView& picker, int row, int component) {
    (void)picker;
    (void)component;
    auto choice = choiceAtRow(row);
    return choice ? choice->text() : std::nullopt;
}

std::optional<ui::AttributedString> PLQValuePicker::attributedTitleForRow(ui::PickerView& picker, int row,
                                                                          int component) {
    (void)picker;
    (void)component;
    auto choice = choiceAtRow(row);
    return choice ? choice->primaryTextAttributedString() : std::nullopt;
}

std::shared_ptr<ui::View> PLQValuePicker::viewForRow(ui::PickerView& picker, int row, int component,
                                                     const std::shared_ptr<ui::View>& reusing) {
    std::shared_ptr<ui::View> view = reusing;
    if (!view) {
        auto label = ui::Label::create();
        label->setFont(PLQMultipleValuePicker::defaultFont());
        label->setTextAlignment(ui::TextAlignment::center);
        view = label;
    }
    // The plain title is set first and gives way to the attributed one where the choice has it. A
    // reused view that is not a label is returned unchanged.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
        label->setText(titleForRow(picker, row, component));
        if (auto attributed = attributedTitleForRow(picker, row, component)) {
            label->setAttributedText(std::move(attributed));
        }
    }
    return view;
}

std::optional<double> PLQValuePicker::rowHeightForComponent(ui::PickerView& picker, int component) {
    (void)picker;
    (void)component;
    // Leaves 15 points beyond the font size: a 20-point font asks for 35, unless the minimum row
    // height is larger.
    return std::max(PLQMultipleValuePicker::defaultFont().pointSize() + 15, PLQMultipleValuePicker::minimumRowHeight);
}

void PLQValuePicker::didSelectRow(ui::PickerView& picker, int row, int component) {
    (void)picker;
    (void)row;
    (void)component;
    valueDidChange();
}

} // namespace pollaris
