/*
 * Turns the selected rows of a picker wheel into one array answer, and an answer back into rows.
 * Separator columns make the wheel's component numbers differ from the value column numbers, so
 * access to the wheel goes through two conversions. The wheel is made on first use; until then an
 * answer is only stored, and it is put on the wheel when that is created. A row change collects
 * the value columns afresh and tells the delegate.
 */
#include "Pollaris/Common/Screens/PLQMultipleValuePicker.h"

#include "foundation/Array.h"
#include "foundation/Null.h"
#include "foundation/UnicodeText.h"
#include "ui/Label.h"

#include <algorithm>

namespace pollaris {

std::shared_ptr<PLQMultipleValuePicker>
PLQMultipleValuePicker::create(const std::shared_ptr<PLQMultipleValuePickerAnswerFormat>& answerFormat, fnd::Id answer,
                               const std::shared_ptr<PLQPickerDelegate>& delegate) {
    auto picker = std::make_shared<PLQMultipleValuePicker>();
    if (answerFormat) {
        for (const auto& valuePicker : answerFormat->valuePickers()) {
            picker->helpers_.push_back(PLQChoiceAnswerFormatHelper::create(*valuePicker));
        }
        picker->separator_ = answerFormat->separator();
    }
    // A separator of white space alone, such as the default single space, gets no column of its
    // own but still joins the texts in selectedLabelText.
    picker->showSeparator_ = !fnd::trimmingWhitespaceAndNewlines(picker->separator_).empty();
    picker->answer_ = std::move(answer);
    picker->setPickerDelegate(delegate);
    return picker;
}

const std::shared_ptr<ui::PickerView>& PLQMultipleValuePicker::wheel() {
    if (!wheel_) {
        wheel_ = ui::PickerView::create();
        // shared_from_this() works only once a shared pointer owns the picker, so the wheel can't
        // be wired up during construction.
        auto self = std::static_pointer_cast<PLQMultipleValuePicker>(shared_from_this());
        wheel_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
        wheel_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
        // Comes after the data source is set, since the wheel needs its columns and rows before
        // one can be selected. With wheel_ now set, setAnswer gets past its early return.
        setAnswer(answer_);
    }
    return wheel_;
}

// With separators shown, value columns 0, 1 and 2 sit at components 0, 2 and 4.
int PLQMultipleValuePicker::convertToPickerViewComponent(int valueColumn) const {
    return showSeparator_ ? valueColumn * 2 : valueColumn;
}

int PLQMultipleValuePicker::convertFromPickerViewComponent(int component) const {
    if (!showSeparator_) {
        return component;
    }
    // Odd components are separators: 3 gives notFound, while 4 gives value column 2.
    return component % 2 == 0 ? component / 2 : notFound;
}

std::optional<std::vector<std::size_t>> PLQMultipleValuePicker::indexNumbersForAnswer(const fnd::Id& answer) const {
    auto values = std::dynamic_pointer_cast<fnd::Array>(answer);
    if (!values || values->count() != helpers_.size()) {
        return std::nullopt;
    }
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < helpers_.size(); ++i) {
        // The helper takes an array answer, so each value is wrapped in an array of one. A value
        // it finds no row for falls back to row 0 and does not fail the whole lookup.
        auto index = helpers_[i]->selectedIndexForAnswer(fnd::Array::of({values->objectAtIndex(i)}));
        indexes.push_back(index.value_or(0));
    }
    return indexes;
}

// Moves the wheel without animation and without telling the delegate. An answer that is not an
// array of the right length puts each component back to row 0.
void PLQMultipleValuePicker::setAnswer(fnd::Id answer) {
    answer_ = std::move(answer);
    if (!wheel_) {
        return;
    }
    if (auto indexes = indexNumbersForAnswer(answer_)) {
        for (int column = 0; column < valueColumnCount(); ++column) {
            wheel_->selectRow(static_cast<int>((*indexes)[column]), convertToPickerViewComponent(column), false);
            // The separator stands just left of its value column: for column 2 at component 4 it
            // is component 3, whose single row is 0.
            if (column > 0 && showSeparator_) {
                wheel_->selectRow(0, convertToPickerViewComponent(column) - 1, false);
            }
        }
    } else {
        for (int component = 0; component < wheel_->numberOfComponents(); ++component) {
            wheel_->selectRow(0, component, false);
        }
    }
}

void PLQMultipleValuePicker::valueDidChange() {
    auto& shown = wheel();
    std::vector<fnd::Id> collected;
    for (int column = 0; column < valueColumnCount(); ++column) {
        // A negative row, meaning no selection, is read as row 0 below.
        int row = shown->selectedRowInComponent(convertToPickerViewComponent(column));
        auto value = helpers_[column]->answerForSelectedIndex(static_cast<std::size_t>(std::max(row, 0)));
        auto values = std::dynamic_pointer_cast<fnd::Array>(value);
        if (!values) {
            break;
        }
        // Null values are left out, so a gap shows up as a short list. With three columns and the
        // middle one on an empty row, two values are collected, and 2 < 3 gives the null answer.
        if (!values->empty() && !fnd::isNullOrAbsent(values->objectAtIndex(0))) {
            collected.push_back(values->objectAtIndex(0));
        }
    }
    // A format without columns has nothing to answer.
    if (helpers_.empty() || collected.size() < helpers_.size()) {
        answer_ = PLQNullAnswerValue();
    } else {
        answer_ = fnd::Array::make(std::move(collected));
    }
    notifyAnswerDidChange();
}

// Takes over whatever the wheel shows as the answer and notifies the delegate, even if the user
// touches nothing.
void PLQMultipleValuePicker::pickerWillAppear() {
    wheel();
    valueDidChange();
}

// Joins the chosen texts, so 10 and 30 with the separator ":" read 10:30. Plain text is preferred
// over attributed text, and one column with neither makes the whole label absent.
std::optional<std::string> PLQMultipleValuePicker::selectedLabelText() {
    if (fnd::isNullOrAbsent(answer_)) {
        return std::nullopt;
    }
    auto indexes = indexNumbersForAnswer(answer_);
    if (!indexes || helpers_.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (std::size_t column = 0; column < helpers_.size(); ++column) {
        auto choice = helpers_[column]->textChoiceAtIndex((*indexes)[column]);
        std::optional<std::string> text;
        if (choice && choice->text()) {
            text = choice->text();
        } else if (choice && choice->primaryTextAttributedString()) {
            text = choice->primaryTextAttributedString()->string();
        }
        if (!text) {
            return std::nullopt;
        }
        joined += (column == 0 ? "" : separator_) + *text;
    }
    return joined;
}

ui::Font PLQMultipleValuePicker::defaultFont() {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::body).pointSize() + 2);
}

int PLQMultipleValuePicker::numberOfComponents(ui::PickerView& picker) {
    (void)picker;
    int columns = valueColumnCount();
    if (showSeparator_) {
        // Three value columns have two separators between them, giving 5 components. Without
        // columns the sum is -1, which is raised to 0.
        return std::max(2 * columns - 1, 0);
    }
    return columns;
}

int PLQMultipleValuePicker::numberOfRowsInComponent(ui::PickerView& picker, int component) {
    (void)picker;
    int column = convertFromPickerViewComponent(component);
    if (column == notFound) {
        return 1;
    }
    return column < valueColumnCount() ? static_cast<int>(helpers_[column]->choiceCount()) : 0;
}

std::optional<std::string> PLQMultipleValuePicker::titleForRow(ui::PickerView& picker, int row, int component) {
    (void)picker;
    int column = convertFromPickerViewComponent(component);
    if (column == notFound) {
        return separator_;
    }
    // The row is tested before its cast to an unsigned index, where a negative number would become
    // huge.
    if (column >= valueColumnCount() || row < 0) {
        return std::string();
    }
    auto choice = helpers_[column]->textChoiceAtIndex(static_cast<std::size_t>(row));
    return choice && choice->text() ? *choice->text() : std::string();
}

std::optional<ui::AttributedString> PLQMultipleValuePicker::attributedTitleForRow(ui::PickerView& picker, int row,
                                                                                  int component) {
    (void)picker;
    int column = convertFromPickerViewComponent(component);
    if (column == notFound || column >= valueColumnCount() || row < 0) {
        return std::nullopt;
    }
    auto choice = helpers_[column]->textChoiceAtIndex(static_cast<std::size_t>(row));
    return choice ? choice->primaryTextAttributedString() : std::nullopt;
}

std::shared_ptr<ui::View> PLQMultipleValuePicker::viewForRow(ui::PickerView& picker, int row, int component,
                                                             const std::shared_ptr<ui::View>& reusing) {
    // A recycled label may carry another row's content, so font, alignment and text are set each
    // time. Attributed text goes in last and takes the place of the plain title.
    auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
    if (!label) {
        label = ui::Label::create();
    }
    label->setFont(defaultFont());
    label->setTextAlignment(ui::TextAlignment::center);
    label->setText(titleForRow(picker, row, component));
    if (auto attributed = attributedTitleForRow(picker, row, component)) {
        label->setAttributedText(std::move(attributed));
    }
    return label;
}

std::optional<double> PLQMultipleValuePicker::rowHeightForComponent(ui::PickerView& picker, int component) {
    (void)picker;
    (void)component;
    // With a 17-point body font the label font is 19 points and the row 19 + 15 = 34, exactly the
    // minimum. Larger text sizes make the rows taller.
    return std::max(defaultFont().pointSize() + 15, minimumRowHeight);
}

void PLQMultipleValuePicker::didSelectRow(ui::PickerView& picker, int row, int component) {
    (void)picker;
    (void)row;
    (void)component;
    // The row and component are not needed, because the answer is collected from the wheel's
    // columns as a whole.
    valueDidChange();
}

} // namespace pollaris
