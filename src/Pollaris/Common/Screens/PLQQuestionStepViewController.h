#pragma once

#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Screens/PLQTextChoiceCellGroup.h"
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "Pollaris/Common/Views/PLQQuestionStepCellHolderView.h"
#include "Pollaris/Common/Views/PLQQuestionStepView.h"
#include "Pollaris/Common/Views/PLQTableContainerView.h"
#include "foundation/Calendar.h"
#include "foundation/NotificationCenter.h"
#include "foundation/TimeZone.h"
#include "ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// The answer cell class of each question type that has one, as the make function of the class and its name (the
// reuse identifier).
struct PLQAnswerCellClass {
    using Make = std::shared_ptr<PLQSurveyAnswerCell> (*)(ui::TableViewCellStyle, std::string,
                                                          const std::shared_ptr<PLQQuestionStep>&, fnd::Id,
                                                          const std::shared_ptr<PLQSurveyAnswerCellDelegate>&);
    Make make = nullptr;
    std::string name;
};
const std::map<PLQQuestionType, PLQAnswerCellClass>& typeAndCellMapping();

// The screen of one question: choice rows in a table for single and multiple choice, else one answer cell (or a
// host's custom view) under the question's header. It keeps the current answer, turns it into the one question
// result of the step result, enables continue and skip by the answer and the step's optional flag, and saves and
// restores its answer with state restoration.
class PLQQuestionStepViewController : public fnd::Subclass<PLQQuestionStepViewController, PLQStepViewController>,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public PLQSurveyAnswerCellDelegate,
                                      public PLQTextChoiceCellGroupDelegate,
                                      public PLQChoiceOtherViewCellDelegate,
                                      public PLQTableContainerViewDelegate,
                                      public PLQLearnMoreViewDelegate,
                                      public PLQQuestionStepCustomViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQQuestionStepViewController>& builder) {
        builder.name("PLQQuestionStepViewController");
    }
    ~PLQQuestionStepViewController() override;

    // --- Creation
    void initializeInternalButtonItems() override;
    void initWithStep(std::shared_ptr<PLQStep> step) override;
    // The first child's answer (the null answer value for a question result without one) becomes the answer and
    // the original answer.
    void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) override;

    // --- The answer
    std::shared_ptr<PLQQuestionStep> questionStep() const;
    // A multiple-choice question never answers nothing or the null value: an empty array takes their place.
    const fnd::Id& answer();
    // Only stores.
    void setAnswer(fnd::Id answer) { answer_ = std::move(answer); }
    bool hasAnswer();
    const std::shared_ptr<const PLQAnswerFormat>& answerFormat() const { return answerFormat_; }
    void setAnswerFormat(std::shared_ptr<const PLQAnswerFormat> format) { answerFormat_ = std::move(format); }
    bool hasChangedAnswer() const { return hasChangedAnswer_; }
    void setHasChangedAnswer(bool changed) { hasChangedAnswer_ = changed; }
    const fnd::Id& originalAnswer() const { return originalAnswer_; }
    void setOriginalAnswer(const fnd::Id& answer) { originalAnswer_ = answer ? answer->copy() : nullptr; }
    // Stores the answer with the current calendar and system time zone, and re-chooses the footer items.
    void saveAnswer(const fnd::Id& answer);
    // Shows the stored answer on the page after it was set from outside.
    void answerDidChange();

    // --- The page
    const std::shared_ptr<PLQQuestionStepCustomView>& customQuestionView() const { return customQuestionView_; }
    void setCustomQuestionView(const std::shared_ptr<PLQQuestionStepCustomView>& view);
    const std::shared_ptr<PLQSurveyAnswerCell>& answerCell() const { return answerCell_; }
    void setAnswerCell(std::shared_ptr<PLQSurveyAnswerCell> cell) { answerCell_ = std::move(cell); }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<PLQQuestionStepView>& questionView() const { return questionView_; }
    const std::shared_ptr<PLQTableContainerView>& tableContainer() const { return tableContainer_; }
    const std::shared_ptr<PLQQuestionStepCellHolderView>& cellHolder() const { return cellHolder_; }
    const std::shared_ptr<PLQTextChoiceCellGroup>& choiceCellGroup() const { return choiceCellGroup_; }
    void setupConstraints(const std::shared_ptr<ui::View>& view);
    // The cell for the question's type, dequeued from the table when it has one; none for a question without one.
    std::shared_ptr<PLQSurveyAnswerCell> answerCellForTableView(const std::shared_ptr<ui::TableView>& tableView);

    // --- Footer
    bool continueButtonEnabled();
    bool skipButtonEnabled() const;
    bool allowContinue();
    void updateButtonStates();
    void setNavigationFooterButtonItems();
    virtual bool isStepImmediateNavigation() const { return false; }
    bool shouldContinue() const;

    // --- Overrides of the base
    void stepDidChange() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    std::shared_ptr<PLQStepResult> result() const override;
    void skipForward() override;
    void notifyDelegateOnResultChange() override;
    void goForward() override;
    void goBackward() override;
    bool showValidityAlertWithMessage(const std::optional<std::string>& message) override;
    void encodeRestorableState(ui::StateRestorationCoder& coder) override;
    void decodeRestorableState(const ui::StateRestorationCoder& coder) override;

    void keyboardWillShow(const fnd::Notification& notification);
    void keyboardWillHide(const fnd::Notification& notification);

    // --- Choice table
    long numberOfSections(ui::TableView& tableView) override;
    long numberOfRows(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> willSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool shouldHighlightRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Delegates
    void answerCellAnswerDidChangeTo(PLQSurveyAnswerCell& cell, const fnd::Id& answer, bool dueUserAction) override;
    void answerCellInvalidInputAlertWithMessage(PLQSurveyAnswerCell& cell, const std::string& message) override;
    void answerCellInvalidInputAlertWithTitle(PLQSurveyAnswerCell& cell, const std::string& title,
                                              const std::string& message) override;
    void customQuestionStepViewDidChangeAnswer(PLQQuestionStepCustomView& view, const fnd::Id& answer) override;
    void answerChangedForIndexPath(const ui::IndexPath& indexPath) override;
    void tableViewCellHeightUpdated() override;
    void textChoiceOtherCellDidBecomeFirstResponder(PLQChoiceOtherViewCell& cell) override;
    void textChoiceOtherCellDidResignFirstResponder(PLQChoiceOtherViewCell& cell) override;
    void textChoiceOtherCellTextDidChange(PLQChoiceOtherViewCell& cell) override;
    std::shared_ptr<ui::TableViewCell>
    currentFirstResponderCellForTableContainerView(PLQTableContainerView& tableContainerView) override;
    void learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;

private:
    std::shared_ptr<PLQQuestionStepViewController> me();
    void tearDownPage();
    void buildChoiceTable(bool wideScreen);
    void buildQuestionPage(bool wideScreen);
    void useGroupedBackground(const ui::Color& color);
    bool isMultipleChoice() const;

    fnd::Id answer_;
    std::shared_ptr<const PLQAnswerFormat> answerFormat_;
    bool hasChangedAnswer_ = false;
    fnd::Id originalAnswer_;
    std::shared_ptr<PLQQuestionStepCustomView> customQuestionView_;
    std::shared_ptr<PLQSurveyAnswerCell> answerCell_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<PLQQuestionStepView> questionView_;
    std::shared_ptr<PLQTableContainerView> tableContainer_;
    std::shared_ptr<PLQStepContentView> headerView_;
    std::optional<fnd::Calendar> savedCalendar_;
    std::optional<fnd::TimeZone> savedTimeZone_;
    std::shared_ptr<PLQTextChoiceCellGroup> choiceCellGroup_;
    std::shared_ptr<PLQQuestionStepCellHolderView> cellHolder_;
    bool visible_ = false;
    std::weak_ptr<ui::TableViewCell> currentFirstResponderCell_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    std::vector<fnd::NotificationCenter::Token> keyboardTokens_;
};

} // namespace pollaris
