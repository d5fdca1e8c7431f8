#pragma once

#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Common/Screens/PLQPicker.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"

#include <memory>

namespace pollaris {

// The answer cell of date, time, date-and-time and wheel answers: the picker's wheel at the top and, when the
// format asks for it, a divider and the don't-know button under it. Reports count as user actions once the wheel
// has reported anything, and not before.
class PLQSurveyAnswerCellForPicker : public fnd::Subclass<PLQSurveyAnswerCellForPicker, PLQSurveyAnswerCell>,
                                     public PLQPickerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForPicker>& builder) {
        builder.name("PLQSurveyAnswerCellForPicker");
    }
    static std::shared_ptr<PLQSurveyAnswerCellForPicker>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForPicker>(style, std::move(reuseIdentifier), step, std::move(answer), delegate);
    }
    using Subclass::Subclass;

    static constexpr double cellHeight = 192;
    static constexpr double dividerTopSpacing = 10;
    static constexpr double buttonTopSpacing = 16;
    static constexpr double buttonBottomSpacing = 6;

    const std::shared_ptr<PLQPicker>& picker() const { return picker_; }
    void setPicker(std::shared_ptr<PLQPicker> picker) { picker_ = std::move(picker); }
    const std::shared_ptr<PLQDontKnowButton>& dontKnowButton() const { return dontKnowButton_; }
    const std::shared_ptr<ui::View>& dividerView() const { return dividerView_; }
    bool valueChangedByUser() const { return valueChangedByUser_; }

    void prepareView() override;
    void answerDidChange() override;
    // Reports the user-action flag instead of always yes.
    void plq_setAnswer(const fnd::Id& answer) override;
    double suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const override;

    void loadPicker();
    void setupDontKnowButton();
    void dontKnowButtonWasPressed();
    void setupConstraintsForView(const std::shared_ptr<ui::View>& view);
    void valueChangedDueUserAction(bool dueUserAction);

    void pickerAnswerDidChangeTo(PLQPicker& picker, const fnd::Id& answer) override;

private:
    std::shared_ptr<PLQPicker> picker_;
    std::shared_ptr<PLQDontKnowButton> dontKnowButton_;
    std::shared_ptr<ui::View> dividerView_;
    bool valueChangedByUser_ = false;
    bool loadedWithDontKnow_ = false;
};

} // namespace pollaris
