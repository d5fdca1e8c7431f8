#pragma once

#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Screens/PLQPicker.h"
#include "ui/Font.h"
#include "ui/PickerView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// Several value columns side by side, with a one-row separator column between neighbours when the format's
// separator is more than white space. The answer holds one value per column; the empty first row of any column
// makes the whole answer the null value.
class PLQMultipleValuePicker : public PLQPicker, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr int notFound = -1;
    static constexpr double minimumRowHeight = 34;

    static std::shared_ptr<PLQMultipleValuePicker>
    create(const std::shared_ptr<PLQMultipleValuePickerAnswerFormat>& answerFormat, fnd::Id answer,
           const std::shared_ptr<PLQPickerDelegate>& delegate);

    std::shared_ptr<ui::View> pickerView() override { return wheel(); }
    const std::shared_ptr<ui::PickerView>& wheel();
    const fnd::Id& answer() const override { return answer_; }
    void setAnswer(fnd::Id answer) override;
    std::optional<std::string> selectedLabelText() override;
    void pickerWillAppear() override;

    const std::vector<std::shared_ptr<PLQChoiceAnswerFormatHelper>>& helpers() const { return helpers_; }
    void setHelpers(std::vector<std::shared_ptr<PLQChoiceAnswerFormatHelper>> helpers) {
        helpers_ = std::move(helpers);
    }
    const std::string& separator() const { return separator_; }
    bool showSeparator() const { return showSeparator_; }

    int convertToPickerViewComponent(int valueColumn) const;
    // `notFound` for a separator column.
    int convertFromPickerViewComponent(int component) const;
    // One row per value column, only for an array with exactly one element per column.
    std::optional<std::vector<std::size_t>> indexNumbersForAnswer(const fnd::Id& answer) const;
    void valueDidChange();
    static ui::Font defaultFont();

    int numberOfComponents(ui::PickerView& picker) override;
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override;
    std::optional<ui::AttributedString> attributedTitleForRow(ui::PickerView& picker, int row, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& picker, int row, int component,
                                         const std::shared_ptr<ui::View>& reusing) override;
    std::optional<double> rowHeightForComponent(ui::PickerView& picker, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;

private:
    int valueColumnCount() const { return static_cast<int>(helpers_.size()); }

    std::vector<std::shared_ptr<PLQChoiceAnswerFormatHelper>> helpers_;
    fnd::Id answer_;
    std::string separator_ = " ";
    bool showSeparator_ = false;
    std::shared_ptr<ui::PickerView> wheel_;
};

} // namespace pollaris
