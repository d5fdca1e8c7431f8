#pragma once

#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Views/PLQUnitTextField.h"
#include "foundation/Number.h"
#include "foundation/NumberFormatter.h"
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The answer cell of decimal, integer (and, through a subclass, currency) questions: a unit field, an error line
// under it and, when the format asks for it, a divider and the don't-know button. Display, sanitising and reading
// all follow the current locale, so text shown in a comma-decimal locale reads back as the number it shows.
class PLQSurveyAnswerCellForNumber : public fnd::Subclass<PLQSurveyAnswerCellForNumber, PLQSurveyAnswerCell>,
                                     public ui::TextFieldDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForNumber>& builder) {
        builder.name("PLQSurveyAnswerCellForNumber");
    }
    static std::shared_ptr<PLQSurveyAnswerCellForNumber>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForNumber>(style, std::move(reuseIdentifier), step, std::move(answer), delegate);
    }
    using Subclass::Subclass;
    ~PLQSurveyAnswerCellForNumber() override;

    static constexpr double fieldTopSpacing = 8;
    static constexpr double fieldSideSpacing = 16;
    static constexpr double fieldMinimumHeight = 40;
    static constexpr double errorTopSpacing = 4;
    static constexpr double dividerTopSpacing = 10;
    static constexpr double buttonTopSpacing = 16;
    static constexpr double buttonBottomSpacing = 16;
    static constexpr double errorBottomSpacing = 10;
    static constexpr double errorSymbolPointSize = 12;

    const fnd::NumberFormatter& numberFormatter() const { return numberFormatter_; }
    const std::shared_ptr<fnd::Number>& defaultNumericAnswer() const { return defaultNumericAnswer_; }
    const std::shared_ptr<PLQDontKnowButton>& dontKnowButton() const { return dontKnowButton_; }
    const std::shared_ptr<ui::View>& dividerView() const { return dividerView_; }
    const std::shared_ptr<PLQTextFieldView>& textFieldView() const { return textFieldView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

    // Builds the views once, then shows the answer.
    void prepareView() override;
    virtual void numberCell_initialize();
    std::shared_ptr<ui::TextField> textField() const override;
    virtual std::string stringFromNumber(const fnd::Number& number) const;
    virtual std::shared_ptr<fnd::Number> numberFromString(const std::string& text) const;
    // What the format keeps of typed text, with the formatter's decimal separator.
    virtual std::string sanitizedText(const std::string& text) const;
    // Empty text is the null answer value; unreadable text becomes NaN, which is never valid.
    virtual void setAnswerWithText(const std::string& text);
    virtual void assignDefaultAnswer();

    void answerDidChange() override;
    bool isAnswerValid() const;
    bool shouldContinue() const override;
    // None shows the "RANGE_ALERT_TITLE" text; only the part before the first ":" is shown, after a warning symbol.
    void updateErrorLabelWithMessage(const std::optional<std::string>& message);
    void dontKnowButtonWasPressed();
    bool becomeFirstResponder() override;
    void localeDidChange(const fnd::Notification& notification);
    void valueFieldDidChange();
    void setUpConstraints();
    std::vector<ui::LayoutConstraintPtr>
    suggestedCellHeightConstraintsForView(const std::shared_ptr<ui::View>& view) override;
    bool shouldDisplayWithSeparators() const override { return false; }
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    bool textFieldShouldReturn(ui::TextField& field) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldClear(ui::TextField& field) override;

protected:
    fnd::NumberFormatter& mutableNumberFormatter() { return numberFormatter_; }

private:
    std::shared_ptr<const class PLQNumericAnswerFormat> impliedNumericFormat() const;
    void setUpDontKnowButton();
    bool errorLabelShowsSomething() const;
    void clearErrorLabel();

    fnd::NumberFormatter numberFormatter_;
    std::shared_ptr<fnd::Number> defaultNumericAnswer_;
    std::shared_ptr<PLQDontKnowButton> dontKnowButton_;
    std::shared_ptr<ui::View> dividerView_;
    std::shared_ptr<PLQTextFieldView> textFieldView_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    std::optional<fnd::NotificationCenter::Token> localeToken_;
};

} // namespace pollaris
