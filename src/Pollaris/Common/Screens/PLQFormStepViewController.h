/*
 * Makes one object the data source, the delegate and the answer store of a form's table. The
 * step's items are grouped into sections_, the table asks for rows by index path, and cells report
 * back through the formItemCell, textChoiceOtherCell and answerChangedForIndexPath callbacks. The
 * saved answers then decide the state of the buttons and fill the step result. The view pointers
 * start null, so their accessors can return null before the screen is set up. Two small types at
 * the end supply a plain section title, as a label and as a header view around it.
 */
#pragma once

#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/PLQTableSection.h"
#include "Pollaris/Common/Screens/PLQTextChoiceCellGroup.h"
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "Pollaris/Common/Views/PLQLabel.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "Pollaris/Common/Views/PLQStepContentView.h"
#include "Pollaris/Common/Views/PLQTableContainerView.h"
#include "foundation/Calendar.h"
#include "foundation/Dictionary.h"
#include "foundation/NotificationCenter.h"
#include "foundation/TimeZone.h"
#include "ui/TableView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pollaris {

// The screen of a form step: every form item on one scrolling card page, a row holding a form item cell or a run
// of choice rows, sections opened by title items and by items that need a section of their own. Answers are kept
// by item identifier in one map shared with the rows, continue is enabled once the answers are complete and valid,
// and the result holds one question result per answerable item. Return moves the focus to the next keyboard row,
// a first single choice jumps to the next section, and the table makes room for the keyboard.
class PLQFormStepViewController : public fnd::Subclass<PLQFormStepViewController, PLQStepViewController>,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public PLQFormItemCellDelegate,
                                  public PLQTableContainerViewDelegate,
                                  public PLQTextChoiceCellGroupDelegate,
                                  public PLQChoiceOtherViewCellDelegate,
                                  public PLQLearnMoreViewDelegate {
public:
    // The registered name is a string literal, so renaming the C++ class does not change it; the
    // two have to be edited together.
    static void describe(fnd::ClassBuilder<PLQFormStepViewController>& builder) {
        builder.name("PLQFormStepViewController");
    }
    PLQFormStepViewController() = default;
    ~PLQFormStepViewController() override;

    static constexpr double autoScrollDelay = 0.25;
    static constexpr double keyboardInsetAllowance = 30;
    static constexpr double sectionFooterHeight = 10;

    // Both overloads are overridden here. Declaring just one would hide the other from calls made
    // through this type.
    void initWithStep(std::shared_ptr<PLQStep> step) override;
    // Restores the answers of the result's question results.
    void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) override;

    // The accessors below return references to the members themselves, so a held reference follows
    // a later reassignment. Copy the shared_ptr to keep hold of one particular object.
    const std::shared_ptr<PLQTableContainerView>& tableContainer() const { return tableContainer_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<PLQStepContentView>& headerView() const { return headerView_; }
    // None until the first answer is stored or the first form row is made.
    const std::shared_ptr<fnd::Dictionary>& savedAnswers() const { return savedAnswers_; }
    // This map and the next two are keyed by plain strings, so an answer whose identifier is
    // absent has no key to be filed under.
    const std::map<std::string, fnd::Date>& savedAnswerDates() const { return savedAnswerDates_; }
    const std::map<std::string, fnd::Calendar>& savedSystemCalendars() const { return savedSystemCalendars_; }
    const std::map<std::string, fnd::TimeZone>& savedSystemTimeZones() const { return savedSystemTimeZones_; }
    // None without a restored result.
    const std::shared_ptr<fnd::Dictionary>& originalAnswers() const { return originalAnswers_; }
    const std::shared_ptr<fnd::Dictionary>& savedDefaults() const { return savedDefaults_; }
    // A reference to the live vector: a loop over it must not call anything that rebuilds or
    // extends the sections, since that would invalidate its iterators.
    const std::vector<std::shared_ptr<PLQTableSection>>& sections() const { return sections_; }
    const std::vector<std::shared_ptr<PLQFormItemCell>>& formItemCells() const { return formItemCells_; }
    // Holds section indexes in the same type the table methods use. An index means something only
    // for the current order of sections_, so a change of that order makes the stored ones stale.
    const std::set<long>& answeredSections() const { return answeredSections_; }
    bool skipped() const { return skipped_; }
    bool autoScrollCancelled() const { return autoScrollCancelled_; }
    const std::shared_ptr<ui::TableViewCell>& currentFirstResponderCell() const { return currentFirstResponderCell_; }

    // --- Page
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) override;
    void stepDidChange() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    // Shows nothing while skipped.
    bool showValidityAlertWithMessage(const std::optional<std::string>& message) override;
    std::shared_ptr<PLQStepResult> result() const override;
    void skipForward() override;

    // --- Answers
    void setAnswer(const fnd::Id& answer, const std::optional<std::string>& identifier);
    // The identifier is optional here and in setAnswer, so an item's identifier can be passed on
    // without first checking that it has one.
    void removeAnswerForIdentifier(const std::optional<std::string>& identifier);
    void updateDefaults(const std::shared_ptr<fnd::Dictionary>& defaults);
    // Tests that the dictionary exists, not that it holds an entry: a dictionary that is present
    // but empty still gives true.
    bool hasAnswer() const { return savedAnswers_ != nullptr; }
    // Static, so the outcome rests on the three arguments and not on the saved answers; the caller
    // has to pass the answer to compare with.
    static bool isChoiceSelected(const fnd::Id& value, std::size_t index, const fnd::Id& answer);

    // --- Queries
    std::shared_ptr<PLQFormStep> formStep() const;
    std::vector<std::shared_ptr<PLQFormItem>> allFormItems() const;
    // The items with an answer format.
    std::vector<std::shared_ptr<PLQFormItem>> formItems() const;
    std::size_t numberOfAnsweredFormItems() const;
    bool allAnsweredFormItemsAreValid() const;
    bool allNonOptionalFormItemsHaveAnswers() const;
    bool continueButtonEnabled() const;
    bool skipButtonEnabled() const;
    void updateButtonStates();
    // A constant: no step, answer or button state changes it.
    bool isStepImmediateNavigation() const { return false; }
    void updateAnsweredSections();
    // Takes the item by reference, so a caller holding a shared_ptr must rule out null before
    // dereferencing it.
    static bool doesItemRequireSingleSection(const PLQFormItem& item);
    static bool doesTableCellTypeUseKeyboard(PLQQuestionType type);

    // --- Table
    long numberOfSections(ui::TableView& tableView) override;
    long numberOfRows(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // An empty optional is a different reply from an empty string here, and from a height of 0 in
    // the height methods below. Keep the two apart when changing a return value.
    std::optional<std::string> titleForFooter(ui::TableView& tableView, long section) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, long section) override;
    std::optional<double> heightForFooter(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Rows
    void formItemCellAnswerDidChangeTo(PLQFormItemCell& cell, const fnd::Id& answer) override;
    void formItemCellDidBecomeFirstResponder(PLQFormItemCell& cell) override;
    void formItemCellDidResignFirstResponder(PLQFormItemCell& cell) override;
    void formItemCellInvalidInputAlertWithMessage(PLQFormItemCell& cell, const std::string& message) override;
    void formItemCellInvalidInputAlertWithTitle(PLQFormItemCell& cell, const std::string& title,
                                                const std::string& message) override;
    bool formItemCellShouldDismissKeyboard(PLQFormItemCell& cell) override;
    // Names the row by its index path, where the form item callbacks above hand over the cell
    // itself, so the item has to be looked up through the sections.
    void answerChangedForIndexPath(const ui::IndexPath& indexPath) override;
    void tableViewCellHeightUpdated() override;
    void textChoiceOtherCellDidBecomeFirstResponder(PLQChoiceOtherViewCell& cell) override;
    void textChoiceOtherCellDidResignFirstResponder(PLQChoiceOtherViewCell& cell) override;
    void textChoiceOtherCellTextDidChange(PLQChoiceOtherViewCell& cell) override;
    std::shared_ptr<ui::TableViewCell>
    currentFirstResponderCellForTableContainerView(PLQTableContainerView& tableContainerView) override;
    void learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;

    // --- Keyboard and scrolling
    void keyboardDidShow(const fnd::Notification& notification);
    void keyboardWillHide(const fnd::Notification& notification);
    bool didAutoScrollToNextItem(PLQFormItemCell& cell);
    // Takes the same index path as autoScrollToNextSection, which keeps the decision to scroll
    // apart from the scrolling.
    bool shouldAutoScrollToNextSection(const ui::IndexPath& indexPath);
    void autoScrollToNextSection(const ui::IndexPath& indexPath);
    void handleAutoScrollForNonKeyboardCell(const std::shared_ptr<ui::TableViewCell>& cell);

private:
    // The pointer returned owns the screen. Storing it in a member, or in a closure the screen
    // itself holds, would form a cycle that keeps the screen alive; such places need a weak_ptr.
    std::shared_ptr<PLQFormStepViewController> self();
    void restoreAnswers(const std::shared_ptr<PLQStepResult>& result);
    void buildSections();
    void buildSingleSection(const std::shared_ptr<PLQFormItem>& item);
    // Const, so it cannot append to sections_ itself: the section it returns takes effect once the
    // caller has added it.
    std::shared_ptr<PLQTableSection> createSection(const std::shared_ptr<PLQFormItem>& item,
                                                   std::optional<std::string> title) const;
    std::shared_ptr<PLQTableCellItem> rowItem(const ui::IndexPath& indexPath) const;
    std::shared_ptr<PLQFormItemCell> makeFormItemCell(const std::string& reuseIdentifier,
                                                      const std::shared_ptr<PLQTableCellItem>& item,
                                                      const fnd::Id& answer, double maxLabelWidth);
    // Const, so a lookup cannot create savedAnswers_. That pointer starts null, and a lookup can
    // come before any answer has been stored.
    fnd::Id savedAnswer(const std::optional<std::string>& identifier) const;
    void answerDidChange();
    void scrollToTopLater(const ui::IndexPath& indexPath);
    void scrollTableFooterIntoView();
    // Accepts the base cell type because rows are of several kinds, form item cells and choice
    // cells among them, and the kind has to be found out from the cell.
    static PLQQuestionType keyboardTypeOf(const std::shared_ptr<ui::TableViewCell>& cell);

    std::shared_ptr<PLQTableContainerView> tableContainer_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<PLQStepContentView> headerView_;
    // Whoever copied this pointer sees changes made inside the dictionary, but not a new
    // dictionary assigned here. Edit it in place where the rows are to stay in step with the
    // screen.
    std::shared_ptr<fnd::Dictionary> savedAnswers_;
    std::map<std::string, fnd::Date> savedAnswerDates_;
    std::map<std::string, fnd::Calendar> savedSystemCalendars_;
    std::map<std::string, fnd::TimeZone> savedSystemTimeZones_;
    // Held apart from savedAnswers_, so the answers a result brought in can still be told from the
    // present ones.
    std::shared_ptr<fnd::Dictionary> originalAnswers_;
    std::shared_ptr<fnd::Dictionary> savedDefaults_;
    std::vector<std::shared_ptr<PLQTableSection>> sections_;
    // These are owning pointers, so a cell stays alive while it is listed here, even when the
    // table has let go of it.
    std::vector<std::shared_ptr<PLQFormItemCell>> formItemCells_;
    std::set<long> answeredSections_;
    bool skipped_ = false;
    bool autoScrollCancelled_ = false;
    // Also an owning pointer: until it is reset or replaced, the cell it names cannot be
    // destroyed.
    std::shared_ptr<ui::TableViewCell> currentFirstResponderCell_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    std::vector<fnd::NotificationCenter::Token> keyboardTokens_;
    bool movingFocus_ = false;
};

// The plain title of a form section: the system font at the headline size less 3.
class PLQFormSectionTitleLabel : public fnd::Subclass<PLQFormSectionTitleLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQFormSectionTitleLabel>& builder) {
        builder.name("PLQFormSectionTitleLabel");
    }
    static std::shared_ptr<PLQFormSectionTitleLabel> create() { return make<PLQFormSectionTitleLabel>(); }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

// A plain section title for form layouts that want one, its left edge on the table's left margin.
class PLQFormSectionHeaderView : public fnd::Subclass<PLQFormSectionHeaderView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQFormSectionHeaderView>& builder) {
        builder.name("PLQFormSectionHeaderView");
    }
    // The title may be absent. The table is handed over as a shared_ptr but kept as a weak one, so
    // the caller must keep it alive.
    static std::shared_ptr<PLQFormSectionHeaderView>
    initWithTitle(std::optional<std::string> title, const std::shared_ptr<ui::TableView>& tableView, bool firstSection);
    using Subclass::Subclass;

    const std::shared_ptr<PLQFormSectionTitleLabel>& titleLabel() const { return titleLabel_; }
    void setUpConstraints();
    void updateConstraints() override;

private:
    std::shared_ptr<PLQFormSectionTitleLabel> titleLabel_;
    // Weak because a table holds its header views, and a strong pointer back would close a cycle.
    // Lock it and check for null at each use.
    std::weak_ptr<ui::TableView> tableView_;
    bool firstSection_ = false;
    // Keeping the handle lets this one constraint be adjusted later without building the others
    // again.
    ui::LayoutConstraintPtr leftMarginConstraint_;
};

} // namespace pollaris
