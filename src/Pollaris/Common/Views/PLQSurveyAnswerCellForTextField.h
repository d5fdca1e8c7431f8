/*
 * Declares a single-line text cell that is the delegate of its own field and keeps the stored
 * answer in step with what the field holds. Input arrives through the delegate methods and
 * textFieldDidChange, which meet in checkTextAndSetAnswer. The views do not exist until
 * prepareView has run, so before that the accessors return null and becomeFirstResponder returns
 * false.
 */
#pragma once

#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Views/PLQAnswerTextField.h"
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQTextAnswerFormat;

// The one-line text answer: a text field and an error line. While the text is invalid the answer is empty; the
// error shows when editing ends or when the screen asks to go on.
class PLQSurveyAnswerCellForTextField : public fnd::Subclass<PLQSurveyAnswerCellForTextField, PLQSurveyAnswerCell>,
                                        public ui::TextFieldDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForTextField>& builder) {
        builder.name("PLQSurveyAnswerCellForTextField");
    }
    static std::shared_ptr<PLQSurveyAnswerCellForTextField>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForTextField>(style, std::move(reuseIdentifier), step, std::move(answer),
                                                     delegate);
    }
    using Subclass::Subclass;

    static constexpr double fieldSideSpacing = 8;
    // The field's bottom edge lies this far below the top of the error label, so the two boxes
    // overlap: a field ending at y = 50 puts the label's top at 46.
    static constexpr double errorOverlap = 4;
    static constexpr double errorBottomSpacing = 10;
    static constexpr double errorSymbolPointSize = 12;

    std::shared_ptr<ui::TextField> textField() const override { return textField_; }
    const std::shared_ptr<PLQAnswerTextField>& answerTextField() const { return textField_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::optional<std::string>& defaultText() const { return defaultText_; }

    void prepareView() override;
    void answerDidChange() override;
    bool shouldContinue() const override;
    bool becomeFirstResponder() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    bool shouldDisplayWithSeparators() const override { return false; }

    // Called by prepareView while textField_ is null. It uses shared_from_this, which needs a
    // shared_ptr that already owns the cell, so this work cannot move into a constructor.
    void textFieldCell_initialize();
    void assignDefaultAnswer();
    void setUpConstraints();
    void checkTextAndSetAnswer();
    void textFieldDidChange(ui::TextField& field);
    void updateErrorLabelWithMessage(const std::optional<std::string>& message);
    void removeErrorMessage();

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

private:
    std::shared_ptr<const PLQTextAnswerFormat> textFormat() const;
    // Gives an empty string when there is no step, no format or no message from the format.
    std::string invalidMessageFor(const std::string& text) const;

    std::shared_ptr<PLQAnswerTextField> textField_;
    std::shared_ptr<ui::Label> errorLabel_;
    // Copied from the format when the field is built; a later change of format does not refresh
    // it.
    std::optional<std::string> defaultText_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

} // namespace pollaris
