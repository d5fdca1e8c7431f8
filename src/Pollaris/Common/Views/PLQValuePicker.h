/*
 * Declares a picker that is at once the data source and the delegate of its own wheel, so the
 * wheel's questions about rows and its selection events come back to the same object. Callers go
 * through the picker interface, where asking for the view or announcing its appearance builds the
 * wheel if needed.
 */
#pragma once

#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Screens/PLQPicker.h"
#include "ui/Font.h"
#include "ui/PickerView.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// One wheel over a value-picker format's choices. Row 0 is the format's null choice (no answer); the answer is
// what the helper gives for the selected row.
class PLQValuePicker : public PLQPicker, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    // The picker must be held by a shared pointer before its wheel is built, so it is made here
    // rather than on the stack.
    static std::shared_ptr<PLQValuePicker> create(const std::shared_ptr<PLQValuePickerAnswerFormat>& answerFormat,
                                                  fnd::Id answer, const std::shared_ptr<PLQPickerDelegate>& delegate);

    std::shared_ptr<ui::View> pickerView() override { return wheel(); }
    // Builds the wheel on the first call and returns the same one afterwards.
    const std::shared_ptr<ui::PickerView>& wheel();
    const fnd::Id& answer() const override { return answer_; }
    // Selects the answer's row, or row 0 when no row matches; tells nobody.
    void setAnswer(fnd::Id answer) override;
    std::optional<std::string> selectedLabelText() override;
    void pickerWillAppear() override;
    const std::shared_ptr<PLQChoiceAnswerFormatHelper>& helper() const { return helper_; }

    int numberOfComponents(ui::PickerView& picker) override;
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override;
    std::optional<ui::AttributedString> attributedTitleForRow(ui::PickerView& picker, int row, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& picker, int row, int component,
                                         const std::shared_ptr<ui::View>& reusing) override;
    std::optional<double> rowHeightForComponent(ui::PickerView& picker, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;

private:
    void valueDidChange();
    std::shared_ptr<PLQTextChoice> choiceAtRow(int row) const;

    // Null when the picker was created without an answer format; the methods that use it check for
    // that.
    std::shared_ptr<PLQChoiceAnswerFormatHelper> helper_;
    fnd::Id answer_;
    // Null until first asked for.
    std::shared_ptr<ui::PickerView> wheel_;
};

} // namespace pollaris
