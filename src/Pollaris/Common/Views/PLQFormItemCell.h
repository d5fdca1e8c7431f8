#pragma once

#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "Pollaris/Common/Views/PLQUnitTextField.h"
#include "foundation/Dictionary.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQFormItemCell;

// The form screen's side of a form row.
class PLQFormItemCellDelegate {
public:
    virtual ~PLQFormItemCellDelegate() = default;
    // The answer given to plq_setAnswer (also the null answer value and the don't-know answer).
    virtual void formItemCellAnswerDidChangeTo(PLQFormItemCell& cell, const fnd::Id& answer) = 0;
    virtual void formItemCellDidBecomeFirstResponder(PLQFormItemCell& cell) = 0;
    virtual void formItemCellDidResignFirstResponder(PLQFormItemCell& cell) = 0;
    virtual void formItemCellInvalidInputAlertWithMessage(PLQFormItemCell& cell, const std::string& message) = 0;
    virtual void formItemCellInvalidInputAlertWithTitle(PLQFormItemCell& cell, const std::string& title,
                                                        const std::string& message) = 0;
    // Asked when a field is about to end editing with a valid (or empty) text; no keeps the keyboard up.
    virtual bool formItemCellShouldDismissKeyboard(PLQFormItemCell& cell) = 0;
};

// What the don't-know button of a row calls on its owner.
class PLQDontKnowButtonResponder {
public:
    virtual ~PLQDontKnowButtonResponder() = default;
    virtual void dontKnowButtonWasPressed() = 0;
};

// One row of a form that answers one form item with something other than choice rows: the item's label in a
// container drawn as part of a card, the answer with its default and the screen's shared saved answers, and the
// delegate that hears of every change. `setAnswer` shows an answer and tells nobody; `plq_setAnswer` stores the
// user's input and tells the delegate. Made through `make<T>`, which runs `cellInit` once the cell exists and
// before the first answer is shown.
class PLQFormItemCell : public fnd::Subclass<PLQFormItemCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemCell>& builder) { builder.name("PLQFormItemCell"); }

    template <class T = PLQFormItemCell>
    static std::shared_ptr<T> make(std::string reuseIdentifier, const std::shared_ptr<PLQFormStep>& formStep,
                                   const std::shared_ptr<PLQFormItem>& formItem, fnd::Id answer, double maxLabelWidth,
                                   const std::shared_ptr<PLQFormItemCellDelegate>& delegate) {
        auto cell = std::make_shared<T>(ui::TableViewCellStyle::defaultStyle, std::move(reuseIdentifier));
        cell->initWithFormItem(formStep, formItem, std::move(answer), maxLabelWidth, delegate);
        return cell;
    }
    using Subclass::Subclass;

    static constexpr double labelTopSpacing = 12;
    static constexpr double labelMinimumScaleFactor = 0.8;
    static constexpr double errorSymbolPointSize = 12;

    std::shared_ptr<PLQFormStep> step() const { return step_.lock(); }
    void setStep(const std::shared_ptr<PLQFormStep>& step) { step_ = step; }
    std::shared_ptr<PLQFormItemCellDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<PLQFormItemCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<PLQFormItem>& formItem() const { return formItem_; }
    virtual void setFormItem(const std::shared_ptr<PLQFormItem>& formItem) { formItem_ = formItem; }

    const fnd::Id& answer() const { return answer_; }
    // Stores a copy and shows it; tells nobody.
    virtual void setAnswer(const fnd::Id& answer);
    // Stores a copy and tells the delegate the answer given; shows nothing.
    virtual void plq_setAnswer(const fnd::Id& answer);
    const fnd::Id& defaultAnswer() const { return defaultAnswer_; }
    // Applied only while the user has neither answered nor cleared.
    virtual void setDefaultAnswer(const fnd::Id& answer);
    const std::shared_ptr<fnd::Dictionary>& savedAnswers() const { return savedAnswers_; }
    // Raises NSGenericException "Saved answers cannot be nil." for none.
    virtual void setSavedAnswers(const std::shared_ptr<fnd::Dictionary>& savedAnswers);

    double maxLabelWidth() const { return maxLabelWidth_; }
    void setMaxLabelWidth(double width) { maxLabelWidth_ = width; }
    double expectedLayoutWidth() const { return expectedLayoutWidth_; }
    // Asks for a constraint update only when the width changes.
    virtual void setExpectedLayoutWidth(double width);
    bool useCardView() const { return useCardView_; }
    virtual void setUseCardView(bool useCardView);
    std::int64_t cardViewStyle() const { return cardViewStyle_; }
    void setCardViewStyle(std::int64_t style) { cardViewStyle_ = style; }
    bool isLastItem() const { return isLastItem_; }
    void setIsLastItem(bool last) { isLastItem_ = last; }
    bool isFirstItemInSectionWithoutTitle() const { return isFirstItemInSectionWithoutTitle_; }
    void setIsFirstItemInSectionWithoutTitle(bool first) { isFirstItemInSectionWithoutTitle_ = first; }
    bool hasChangedAnswer() const { return hasChangedAnswer_; }
    // Whether the editing that is ending was ended by the return key (the form moves the focus on only then).
    bool editingEndsWithReturn() const { return editingEndsWithReturn_; }
    double leftRightMargin() const { return leftRightMargin_; }

    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<PLQCaption1Label>& labelLabel() const { return labelLabel_; }
    // None in rows without a text field.
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    // The card layers drawn last; none before the first draw in card view.
    const std::shared_ptr<ui::ShapeLayer>& maskLayer() const { return maskLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& foregroundLayer() const { return foregroundLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return lineLayer_; }

    virtual void setupConstraints();
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void layoutSubviews() override;
    // Redraws the card for the row's place in its section; nothing outside card view.
    virtual void setMaskLayers();
    // The nearest table up the tree, kept weakly once found.
    std::shared_ptr<ui::TableView> parentTableView();
    // Runs once, inside creation, after the label, container and base constraints exist.
    virtual void cellInit() {}
    // The user changed or cleared the input (subclasses store it first).
    virtual void inputValueDidChange();
    virtual void inputValueDidClear();
    // Shows `answer` in the control.
    virtual void answerDidChange() {}
    virtual bool isAnswerValid() const { return true; }
    virtual void defaultAnswerDidChange();
    bool becomeFirstResponder() override { return true; }
    bool resignFirstResponder() override;
    void prepareForReuse() override;
    // The table measures the row from its constraints, which a constraint pass must have built first.
    double fittingHeight(double width) override;

    void showValidityAlertWithMessage(const std::string& message);
    void showErrorAlertWithTitle(const std::string& title, const std::string& message);
    // Lets the table measure the row again.
    void cellNeedsToResize();
    // None shows the "RANGE_ALERT_TITLE" text; only the part before the first ":" is shown, after a warning symbol.
    virtual void updateErrorLabelWithMessage(const std::optional<std::string>& message);
    // Empties the error line, then (unless asked not to) re-lays the row out and resizes it.
    void clearErrorLabel(bool resize = true);
    bool errorLabelShowsMessage() const;

protected:
    void initWithFormItem(const std::shared_ptr<PLQFormStep>& formStep, const std::shared_ptr<PLQFormItem>& formItem,
                          fnd::Id answer, double maxLabelWidth,
                          const std::shared_ptr<PLQFormItemCellDelegate>& delegate);
    void setErrorLabel(std::shared_ptr<ui::Label> label) { errorLabel_ = std::move(label); }
    void setHasChangedAnswer(bool changed) { hasChangedAnswer_ = changed; }
    void setEditingEndsWithReturn(bool ending) { editingEndsWithReturn_ = ending; }
    // Only the stored copy, without showing it.
    void storeAnswer(const fnd::Id& answer);

private:
    std::weak_ptr<PLQFormStep> step_;
    std::weak_ptr<PLQFormItemCellDelegate> delegate_;
    std::shared_ptr<PLQFormItem> formItem_;
    fnd::Id answer_;
    fnd::Id defaultAnswer_;
    std::shared_ptr<fnd::Dictionary> savedAnswers_;
    double maxLabelWidth_ = 0;
    double expectedLayoutWidth_ = 0;
    bool useCardView_ = false;
    std::int64_t cardViewStyle_ = 0;
    bool isLastItem_ = false;
    bool isFirstItemInSectionWithoutTitle_ = false;
    bool hasChangedAnswer_ = false;
    bool editingEndsWithReturn_ = false;
    double leftRightMargin_ = 0;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<PLQCaption1Label> labelLabel_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::shared_ptr<ui::ShapeLayer> maskLayer_;
    std::shared_ptr<ui::ShapeLayer> foregroundLayer_;
    std::shared_ptr<ui::ShapeLayer> lineLayer_;
    std::vector<ui::LayoutConstraintPtr> containerConstraints_;
    ui::LayoutConstraintPtr bottomConstraint_;
    std::weak_ptr<ui::TableView> parentTableView_;
};

// A form row whose control is a one-line text field, beside the label or (at the largest text sizes) under it,
// with a red error line under it and, when the format asks for it, a divider and the don't-know button. Invalid
// text never blocks the end of editing; only the delegate can keep the keyboard up.
class PLQFormItemTextFieldBasedCell : public fnd::Subclass<PLQFormItemTextFieldBasedCell, PLQFormItemCell>,
                                      public ui::TextFieldDelegate,
                                      public PLQDontKnowButtonResponder {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemTextFieldBasedCell>& builder) {
        builder.name("PLQFormItemTextFieldBasedCell");
    }
    using Subclass::Subclass;
    ~PLQFormItemTextFieldBasedCell() override;

    static constexpr double fieldSpacing = 10;
    static constexpr double errorTopSpacing = 4;
    static constexpr double errorBottomSpacing = 10;
    static constexpr double dividerTopSpacing = 10;
    static constexpr double buttonSpacing = 16;
    static constexpr double valueWidthAllowance = 6;

    // Whether the field sits under the label: at the text sizes from extra-extra-large up.
    static bool usesStackedLayout();

    const std::shared_ptr<PLQTextFieldView>& textFieldView() const { return textFieldView_; }
    std::shared_ptr<PLQUnitTextField> textField() const;
    const std::shared_ptr<PLQDontKnowButton>& dontKnowButton() const { return dontKnowButton_; }
    const std::shared_ptr<ui::View>& dontKnowDividerView() const { return dividerView_; }
    const std::shared_ptr<ui::View>& dontKnowBackgroundView() const { return dontKnowBackgroundView_; }
    bool isDontKnowButtonActive() const { return dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive(); }
    bool editingHighlight() const { return editingHighlight_; }
    virtual void setEditingHighlight(bool highlight);
    void removeEditingHighlight() { setEditingHighlight(false); }
    std::optional<std::string> label() const;
    void setLabel(const std::optional<std::string>& label);

    void cellInit() override;
    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;
    void setupDontKnowButton();
    void dontKnowButtonWasPressed() override;
    // Swallows taps between the controls of the don't-know area.
    void tapGesture() {}
    void setUpContentConstraint();
    void updateConstraints() override;
    // The value a subclass shows formatted; none in the base.
    virtual std::optional<std::string> formattedValue() const { return std::nullopt; }
    virtual std::optional<std::string> shortenedFormattedValue() const { return formattedValue(); }
    void updateValueLabel();
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inputValueDidClear() override;
    void inputValueDidChange() override;

    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldClear(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

protected:
    // The item's implied format.
    std::shared_ptr<const PLQAnswerFormat> impliedFormat() const;
    // The format's invalid-value text for the text it refuses (an empty text would give an empty message).
    std::optional<std::string> invalidValueMessage(const std::string& text) const;
    std::shared_ptr<ui::TextFieldDelegate> selfAsTextFieldDelegate();
    // Shows the don't-know answer (the button on) or the null answer value as an empty field; answers whether the
    // answer was one of them.
    bool showsEmptyAnswer();

private:
    std::shared_ptr<PLQTextFieldView> textFieldView_;
    std::shared_ptr<PLQDontKnowButton> dontKnowButton_;
    std::shared_ptr<ui::View> dividerView_;
    std::shared_ptr<ui::View> dontKnowBackgroundView_;
    bool editingHighlight_ = false;
    bool showDontKnowButton_ = false;
    std::optional<std::string> customDontKnowButtonText_;
    std::vector<ui::LayoutConstraintPtr> rowConstraints_;
};

} // namespace pollaris
