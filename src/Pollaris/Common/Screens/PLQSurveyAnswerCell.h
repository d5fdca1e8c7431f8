#pragma once

#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Views/PLQTableViewCell.h"
#include "foundation/NotificationCenter.h"
#include "ui/Geometry.h"
#include "ui/LayoutConstraint.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace pollaris {

class PLQSurveyAnswerCell;

// The question screen's side of an answer cell.
class PLQSurveyAnswerCellDelegate {
public:
    virtual ~PLQSurveyAnswerCellDelegate() = default;
    virtual void answerCellAnswerDidChangeTo(PLQSurveyAnswerCell& cell, const fnd::Id& answer, bool dueUserAction) = 0;
    virtual void answerCellInvalidInputAlertWithMessage(PLQSurveyAnswerCell& cell, const std::string& message) = 0;
    virtual void answerCellInvalidInputAlertWithTitle(PLQSurveyAnswerCell& cell, const std::string& title,
                                                      const std::string& message) = 0;
};

// The input of one question that is not answered with choice rows. `setAnswer` shows an answer and tells nobody;
// `plq_setAnswer` stores what the user entered and tells the delegate. Made through `make<T>` (or `create`), which
// stores the delegate and the answer before `setStep` builds the views, so that a default answer reported while
// building reaches the delegate, and then shows a copy of the answer.
class PLQSurveyAnswerCell : public fnd::Subclass<PLQSurveyAnswerCell, PLQTableViewCell> {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCell>& builder) { builder.name("PLQSurveyAnswerCell"); }

    template <class T = PLQSurveyAnswerCell>
    static std::shared_ptr<T> make(ui::TableViewCellStyle style, std::string reuseIdentifier,
                                   const std::shared_ptr<PLQQuestionStep>& step, fnd::Id answer,
                                   const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        auto cell = PLQTableViewCell::make<T>(style, std::move(reuseIdentifier));
        cell->initWithStep(step, std::move(answer), delegate);
        return cell;
    }
    static std::shared_ptr<PLQSurveyAnswerCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier,
                                                       const std::shared_ptr<PLQQuestionStep>& step, fnd::Id answer,
                                                       const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCell>(style, std::move(reuseIdentifier), step, std::move(answer), delegate);
    }

    using Subclass::Subclass;
    ~PLQSurveyAnswerCell() override;

    std::shared_ptr<PLQQuestionStep> step() const { return step_.lock(); }
    // Stores the step (weakly) and builds the views.
    virtual void setStep(const std::shared_ptr<PLQQuestionStep>& step);
    std::shared_ptr<PLQSurveyAnswerCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) { delegate_ = delegate; }

    const fnd::Id& answer() const { return answer_; }
    // Stores a copy and shows it; never tells the delegate.
    void setAnswer(const fnd::Id& answer);
    // Stores a copy of the user's answer and tells the delegate, as a user action.
    virtual void plq_setAnswer(const fnd::Id& answer);

    const ui::EdgeInsets& cachedContentInsets() const { return cachedContentInsets_; }
    void setCachedContentInsets(const ui::EdgeInsets& insets) { cachedContentInsets_ = insets; }
    const ui::EdgeInsets& cachedScrollIndicatorInsets() const { return cachedScrollIndicatorInsets_; }
    void setCachedScrollIndicatorInsets(const ui::EdgeInsets& insets) { cachedScrollIndicatorInsets_ = insets; }

    // Builds the views; the base only listens to the keyboard when the cell has a text input.
    virtual void prepareView();
    virtual std::shared_ptr<ui::TextField> textField() const { return nullptr; }
    virtual bool shouldContinue() const { return true; }
    virtual std::shared_ptr<ui::TextView> textView() const { return nullptr; }
    // Shows `answer` in the cell's views.
    virtual void answerDidChange() {}
    // The cell's height equal to `suggestedCellHeightForView` at priority 750; not activated.
    virtual std::vector<ui::LayoutConstraintPtr>
    suggestedCellHeightConstraintsForView(const std::shared_ptr<ui::View>& view);

    // What the class says of its cells (an answer cell never shows separators).
    virtual bool shouldDisplayWithSeparators() const { return false; }
    // Window metric 23 for the view's window.
    virtual double suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const;
    // The view as wide as the required constraints allow: 10000 points at priority 251; not activated.
    static ui::LayoutConstraintPtr fullWidthLayoutConstraint(const std::shared_ptr<ui::View>& view);

    void showValidityAlertWithMessage(const std::string& message);
    void showValidityAlertWithTitle(const std::string& title, const std::string& message);

    void registerForKeyboardNotifications();
    // Only inside a table: the table makes room for the keyboard and scrolls the row into what stays visible.
    void keyboardWillAppear(const fnd::Notification& notification);
    void keyboardWillHide(const fnd::Notification& notification);

    static constexpr double keyboardAccessoryAllowance = 44;
    static constexpr double rowVisibleMargin = 55;
    static constexpr double insetRestoreDuration = 2.0;

protected:
    void initWithStep(const std::shared_ptr<PLQQuestionStep>& step, fnd::Id answer,
                      const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate);
    void storeAnswerCopy(const fnd::Id& answer);
    void reportAnswer(const fnd::Id& answer, bool dueUserAction);
    // The text view, else the text field.
    std::shared_ptr<ui::View> keyboardInput() const;

private:
    std::weak_ptr<PLQQuestionStep> step_;
    std::weak_ptr<PLQSurveyAnswerCellDelegate> delegate_;
    fnd::Id answer_;
    ui::EdgeInsets cachedContentInsets_;
    ui::EdgeInsets cachedScrollIndicatorInsets_;
};

} // namespace pollaris
