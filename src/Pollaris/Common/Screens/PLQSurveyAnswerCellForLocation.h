#pragma once

#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Views/PLQLocationSelectionView.h"

#include <memory>

namespace pollaris {

// The answer cell of location questions: a location selection view in its question layout filling the cell. Every
// answer the view stores is reported as the user's; failed lookups become validity alerts.
class PLQSurveyAnswerCellForLocation : public fnd::Subclass<PLQSurveyAnswerCellForLocation, PLQSurveyAnswerCell>,
                                       public PLQLocationSelectionViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForLocation>& builder) {
        builder.name("PLQSurveyAnswerCellForLocation");
    }
    static std::shared_ptr<PLQSurveyAnswerCellForLocation>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForLocation>(style, std::move(reuseIdentifier), step, std::move(answer),
                                                    delegate);
    }
    using Subclass::Subclass;

    const std::shared_ptr<PLQLocationSelectionView>& selectionView() const { return selectionView_; }

    // Builds the selection view; the cell has no text input of its own, so it does not listen to the keyboard.
    void prepareView() override;
    void answerDidChange() override;
    // Window metric 35 of the application's first window plus the selection view's field and hairlines.
    double suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const override;
    bool becomeFirstResponder() override;
    void setUpConstraints();

    void locationSelectionViewDidChange(PLQLocationSelectionView& view) override;
    void locationSelectionViewDidFailWithErrorTitle(PLQLocationSelectionView& view, const std::string& title,
                                                    const std::string& message) override;

private:
    std::shared_ptr<PLQLocationSelectionView> selectionView_;
};

} // namespace pollaris
