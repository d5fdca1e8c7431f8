/*
 * Runs a question screen: builds the page for its step, holds the current answer and turns it into
 * a step result. Each step change tears the page down and builds either a table of choice rows or
 * a question page around an answer cell or custom view. Edits from those views go through
 * saveAnswer, which stores the answer, stamps the calendar and time zone, and then refreshes the
 * footer buttons; result() later combines the answer with those stamps. Both page forms register
 * their own footer, and the button setters write to whichever is registered. Leaving the screen in
 * either direction first reports the result again.
 */
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Screens/PLQQuestionResultAdjustment.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForLocation.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForPicker.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForCurrency.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForNumber.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForText.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForTextField.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "dispatch/Queue.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/DateComponents.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "ui/Accessibility.h"
#include "ui/KeyboardNotifications.h"
#include "ui/NavigationController.h"
#include "ui/StateRestorationCoder.h"

#include <limits>

namespace pollaris {

namespace {

// Pairs a factory for one cell class with the class's name. The name later serves as the reuse
// identifier, so a dequeued cell is of the class the factory would have made.
template <class Cell> PLQAnswerCellClass answerCellClass() {
    return {[](ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
               fnd::Id answer,
               const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) -> std::shared_ptr<PLQSurveyAnswerCell> {
                return PLQSurveyAnswerCell::make<Cell>(style, std::move(reuseIdentifier), step, std::move(answer),
                                                       delegate);
            },
            Cell::staticClass().name()};
}

// Every kind of answer the screen can hold, for reading a saved one back.
std::initializer_list<const fnd::Class*> restorableAnswerClasses() {
    // Static because an initializer_list only refers to its elements; the array behind it has to
    // outlive the call for the returned copy to be usable.
    static const std::initializer_list<const fnd::Class*> classes{
        &fnd::Number::staticClass(),
        &fnd::String::staticClass(),
        &fnd::Boxed<fnd::Date>::staticClass(),
        &fnd::Boxed<fnd::DateComponents>::staticClass(),
        &fnd::Array::staticClass(),
        &PLQLocation::staticClass(),
        &fnd::Null::staticClass(),
        &PLQDontKnowAnswer::staticClass(),
    };
    return classes;
}

// The pause between choosing a row and the continue action firing on its own, used by
// answerChangedForIndexPath.
constexpr dispatch::Seconds immediateNavigationDelay{0.25};

} // namespace

// Question types without an entry, MultipleChoice among them, get no cell from here;
// answerCellForTableView can still choose one when the step asks for a text field or a value
// picker.
const std::map<PLQQuestionType, PLQAnswerCellClass>& typeAndCellMapping() {
    static const std::map<PLQQuestionType, PLQAnswerCellClass> mapping{
        {PLQQuestionType::MultiplePicker, answerCellClass<PLQSurveyAnswerCellForPicker>()},
        {PLQQuestionType::Decimal, answerCellClass<PLQSurveyAnswerCellForNumber>()},
        {PLQQuestionType::Integer, answerCellClass<PLQSurveyAnswerCellForNumber>()},
        {PLQQuestionType::Text, answerCellClass<PLQSurveyAnswerCellForText>()},
        {PLQQuestionType::TimeOfDay, answerCellClass<PLQSurveyAnswerCellForPicker>()},
        {PLQQuestionType::DateAndTime, answerCellClass<PLQSurveyAnswerCellForPicker>()},
        {PLQQuestionType::Date, answerCellClass<PLQSurveyAnswerCellForPicker>()},
        {PLQQuestionType::Location, answerCellClass<PLQSurveyAnswerCellForLocation>()},
        {PLQQuestionType::Currency, answerCellClass<PLQSurveyAnswerCellForCurrency>()},
    };
    return mapping;
}

// The observer blocks hold the screen weakly, so they don't keep it from being destroyed, but the
// registrations themselves have to be withdrawn here.
PLQQuestionStepViewController::~PLQQuestionStepViewController() {
    for (const auto& token : keyboardTokens_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(token);
    }
}

// Needs the screen to be owned by a shared_ptr already, so it can't be used while the object is
// being destroyed.
std::shared_ptr<PLQQuestionStepViewController> PLQQuestionStepViewController::me() {
    return std::static_pointer_cast<PLQQuestionStepViewController>(shared_from_this());
}

// --- Creation

void PLQQuestionStepViewController::initializeInternalButtonItems() {
    PLQStepViewController::initializeInternalButtonItems();
    internalSkipButtonItem()->setTitle(PLQLocalizedString("BUTTON_SKIP"));
}

// A null step is let through; a step of any other class raises before the base class stores it.
void PLQQuestionStepViewController::initWithStep(std::shared_ptr<PLQStep> step) {
    if (step && !std::dynamic_pointer_cast<PLQQuestionStep>(step)) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "step must be a PLQQuestionStep");
    }
    PLQStepViewController::initWithStep(std::move(step));
}

// Starts the screen from an earlier result. Only the first entry is read, and with no result or an
// empty one the answer isn't touched.
void PLQQuestionStepViewController::initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) {
    initWithStep(std::move(step));
    if (!result || result->results().empty()) {
        return;
    }
    auto question = std::dynamic_pointer_cast<PLQQuestionResult>(result->results().front());
    fnd::Id answer = question ? question->answer() : nullptr;
    // A question result that holds no answer means the question was passed over, which is kept
    // apart from never having been reached: the former becomes the null answer value, the latter
    // stays absent.
    if (question && !answer) {
        answer = PLQNullAnswerValue();
    }
    setAnswer(answer);
    // The original answer gets the same value, so both start out equal.
    setOriginalAnswer(answer);
}

// --- The answer

std::shared_ptr<PLQQuestionStep> PLQQuestionStepViewController::questionStep() const {
    return std::dynamic_pointer_cast<PLQQuestionStep>(step());
}

bool PLQQuestionStepViewController::isMultipleChoice() const {
    auto question = questionStep();
    return question && question->questionType() == PLQQuestionType::MultipleChoice;
}

// Use this rather than the field when reading the answer: for a multiple-choice question an absent
// or null answer is replaced by an empty array, and the replacement is stored. Reading can
// therefore change answer_.
const fnd::Id& PLQQuestionStepViewController::answer() {
    if (isMultipleChoice() && fnd::isNullOrAbsent(answer_)) {
        answer_ = fnd::Array::make();
    }
    return answer_;
}

bool PLQQuestionStepViewController::hasAnswer() {
    return !PLQIsAnswerEmpty(answer());
}

void PLQQuestionStepViewController::saveAnswer(const fnd::Id& answer) {
    setAnswer(answer);
    // The stamps are set before the delegate is notified, so that a result() read in response
    // already pairs the new answer with its calendar and zone.
    savedCalendar_ = fnd::Calendar::current();
    savedTimeZone_ = fnd::TimeZone::system();
    notifyDelegateOnResultChange();
}

// Pushes the current answer into whichever page form is up. A table rereads its rows, a custom
// view takes the answer directly, and otherwise both the holder view and the answer cell inside it
// are told. The buttons are refreshed in each case, since their state depends on the answer.
void PLQQuestionStepViewController::answerDidChange() {
    if (tableView_) {
        tableView_->reloadData();
    } else if (customQuestionView_) {
        customQuestionView_->setAnswer(answer());
    } else {
        if (questionView_) {
            if (auto holder =
                    std::dynamic_pointer_cast<PLQQuestionStepCustomView>(questionView_->questionCustomView())) {
                holder->setAnswer(answer());
            }
        }
        if (answerCell_) {
            answerCell_->setAnswer(answer());
        }
    }
    updateButtonStates();
}

// --- Footer

bool PLQQuestionStepViewController::continueButtonEnabled() {
    // Without an answer, an optional step enables continue only if no skip button is present: with
    // one the user has to skip, without one continue takes its place. A required step without an
    // answer leaves it disabled.
    if (hasAnswer()) {
        return true;
    }
    return step() && step()->optional && !skipButtonItem();
}

bool PLQQuestionStepViewController::skipButtonEnabled() const {
    return step() && step()->optional;
}

// Unlike continueButtonEnabled this ignores the skip button. It decides which button item is
// installed, not whether the button is enabled.
bool PLQQuestionStepViewController::allowContinue() {
    return (step() && step()->optional) || hasAnswer();
}

// Does nothing while no footer is registered, so the item setters may run before the page is built
// or between two pages.
void PLQQuestionStepViewController::updateButtonStates() {
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueEnabled(continueButtonEnabled());
        footer->setSkipEnabled(skipButtonEnabled());
    }
}

// Works on the registered footer, so a builder has to call setNavigationFooterView first.
void PLQQuestionStepViewController::setNavigationFooterButtonItems() {
    if (const auto& footer = navigationFooterView()) {
        footer->setSkipButtonItem(skipButtonItem());
        footer->setContinueEnabled(continueButtonEnabled());
        footer->setContinueButtonItem(continueButtonItem());
    }
}

// Only an answer cell can hold the user back; without one the screen lets them go on.
bool PLQQuestionStepViewController::shouldContinue() const {
    return answerCell_ ? answerCell_->shouldContinue() : true;
}

void PLQQuestionStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setContinueButtonItem(item);
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueButtonItem(std::move(item));
    }
    // A new item can arrive while the answer is missing, so the enabled state is worked out again
    // after the item is in place.
    updateButtonStates();
}

void PLQQuestionStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(std::move(item));
    if (const auto& footer = navigationFooterView()) {
        // Read back from the base class because the argument has been moved away.
        footer->setSkipButtonItem(skipButtonItem());
    }
    // The continue button is affected too: on an optional unanswered step it is enabled without a
    // skip item and disabled with one.
    updateButtonStates();
}

// --- The page

void PLQQuestionStepViewController::stepDidChange() {
    // Called for a new step, from viewDidLoad and when the custom view changes. The implied format
    // is cached before building because the choice table makes its rows from it. Until the view is
    // loaded only the format and the change flag are updated; viewDidLoad calls again to build the
    // page.
    PLQStepViewController::stepDidChange();
    auto question = questionStep();
    answerFormat_ = question ? question->impliedAnswerFormat() : nullptr;
    hasChangedAnswer_ = false;
    if (isViewLoaded()) {
        const bool wideScreen = PLQNeedWideScreenDesign(view());
        tearDownPage();
        // A custom question view takes precedence: even a format that asks for a table gets the
        // question page when one is set.
        if (question && question->formatRequiresTableView() && !customQuestionView_) {
            buildChoiceTable(wideScreen);
        } else if (question) {
            buildQuestionPage(wideScreen);
        }
    }
    // While a required question is unanswered the continue item is installed, whatever item was
    // there before.
    if (!allowContinue()) {
        setContinueButtonItem(internalContinueButtonItem());
    }
}

// Drops everything the builders made so that they can start afresh. The custom question view is
// kept, since stepDidChange uses it to choose the next page form.
void PLQQuestionStepViewController::tearDownPage() {
    if (tableContainer_) {
        tableContainer_->removeFromSuperview();
        tableContainer_.reset();
    }
    if (tableView_) {
        // Cut before the table is released, so a table still held elsewhere no longer calls into
        // this screen.
        tableView_->setDelegate(nullptr);
        tableView_->setDataSource(nullptr);
        tableView_.reset();
    }
    headerView_.reset();
    cellHolder_.reset();
    // Until a builder registers the next footer, the button updates find none and do nothing.
    setNavigationFooterView(nullptr);
    if (questionView_) {
        questionView_->removeFromSuperview();
        questionView_.reset();
    }
}

// Colours the navigation bar together with the view so that the two match; outside a navigation
// controller only the view changes.
void PLQQuestionStepViewController::useGroupedBackground(const ui::Color& color) {
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setBarTintColor(color);
    }
    view()->setBackgroundColor(color);
}

// Builds the page for choice questions. The rows aren't made here: the table asks for them through
// numberOfRows, which creates the cell group on demand.
void PLQQuestionStepViewController::buildChoiceTable(bool wideScreen) {
    auto question = questionStep();
    auto self = me();
    tableContainer_ = PLQTableContainerView::initWithStyle(ui::TableViewStyle::grouped, false);
    tableContainer_->setDelegate(self);
    tableView_ = tableContainer_->tableView();
    tableView_->setDelegate(self);
    tableView_->setDataSource(self);
    tableView_->setClipsToBounds(true);
    // The footer has to be registered before its items are set, as the next call reaches it
    // through navigationFooterView().
    setNavigationFooterView(tableContainer_->navigationFooterView());
    setNavigationFooterButtonItems();
    view()->addSubview(tableContainer_);
    tableContainer_->setTapOffView(view());
    headerView_ = tableContainer_->stepContentView();

    if (question->useCardView) {
        tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::none);
        tableView_->setBackgroundColor(ui::Color::systemGroupedBackground());
        useGroupedBackground(ui::Color::systemGroupedBackground());
    }
    tableContainer_->setStepTopContentImage(question->image);
    tableContainer_->setTitleIconImage(question->iconImage);
    tableContainer_->setStepTitle(question->title);
    tableContainer_->setStepText(question->text);
    tableContainer_->setStepHeaderTextAlignment(question->headerTextAlignment);
    tableContainer_->setBodyItems(question->bodyItems);
    tableContainer_->setStepTopContentImageContentMode(question->imageContentMode);
    navigationFooterView()->setOptional(question->optional);
    // Comes after the card styling so that clear wins for the container and the table. The grouped
    // colour that a card step gave to the view itself stays and shows through.
    if (wideScreen) {
        tableContainer_->setBackgroundColor(ui::Color::clear());
        tableView_->setBackgroundColor(ui::Color::clear());
    }
    setupConstraints(tableContainer_);
    tableContainer_->setNeedsLayout();
    navigationFooterView()->removeStyling();
}

// Builds the page for a custom view or a single answer cell. The caller has already removed the
// previous page and makes sure that there is a question step.
void PLQQuestionStepViewController::buildQuestionPage(bool wideScreen) {
    auto question = questionStep();
    auto self = me();
    questionView_ = PLQQuestionStepView::create();
    setNavigationFooterView(questionView_->navigationFooterView());
    setNavigationFooterButtonItems();
    const auto& footer = navigationFooterView();
    footer->setUseNextForSkip(false);
    questionView_->setQuestionStep(question);
    footer->setOptional(question->optional);
    footer->updateContinueAndSkipEnabled();
    view()->addSubview(questionView_);

    // A custom view reports to this screen directly and needs no cell or holder.
    if (customQuestionView_) {
        questionView_->setQuestionCustomView(customQuestionView_);
        customQuestionView_->setDelegate(self);
        customQuestionView_->setAnswer(answer());
        customQuestionView_->setUserInteractionEnabled(true);
    } else {
        cellHolder_ = PLQQuestionStepCellHolderView::create();
        cellHolder_->setDelegate(self);
        // Passing no table means that a new cell is always made. The result is null for a question
        // type without a cell class, hence the check before its constraints are used.
        auto cell = answerCellForTableView(nullptr);
        cellHolder_->setCell(cell);
        if (cell) {
            // The height suggestion is based on the parent controller's view when there is one,
            // and on this screen's own view otherwise.
            auto parent = this->parent();
            ui::LayoutConstraint::activate(
                cell->suggestedCellHeightConstraintsForView(parent ? parent->view() : view()));
        }
        cellHolder_->setAnswer(answer());
        cellHolder_->setUserInteractionEnabled(true);
        if (question->useCardView) {
            questionView_->setBackgroundColor(ui::Color::systemGroupedBackground());
            useGroupedBackground(ui::Color::systemGroupedBackground());
            std::shared_ptr<PLQLearnMoreView> learnMore;
            if (question->learnMoreItem) {
                learnMore = PLQLearnMoreView::learnMoreViewWithItem(question->learnMoreItem);
                learnMore->setDelegate(self);
            }
            auto implied = question->impliedAnswerFormat();
            // The last argument is true only when the implied format is multiple choice. The
            // learn-more view stays null for a step without such an item.
            cellHolder_->useCardViewWithTitle(question->question, question->detailText, learnMore, std::nullopt,
                                              question->tagText,
                                              implied && implied->questionType() == PLQQuestionType::MultipleChoice);
        }
        questionView_->setQuestionCustomView(cellHolder_);
    }
    questionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    questionView_->removeCustomContentPadding();
    // As in the choice table, this runs after the card styling and overrides the page's grouped
    // background.
    if (wideScreen) {
        questionView_->setBackgroundColor(ui::Color::clear());
    }
    setupConstraints(questionView_);
}

// Pins the page to all four edges of the screen's view. The page has to be in that view already,
// which both builders ensure by adding it first. The previous set is deactivated before being
// replaced, so at most one set is active after a rebuild.
void PLQQuestionStepViewController::setupConstraints(const std::shared_ptr<ui::View>& page) {
    ui::LayoutConstraint::deactivate(constraints_);
    page->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& root = view();
    constraints_ = {page->topAnchor().constraintEqualTo(root->topAnchor()),
                    page->leftAnchor().constraintEqualTo(root->leftAnchor()),
                    page->rightAnchor().constraintEqualTo(root->rightAnchor()),
                    page->bottomAnchor().constraintEqualTo(root->bottomAnchor())};
    ui::LayoutConstraint::activate(constraints_);
}

// Chooses the cell class, then reuses or makes a cell and remembers it as answerCell_, which
// shouldContinue, skipForward and answerDidChange rely on. Returns null without a question step or
// a matching class.
std::shared_ptr<PLQSurveyAnswerCell>
PLQQuestionStepViewController::answerCellForTableView(const std::shared_ptr<ui::TableView>& tableView) {
    auto question = questionStep();
    if (!question) {
        return nullptr;
    }
    const auto& mapping = typeAndCellMapping();
    std::optional<PLQAnswerCellClass> cellClass;
    if (auto found = mapping.find(question->questionType()); found != mapping.end()) {
        cellClass = found->second;
    }
    // The format's own wishes override the table of types: a Text question maps to the text cell,
    // but with a text-field format it gets the text-field cell instead.
    if (question->isFormatTextfield()) {
        cellClass = answerCellClass<PLQSurveyAnswerCellForTextField>();
    } else if (question->isFormatChoiceValuePicker()) {
        cellClass = answerCellClass<PLQSurveyAnswerCellForPicker>();
    }
    if (!cellClass) {
        return nullptr;
    }
    std::shared_ptr<PLQSurveyAnswerCell> cell;
    if (tableView) {
        cell = std::dynamic_pointer_cast<PLQSurveyAnswerCell>(tableView->dequeueReusableCell(cellClass->name));
    }
    // A new cell is registered under its class name, the same key used for dequeuing above, and
    // receives the current answer and this screen as delegate.
    if (!cell) {
        cell = cellClass->make(ui::TableViewCellStyle::defaultStyle, cellClass->name, question, answer(), me());
    }
    answerCell_ = cell;
    auto picker = std::dynamic_pointer_cast<PLQSurveyAnswerCellForPicker>(cell);
    // The huge left inset pushes the separator out of the row, so text-field and picker cells show
    // none.
    if (question->isFormatTextfield() || picker) {
        cell->setSeparatorInset(ui::EdgeInsets{0, PLQScreenMetricMaxDimension, 0, 0});
    }
    // A picker is loaded here only while the screen is showing. A cell built earlier, as in
    // viewDidLoad, is left unloaded by this method.
    if (picker && visible_) {
        picker->loadPicker();
    }
    return cell;
}

// Swaps the custom view and rebuilds the page, which also clears the changed-answer flag. Passing
// null goes back to the page that the step's format calls for.
void PLQQuestionStepViewController::setCustomQuestionView(const std::shared_ptr<PLQQuestionStepCustomView>& view) {
    if (customQuestionView_) {
        customQuestionView_->removeFromSuperview();
    }
    customQuestionView_ = view;
    // A view that brings no constraints gets a height from its own fitting size. If it fits into
    // 120 points, it is given a height of 120 at priority 250, low enough for stronger constraints
    // to override.
    if (view && view->constraints().empty()) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Before the view is loaded there is no width to fit to, so 0 is used.
        const double width = isViewLoaded() ? this->view()->bounds().width() : 0;
        auto fitting = view->sizeThatFits({width, std::numeric_limits<double>::max()});
        auto height = view->heightAnchor().constraintEqualToConstant(fitting.height);
        height->setPriority(ui::LayoutPriority(250));
        height->setActive(true);
    }
    stepDidChange();
}

// --- Appearance

void PLQQuestionStepViewController::viewDidLoad() {
    PLQStepViewController::viewDidLoad();
    // Only now is the view loaded, so this call is the one that builds the first page.
    stepDidChange();
    auto center = fnd::NotificationCenter::defaultCenter();
    // A strong capture would let the notification center keep the screen alive, and the destructor
    // that removes the observers would never run.
    std::weak_ptr<PLQQuestionStepViewController> weak = me();
    keyboardTokens_.push_back(
        center->addObserver(ui::KeyboardNotifications::willShow, nullptr, [weak](const fnd::Notification& note) {
            if (auto screen = weak.lock()) {
                screen->keyboardWillShow(note);
            }
        }));
    keyboardTokens_.push_back(
        center->addObserver(ui::KeyboardNotifications::willHide, nullptr, [weak](const fnd::Notification& note) {
            if (auto screen = weak.lock()) {
                screen->keyboardWillHide(note);
            }
        }));
}

void PLQQuestionStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    if (tableContainer_) {
        tableContainer_->prepareForAppearance();
    }
}

void PLQQuestionStepViewController::viewDidLayoutSubviews() {
    PLQStepViewController::viewDidLayoutSubviews();
    // The header and footer heights depend on the table's width, which is settled only by layout;
    // a question page needs no such step.
    if (tableContainer_) {
        tableContainer_->sizeHeaderAndFooterForNewWidth();
    }
}

void PLQQuestionStepViewController::viewDidAppear(bool animated) {
    PLQStepViewController::viewDidAppear(animated);
    // From here on, a picker cell made by answerCellForTableView loads its picker at once, until
    // viewWillDisappear clears the flag.
    visible_ = true;
    ui::accessibility::post(ui::AccessibilityNotification::screenChanged);
}

void PLQQuestionStepViewController::viewWillDisappear(bool animated) {
    PLQStepViewController::viewWillDisappear(animated);
    visible_ = false;
}

// --- Result and navigation

void PLQQuestionStepViewController::notifyDelegateOnResultChange() {
    // Reinstalls the footer items to suit the new answer. The base class goes first, so the
    // question of whether a next step exists is asked after the result change has been reported.
    PLQStepViewController::notifyDelegateOnResultChange();
    setContinueButtonItem(hasNextStep() ? internalContinueButtonItem() : internalDoneButtonItem());
    setSkipButtonItem(internalSkipButtonItem());
    // A required step gives up the skip item just set. Both calls go through the setter, so the
    // footer and the enabled states follow.
    if (!step() || !step()->optional) {
        setSkipButtonItem(nullptr);
    }
    // Overrides the choice above for a required question without an answer: on the last step it
    // shows the continue item at first and the done item once an answer is saved.
    if (!allowContinue()) {
        setContinueButtonItem(internalContinueButtonItem());
    }
    if (tableView_) {
        tableView_->reloadData();
    }
}

// Builds the step result from the base class's one, adding a question result only if there is an
// answer and a format to make it. An absent answer leaves the base result as it is, while the null
// answer value of a skipped question isn't absent and goes on to the format.
std::shared_ptr<PLQStepResult> PLQQuestionStepViewController::result() const {
    auto made = PLQStepViewController::result();
    // answer() isn't const because it may store an empty array for a multiple-choice question;
    // apart from that this method leaves the screen unchanged.
    auto& self = const_cast<PLQQuestionStepViewController&>(*this);
    const auto& current = self.answer();
    auto question = questionStep();
    if (!current || !question || !question->answerFormat) {
        return made;
    }
    auto questionResult = question->answerFormat->resultWithIdentifier(question->identifier(), current);
    if (!questionResult) {
        return made;
    }
    // The step's own format made the result, but the implied format supplies calendar and unit. An
    // answer that was never saved on this screen has no stamped zone and gets the system's.
    PLQAdjustQuestionResultForImpliedFormat(*questionResult, answerFormat_, savedCalendar_,
                                            savedTimeZone_.value_or(fnd::TimeZone::system()));
    questionResult->startDate = made->startDate;
    questionResult->endDate = made->endDate;
    // Replaces whatever results the base class put in, so the step carries exactly this one.
    made->setResults({questionResult});
    return made;
}

void PLQQuestionStepViewController::goForward() {
    // What is still being typed is part of the answer read below.
    if (isViewLoaded()) {
        view()->endEditing(true);
    }
    // A refusal stops here, before anything is reported or the screen changes. It is asked after
    // editing has ended, so it judges the finished input.
    if (!shouldContinue()) {
        return;
    }
    notifyDelegateOnResultChange();
    PLQStepViewController::goForward();
}

// Unlike going forward, this neither ends editing nor asks the cell, so unacceptable input doesn't
// keep the user from going back.
void PLQQuestionStepViewController::goBackward() {
    notifyDelegateOnResultChange();
    PLQStepViewController::goBackward();
}

// Stores the null answer value rather than no answer, so that the question counts as passed over.
// The cell is told separately, and both happen before the base class navigates away.
void PLQQuestionStepViewController::skipForward() {
    saveAnswer(PLQNullAnswerValue());
    if (answerCell_) {
        answerCell_->setAnswer(PLQNullAnswerValue());
    }
    PLQStepViewController::skipForward();
}

bool PLQQuestionStepViewController::showValidityAlertWithMessage(const std::optional<std::string>& message) {
    // Once the null answer value is stored, as after a skip, no alert is shown and false is
    // returned. The raw field is compared because answer() would turn a multiple-choice null into
    // an array.
    if (answer_ == PLQNullAnswerValue()) {
        return false;
    }
    return PLQStepViewController::showValidityAlertWithMessage(message);
}

// --- Restoration

void PLQQuestionStepViewController::encodeRestorableState(ui::StateRestorationCoder& coder) {
    PLQStepViewController::encodeRestorableState(coder);
    // The field is written as it is, without the empty array that answer() would put in for a
    // multiple-choice question.
    coder.encodeObject("answer", answer_);
    coder.encodeBool("hasChangedAnswer", hasChangedAnswer_);
    coder.encodeObject("originalAnswer", originalAnswer_);
}

void PLQQuestionStepViewController::decodeRestorableState(const ui::StateRestorationCoder& coder) {
    PLQStepViewController::decodeRestorableState(coder);
    // A saved value of another kind restores nothing rather than a wrong answer.
    auto saved = coder.decodeObject("answer", restorableAnswerClasses());
    // A missing or rejected value restores as no answer, not as the null answer value, so the
    // question appears unanswered rather than skipped.
    setAnswer(saved ? *saved : nullptr);
    auto original = coder.decodeObject("originalAnswer", restorableAnswerClasses());
    setOriginalAnswer(original ? *original : nullptr);
    hasChangedAnswer_ = coder.decodeBool("hasChangedAnswer");
    // Comes last so that the page and the buttons are updated from the restored answer.
    answerDidChange();
}

// --- Keyboard over an other-choice row

void PLQQuestionStepViewController::keyboardWillShow(const fnd::Notification& notification) {
    // Acts only for an other-choice row being edited in the table. Without such a row, a keyboard
    // frame or a table there is nothing to uncover.
    auto cell = currentFirstResponderCell_.lock();
    const auto* frame = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    if (!cell || !frame || !tableView_) {
        return;
    }
    // The notification's frame isn't in this view's coordinates, so it and the cell's frame are
    // both converted before being compared.
    const ui::Rect keyboard = view()->convertFrom(*frame, nullptr);
    const ui::Rect cellFrame =
        cell->superview() ? view()->convertFrom(cell->frame(), cell->superview()) : cell->frame();
    // A cell that ends above the keyboard is visible already. One that just touches it, with equal
    // edges, is still moved.
    if (cellFrame.maxY() < keyboard.minY()) {
        return;
    }
    // The bottom inset gives the table room to scroll the row up. With a keyboard 300 points high
    // and a 44-point cell it is 256.
    tableView_->setContentInset({0, 0, keyboard.height() - cellFrame.height(), 0});
    if (auto path = tableView_->indexPathForCell(*cell)) {
        tableView_->scrollToRow(*path, ui::TableViewScrollPosition::bottom, true);
    }
}

void PLQQuestionStepViewController::keyboardWillHide(const fnd::Notification&) {
    if (tableView_) {
        // Sets the inset back to zero whether or not keyboardWillShow had changed it.
        tableView_->setContentInset({});
    }
}

// --- Choice table

long PLQQuestionStepViewController::numberOfSections(ui::TableView&) {
    return 1;
}

// Makes the cell group the first time rows are counted, from the cached format and the current
// answer, and keeps it for later calls. A format without text choices gives no rows and no group,
// so the other row methods have to allow for its absence.
long PLQQuestionStepViewController::numberOfRows(ui::TableView&, long section) {
    if (!choiceCellGroup_) {
        auto choices = std::dynamic_pointer_cast<const PLQTextChoiceAnswerFormat>(answerFormat_);
        if (!choices) {
            return 0;
        }
        choiceCellGroup_ = std::make_shared<PLQTextChoiceCellGroup>(
            std::const_pointer_cast<PLQTextChoiceAnswerFormat>(choices), answer(), ui::IndexPath::forRow(0, 0),
            isStepImmediateNavigation());
        choiceCellGroup_->setDelegate(me());
    }
    return section == 0 ? long(choiceCellGroup_->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PLQQuestionStepViewController::cellForRow(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
    // The table counts its rows before asking for a cell, and counting creates the group; a
    // missing group means that order was broken.
    if (!choiceCellGroup_) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "the question has no choice rows");
    }
    tableView.setLayoutMargins({});
    // The row number is part of the identifier, so row 3 only ever gets back a cell made for row 3
    // and never one that shows another choice.
    const std::string identifier = std::string(objectClass().name()) + std::to_string(indexPath.row);
    auto cell = std::dynamic_pointer_cast<PLQChoiceViewCell>(tableView.dequeueReusableCell(identifier));
    if (!cell) {
        cell = choiceCellGroup_->cellAtIndexPath(indexPath, identifier);
    }
    if (!cell) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "no choice row at the index path");
    }
    // Free-text rows report focus and typing to this screen, which passes them on to the cell
    // group.
    if (auto other = std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(cell)) {
        other->setDelegate(me());
    }
    auto question = questionStep();
    cell->setUseCardView(question->useCardView);
    cell->setUserInteractionEnabled(true);
    // With 4 choices, row 3 is the last, as 3 + 1 equals the group's size.
    cell->setIsLastItem(std::size_t(indexPath.row) + 1 == choiceCellGroup_->size());
    cell->setIsFirstItemInSectionWithoutTitle(indexPath.row == 0 && !question->question);
    return cell;
}

// Only a card-style step with a question text has a header here; null leaves the section without
// one.
std::shared_ptr<ui::View> PLQQuestionStepViewController::viewForHeader(ui::TableView&, long) {
    auto question = questionStep();
    if (!question || !question->useCardView || !question->question) {
        return nullptr;
    }
    std::shared_ptr<PLQLearnMoreView> learnMore;
    if (question->learnMoreItem) {
        learnMore = PLQLearnMoreView::learnMoreViewWithItem(question->learnMoreItem);
        learnMore->setDelegate(me());
    }
    return PLQSurveyCardHeaderView::initWithTitle(question->question, question->detailText, learnMore, std::nullopt,
                                                  question->tagText, false, isMultipleChoice());
}

std::optional<double> PLQQuestionStepViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return ui::TableView::automaticDimension;
}

void PLQQuestionStepViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                    const ui::IndexPath&) {
    cell.setLayoutMargins({});
    cell.setSeparatorInset(
        ui::EdgeInsets{0, PLQStandardLeftMarginForTableViewCell(tableView.shared_from_this()), 0, 0});
}

std::optional<ui::IndexPath> PLQQuestionStepViewController::willSelectRow(ui::TableView&,
                                                                          const ui::IndexPath& indexPath) {
    return indexPath.section == 0 ? std::optional(indexPath) : std::nullopt;
}

bool PLQQuestionStepViewController::shouldHighlightRow(ui::TableView&, const ui::IndexPath& indexPath) {
    return indexPath.section == 0;
}

// The row is deselected at once because the selection is shown by the choice cells, not by the
// table's highlight.
void PLQQuestionStepViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto choices = std::dynamic_pointer_cast<const PLQTextChoiceAnswerFormat>(answerFormat_);
    // Tested before the cell group handles the tap, while the answer is still the old one. The
    // footer is thus scrolled into view for the first pick of a single-choice question and not
    // when a pick is changed.
    if (choices && choices->style() == PLQChoiceAnswerStyle::SingleChoice && !hasAnswer()) {
        if (tableContainer_) {
            tableContainer_->scrollFooterButtonsVisible(true);
        }
    }
    if (choiceCellGroup_) {
        choiceCellGroup_->didSelectCellAtIndexPath(indexPath);
    }
}

// --- Delegates

void PLQQuestionStepViewController::answerCellAnswerDidChangeTo(PLQSurveyAnswerCell&, const fnd::Id& answer,
                                                                bool dueUserAction) {
    // Every change is saved, but only one made by the user raises the flag. Once raised, it stays
    // up until the step changes or a saved state is restored.
    saveAnswer(answer);
    if (!hasChangedAnswer_ && dueUserAction) {
        hasChangedAnswer_ = true;
    }
}

void PLQQuestionStepViewController::answerCellInvalidInputAlertWithMessage(PLQSurveyAnswerCell&,
                                                                           const std::string& message) {
    showValidityAlertWithMessage(message);
}

void PLQQuestionStepViewController::answerCellInvalidInputAlertWithTitle(PLQSurveyAnswerCell&, const std::string& title,
                                                                         const std::string& message) {
    showValidityAlertWithTitle(title, message);
}

void PLQQuestionStepViewController::customQuestionStepViewDidChangeAnswer(PLQQuestionStepCustomView&,
                                                                          const fnd::Id& answer) {
    saveAnswer(answer);
    // A change from a custom view counts as the user's, since the callback doesn't say where it
    // came from.
    hasChangedAnswer_ = true;
}

void PLQQuestionStepViewController::answerChangedForIndexPath(const ui::IndexPath&) {
    // Read before the answer is saved and the flag is raised, so that neither can influence it.
    const bool immediate = isStepImmediateNavigation();
    saveAnswer(choiceCellGroup_ ? choiceCellGroup_->answer() : nullptr);
    hasChangedAnswer_ = true;
    if (!immediate) {
        return;
    }
    // Held weakly so that the pending block doesn't keep the screen alive; if the screen is gone
    // after the delay, nothing happens.
    std::weak_ptr<PLQQuestionStepViewController> weak = me();
    dispatch::Queue::main().asyncAfter(immediateNavigationDelay, [weak] {
        auto screen = weak.lock();
        // Taken when the block runs, not when the row was chosen, because saving the answer may
        // have replaced the continue item with the done item.
        auto item = screen ? screen->continueButtonItem() : nullptr;
        if (item) {
            item->sendAction(item);
        }
    });
}

// Reloading makes the table measure its self-sizing rows again.
void PLQQuestionStepViewController::tableViewCellHeightUpdated() {
    if (tableView_) {
        tableView_->reloadData();
    }
}

void PLQQuestionStepViewController::textChoiceOtherCellDidBecomeFirstResponder(PLQChoiceOtherViewCell& cell) {
    auto shared = std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this());
    // Remembered so that keyboardWillShow knows which row to keep uncovered. It is held weakly
    // because the table owns its cells.
    currentFirstResponderCell_ = shared;
    if (tableView_ && tableContainer_ && tableView_->indexPathForCell(cell)) {
        tableContainer_->scrollCellVisible(shared, true);
    }
}

void PLQQuestionStepViewController::textChoiceOtherCellDidResignFirstResponder(PLQChoiceOtherViewCell& cell) {
    // Clears the memory only if it still refers to this cell. When focus moves between two such
    // rows, the new one may report first and mustn't be forgotten.
    if (currentFirstResponderCell_.lock().get() == &cell) {
        currentFirstResponderCell_.reset();
    }
    // A cell that is no longer in the table has no index path, and then the cell group isn't told.
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    if (choiceCellGroup_ && path) {
        choiceCellGroup_->textViewDidResignResponderForCellAtIndexPath(*path);
    }
}

void PLQQuestionStepViewController::textChoiceOtherCellTextDidChange(PLQChoiceOtherViewCell& cell) {
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    // The group works by index path, not by cell, and keeps the text as part of the answer for
    // that row.
    if (choiceCellGroup_ && path) {
        choiceCellGroup_->textViewDidChangeForCellAtIndexPath(*path);
    }
}

std::shared_ptr<ui::TableViewCell>
PLQQuestionStepViewController::currentFirstResponderCellForTableContainerView(PLQTableContainerView&) {
    // Null when no other-choice row is being edited or when the remembered cell no longer exists.
    return currentFirstResponderCell_.lock();
}

void PLQQuestionStepViewController::learnMoreButtonPressedWithStep(
    const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    presentLearnMoreStep(step);
}

} // namespace pollaris
