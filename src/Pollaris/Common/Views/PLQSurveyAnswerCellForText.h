/*
 * Declares a table cell for free text over several lines. It implements the text view delegate
 * itself, so edits reach it through textViewShouldChangeTextInRange, textViewDidChange and
 * textViewDidEndEditing. The views it holds start out as null pointers, and its accessors hand out
 * whatever the members hold at that moment. The free function at the end, which strips line
 * breaks, is also used by PLQSurveyAnswerCellForTextField, so a change to it alters how both cells
 * count.
 */
#pragma once

#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Views/PLQAnswerTextView.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQTextAnswerFormat;

// The multi-line text answer: a text view, a count of used and allowed characters, a clear button and an error
// line. The format's maximum length is enforced while typing (line breaks do not count); the default text is
// resolved through the step's session.
class PLQSurveyAnswerCellForText : public fnd::Subclass<PLQSurveyAnswerCellForText, PLQSurveyAnswerCell>,
                                   public ui::TextViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForText>& builder) {
        builder.name("PLQSurveyAnswerCellForText");
    }
    // Goes through make so that the cell is owned by a shared_ptr from the start; the arguments
    // reach the constructors inherited through Subclass.
    static std::shared_ptr<PLQSurveyAnswerCellForText>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForText>(style, std::move(reuseIdentifier), step, std::move(answer), delegate);
    }
    using Subclass::Subclass;

    static constexpr double textViewInset = 8;
    static constexpr double textViewMinimumHeight = 140;
    static constexpr double separatorTopSpacing = 8;
    static constexpr double bottomItemTopSpacing = 16;
    static constexpr double bottomItemMinimumHeight = 20;
    static constexpr double errorToClearButtonSpacing = 5;
    static constexpr double bottomSpacing = 5;
    static constexpr double bottomSpacingUnderSeparator = 41;

    // Returned by value because the conversion to the base pointer type creates a new shared_ptr,
    // which a reference could not outlive.
    std::shared_ptr<ui::TextView> textView() const override { return textView_; }
    const std::shared_ptr<PLQAnswerTextView>& answerTextView() const { return textView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::Button>& clearButton() const { return clearButton_; }
    const std::shared_ptr<ui::View>& bottomSeparator() const { return bottomSeparator_; }
    std::int64_t maximumLength() const { return maximumLength_; }
    const std::optional<std::string>& defaultText() const { return defaultText_; }

    void setStep(const std::shared_ptr<PLQQuestionStep>& step) override;
    void prepareView() override;
    void answerDidChange() override;
    bool shouldContinue() const override;
    bool becomeFirstResponder() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    double suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const override;
    bool shouldDisplayWithSeparators() const override { return false; }

    void applyAnswerFormat();
    void assignDefaultAnswer();
    void setUpConstraints();
    void textDidChange();
    void updateTextCountLabel();
    void clearTextView();
    void updateErrorLabelWithMessage(const std::optional<std::string>& message);
    void removeErrorMessage();
    bool errorLineShowsMessage() const;

    // Returning false refuses the edit before it shows, which is how a limit can be kept while
    // typing. textViewDidChange is told only about text that is already in the view.
    bool textViewShouldChangeTextInRange(ui::TextView& view, fnd::Range range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

private:
    // The result points to const, so the cell can read the format but not change it through this
    // pointer.
    std::shared_ptr<const PLQTextAnswerFormat> textFormat() const;
    void addAccessibilityElement(const std::shared_ptr<ui::View>& view);
    void removeAccessibilityElement(const std::shared_ptr<ui::View>& view);

    std::shared_ptr<PLQAnswerTextView> textView_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::Button> clearButton_;
    std::shared_ptr<ui::View> bottomSeparator_;
    std::int64_t maximumLength_ = 0;
    // An absent value means there is no default, which is different from a default that is an
    // empty string.
    std::optional<std::string> defaultText_;
    bool hideClearButton_ = false;
    bool hideCountLabel_ = false;
    // Holding the active set makes it possible to switch it off before another one replaces it.
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

// Text with every line break taken out: what counts towards a maximum length.
std::string PLQTextWithoutLineBreaks(const std::string& text);

} // namespace pollaris
