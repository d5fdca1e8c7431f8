/*
 * Shows a form step as a table, gathers answers by item identifier and hands them out as a step
 * result. stepDidChange turns the items into sections and builds the table; cellForRow makes the
 * cells, whose edits come back here. An edit is saved, the buttons and the delegate are updated,
 * and the page may scroll or move the focus on. savedAnswers_ holds the answers. answeredSections_
 * holds the sections that had an answer before the current edit, so scrolling must be decided
 * before that set is refreshed.
 */
#include "Pollaris/Common/Screens/PLQFormStepViewController.h"

#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Screens/PLQQuestionResultAdjustment.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "Pollaris/Common/Views/PLQFormItemLocationCell.h"
#include "Pollaris/Common/Views/PLQFormItemNumericCell.h"
#include "Pollaris/Common/Views/PLQFormItemPickerCell.h"
#include "Pollaris/Common/Views/PLQFormItemTextCell.h"
#include "Pollaris/Common/Views/PLQFormItemTextFieldCell.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "dispatch/Queue.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "ui/Accessibility.h"
#include "ui/KeyboardNotifications.h"
#include "ui/NavigationController.h"

namespace pollaris {

namespace {

constexpr int formEstimatedRowHeightMetric = 23;
constexpr double formEstimatedSectionHeaderHeight = 30;

bool formAnswerIsEmpty(const fnd::Id& answer) {
    return PLQIsAnswerEmpty(answer);
}

} // namespace

PLQFormStepViewController::~PLQFormStepViewController() {
    for (const auto& token : keyboardTokens_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(token);
    }
}

std::shared_ptr<PLQFormStepViewController> PLQFormStepViewController::self() {
    return std::static_pointer_cast<PLQFormStepViewController>(shared_from_this());
}

// --- Creation and restoration

void PLQFormStepViewController::initWithStep(std::shared_ptr<PLQStep> step) {
    PLQStepViewController::initWithStep(std::move(step));
    restoreAnswers(nullptr);
}

void PLQFormStepViewController::initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) {
    PLQStepViewController::initWithStep(std::move(step), result);
    restoreAnswers(result);
}

void PLQFormStepViewController::restoreAnswers(const std::shared_ptr<PLQStepResult>& result) {
    if (!result) {
        return;
    }
    for (const auto& child : result->results()) {
        if (auto question = std::dynamic_pointer_cast<PLQQuestionResult>(child)) {
            auto answer = question->answer();
            // setAnswer ignores a null pointer, so a question restored without an answer is stored
            // as the null value and still gets an entry.
            setAnswer(answer ? answer : PLQNullAnswerValue(), question->identifier);
        }
    }
    // A copy, because savedAnswers_ is changed in place by later edits and the original answers
    // must not change with it.
    originalAnswers_ =
        savedAnswers_ ? std::static_pointer_cast<fnd::Dictionary>(savedAnswers_->copy()) : fnd::Dictionary::make();
}

// --- Answers

void PLQFormStepViewController::setAnswer(const fnd::Id& answer, const std::optional<std::string>& identifier) {
    // A null pointer means there is nothing to store, not that the answer is to be cleared;
    // clearing goes through removeAnswerForIdentifier. The null answer value, in contrast, is
    // stored like any other.
    if (!answer || !identifier) {
        return;
    }
    // Made only once and then changed in place: cellForRow hands this same dictionary to the form
    // cells, and replacing it would leave them with an old one.
    if (!savedAnswers_) {
        savedAnswers_ = fnd::Dictionary::make();
    }
    savedAnswers_->setObject(answer, *identifier);
    // Date, calendar and time zone are taken at the moment of answering, so result() can report
    // them even if the device's settings change before the page is left.
    savedAnswerDates_.insert_or_assign(*identifier, fnd::Date::now());
    savedSystemCalendars_.insert_or_assign(*identifier, fnd::Calendar::current());
    savedSystemTimeZones_.insert_or_assign(*identifier, fnd::TimeZone::system());
}

void PLQFormStepViewController::removeAnswerForIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier) {
        return;
    }
    if (savedAnswers_) {
        savedAnswers_->removeObjectForKey(*identifier);
    }
    // Clearing an answer is dated too, and result() then reports that time for the empty question.
    savedAnswerDates_.insert_or_assign(*identifier, fnd::Date::now());
}

fnd::Id PLQFormStepViewController::savedAnswer(const std::optional<std::string>& identifier) const {
    return savedAnswers_ && identifier ? savedAnswers_->objectForKey(*identifier) : nullptr;
}

// Only the cells now visible are updated here; a form cell made later gets its default in
// cellForRow. For choice rows the default does more than show: it becomes the saved answer when
// there is none yet.
void PLQFormStepViewController::updateDefaults(const std::shared_ptr<fnd::Dictionary>& defaults) {
    savedDefaults_ = defaults;
    if (tableView_) {
        for (const auto& cell : tableView_->visibleCells()) {
            auto path = tableView_->indexPathForCell(*cell);
            auto item = path ? rowItem(*path) : nullptr;
            auto formItem = item ? item->formItem() : nullptr;
            if (!formItem) {
                continue;
            }
            auto fallback =
                defaults && formItem->identifier() ? defaults->objectForKey(*formItem->identifier()) : nullptr;
            if (auto formCell = std::dynamic_pointer_cast<PLQFormItemCell>(cell)) {
                formCell->setDefaultAnswer(fallback);
                continue;
            }
            auto group = sections_[std::size_t(path->section)]->textChoiceCellGroup();
            auto value = savedAnswer(formItem->identifier());
            // A saved answer wins over the default, so new defaults do not undo a choice already
            // made.
            value = value ? value : fallback;
            if (group && value) {
                group->setAnswer(value);
                setAnswer(value, formItem->identifier());
            }
        }
    }
    skipped_ = false;
    updateButtonStates();
    notifyDelegateOnResultChange();
}

// A choice without a value of its own is known by its index. With no value and index 2, the answer
// [0, 2] selects the choice and [0, 1] does not. An answer that is not an array is compared
// directly, as for a single choice.
bool PLQFormStepViewController::isChoiceSelected(const fnd::Id& value, std::size_t index, const fnd::Id& answer) {
    if (!answer || answer == PLQNullAnswerValue()) {
        return false;
    }
    const fnd::Id wanted = value ? value : fnd::Id(fnd::Number::integer(std::int64_t(index)));
    if (auto array = std::dynamic_pointer_cast<fnd::Array>(answer)) {
        for (const auto& element : array->elements()) {
            if (fnd::isEqual(element, wanted)) {
                return true;
            }
        }
        return false;
    }
    return fnd::isEqual(answer, wanted);
}

// --- Queries

std::shared_ptr<PLQFormStep> PLQFormStepViewController::formStep() const {
    return std::dynamic_pointer_cast<PLQFormStep>(step());
}

std::vector<std::shared_ptr<PLQFormItem>> PLQFormStepViewController::allFormItems() const {
    auto form = formStep();
    return form && form->formItems() ? *form->formItems() : std::vector<std::shared_ptr<PLQFormItem>>{};
}

// Items without an answer format are only section headings, so they take no part in validation or
// in the result.
std::vector<std::shared_ptr<PLQFormItem>> PLQFormStepViewController::formItems() const {
    std::vector<std::shared_ptr<PLQFormItem>> answerable;
    for (const auto& item : allFormItems()) {
        if (item && item->answerFormat()) {
            answerable.push_back(item);
        }
    }
    return answerable;
}

// Counts the saved entries, not the form's items. An entry that holds the null value or another
// empty answer does not count.
std::size_t PLQFormStepViewController::numberOfAnsweredFormItems() const {
    std::size_t count = 0;
    if (savedAnswers_) {
        for (const auto& entry : savedAnswers_->entries()) {
            count += formAnswerIsEmpty(entry.value) ? 0 : 1;
        }
    }
    return count;
}

// Items without an answer pass here; whether an answer is required is left to
// allNonOptionalFormItemsHaveAnswers.
bool PLQFormStepViewController::allAnsweredFormItemsAreValid() const {
    for (const auto& item : formItems()) {
        auto answer = savedAnswer(item->identifier());
        auto format = item->impliedAnswerFormat();
        if (!formAnswerIsEmpty(answer) && format && !format->isAnswerValid(answer)) {
            return false;
        }
    }
    return true;
}

// A required item needs an answer that its format accepts; an item without an implied format needs
// only an answer that is not empty.
bool PLQFormStepViewController::allNonOptionalFormItemsHaveAnswers() const {
    for (const auto& item : formItems()) {
        if (item->optional) {
            continue;
        }
        auto answer = savedAnswer(item->identifier());
        auto format = item->impliedAnswerFormat();
        if (formAnswerIsEmpty(answer) || (format && !format->isAnswerValid(answer))) {
            return false;
        }
    }
    return true;
}

// At least one answer is needed even when all items are optional. With three optional items, none
// answered keeps the button off, one valid answer turns it on, and one more that is invalid turns
// it off again.
bool PLQFormStepViewController::continueButtonEnabled() const {
    return numberOfAnsweredFormItems() > 0 && allAnsweredFormItemsAreValid() && allNonOptionalFormItemsHaveAnswers();
}

bool PLQFormStepViewController::skipButtonEnabled() const {
    auto form = formStep();
    return form && form->optional;
}

void PLQFormStepViewController::updateButtonStates() {
    // There is no footer until stepDidChange has built the table, and this can be called earlier,
    // for example when a button item is set.
    if (auto footer = navigationFooterView()) {
        footer->setContinueEnabled(continueButtonEnabled());
        footer->setSkipEnabled(skipButtonEnabled());
    }
}

// Rebuilds the set from the saved answers; one answered row is enough for its section. Callers
// refresh it only after the scrolling for an edit is decided, because a section already in the set
// no longer moves the page on.
void PLQFormStepViewController::updateAnsweredSections() {
    answeredSections_.clear();
    for (const auto& section : sections_) {
        for (const auto& item : section->items()) {
            if (!formAnswerIsEmpty(savedAnswer(item->formItem()->identifier()))) {
                answeredSections_.insert(long(section->index()));
                break;
            }
        }
    }
}

bool PLQFormStepViewController::doesItemRequireSingleSection(const PLQFormItem& item) {
    auto implied = item.impliedAnswerFormat();
    // A value picker has a choice question type but takes up a single row, so it can share a
    // section with other rows.
    if (!implied || std::dynamic_pointer_cast<const PLQValuePickerAnswerFormat>(implied)) {
        return false;
    }
    // The choice types spread over several rows, one for each choice, and a location also gets a
    // section to itself.
    switch (implied->questionType()) {
    case PLQQuestionType::Boolean:
    case PLQQuestionType::SingleChoice:
    case PLQQuestionType::MultipleChoice:
    case PLQQuestionType::Location:
        return true;
    default:
        return false;
    }
}

bool PLQFormStepViewController::doesTableCellTypeUseKeyboard(PLQQuestionType type) {
    return type == PLQQuestionType::Decimal || type == PLQQuestionType::Integer || type == PLQQuestionType::Text ||
           type == PLQQuestionType::Currency;
}

// --- Page

void PLQFormStepViewController::viewDidLoad() {
    PLQStepViewController::viewDidLoad();
    // A step set before the view was loaded built no table, because stepDidChange returns early in
    // that case; this call makes up for it.
    stepDidChange();
    auto center = fnd::NotificationCenter::defaultCenter();
    // Weak, so that the notification center does not keep the screen alive and the destructor gets
    // to remove these observers.
    std::weak_ptr<PLQFormStepViewController> weak = self();
    keyboardTokens_.push_back(
        center->addObserver(ui::KeyboardNotifications::didShow, nullptr, [weak](const fnd::Notification& notification) {
            if (auto screen = weak.lock()) {
                screen->keyboardDidShow(notification);
            }
        }));
    keyboardTokens_.push_back(center->addObserver(ui::KeyboardNotifications::willHide, nullptr,
                                                  [weak](const fnd::Notification& notification) {
                                                      if (auto screen = weak.lock()) {
                                                          screen->keyboardWillHide(notification);
                                                      }
                                                  }));
}

// Tears the page down and builds it again for the current step. The teardown also runs when there
// is no view or no form step, so nothing of the former step is left behind.
void PLQFormStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    if (tableContainer_) {
        tableContainer_->removeFromSuperview();
        tableContainer_.reset();
    }
    if (tableView_) {
        // Cut off before sections_ is rebuilt: if something else still holds the old table, it can
        // no longer ask for rows that belong to the new sections.
        tableView_->setDelegate(nullptr);
        tableView_->setDataSource(nullptr);
        tableView_.reset();
    }
    formItemCells_.clear();
    headerView_.reset();
    setNavigationFooterView(nullptr);
    auto form = formStep();
    if (!isViewLoaded() || !form) {
        return;
    }
    // Must come before the table gets its data source, which answers from sections_.
    buildSections();

    auto me = self();
    tableContainer_ = PLQTableContainerView::initWithStyle(ui::TableViewStyle::grouped, false);
    tableContainer_->setTableContainerDelegate(me);
    tableContainer_->setDelegate(me);
    view()->addSubview(tableContainer_);
    tableContainer_->setTapOffView(view());

    tableView_ = tableContainer_->tableView();
    tableView_->setDelegate(me);
    tableView_->setDataSource(me);
    tableView_->setClipsToBounds(true);
    tableView_->setRowHeight(ui::TableView::automaticDimension);
    tableView_->setSectionHeaderHeight(ui::TableView::automaticDimension);
    tableView_->setEstimatedRowHeight(PLQGetMetricForWindow(formEstimatedRowHeightMetric, view()->window()));
    tableView_->setEstimatedSectionHeaderHeight(formEstimatedSectionHeaderHeight);

    auto navigation = navigationController();
    ui::NavigationBar* bar = navigation ? &navigation->navigationBar() : nullptr;
    // In card view the cards stand out from a coloured page, so the table, the page and the
    // navigation bar are coloured to match. On the wide design the table is clear and the page's
    // colour shows through.
    if (form->useCardView) {
        tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::none);
        if (PLQNeedWideScreenDesign(view())) {
            tableView_->setBackgroundColor(ui::Color::clear());
            auto background = PLQColor("PLQBackgroundColorKey");
            if (bar) {
                bar->setBarTintColor(background);
            }
            view()->setBackgroundColor(background);
        } else {
            const auto grouped = ui::Color::systemGroupedBackground();
            tableView_->setBackgroundColor(grouped);
            if (bar) {
                bar->setBarTintColor(grouped);
            }
            view()->setBackgroundColor(grouped);
        }
    } else {
        tableView_->setBackgroundColor(ui::Color::clear());
    }

    headerView_ = tableContainer_->stepContentView();
    tableContainer_->setStepTopContentImage(form->image);
    tableContainer_->setTitleIconImage(form->iconImage);
    tableContainer_->setStepTitle(form->title);
    tableContainer_->setStepText(form->text);
    tableContainer_->setStepDetailText(form->detailText);
    tableContainer_->setStepHeaderTextAlignment(form->headerTextAlignment);
    tableContainer_->setBodyItems(form->bodyItems);
    tableContainer_->setStepTopContentImageContentMode(form->imageContentMode);

    auto footer = tableContainer_->navigationFooterView();
    // Registered before the button items are set, so that updateButtonStates finds this footer
    // from now on.
    setNavigationFooterView(footer);
    footer->setSkipButtonItem(skipButtonItem());
    footer->setContinueEnabled(continueButtonEnabled());
    footer->setContinueButtonItem(continueButtonItem());
    footer->setOptional(form->optional);
    footer->footnoteLabel()->setText(form->footnote);
    footer->removeStyling();

    // The old constraints tie the former container to the view; they are released before the new
    // set takes their place.
    ui::LayoutConstraint::deactivate(constraints_);
    tableContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    constraints_ = {
        tableContainer_->topAnchor().constraintEqualTo(view()->topAnchor()),
        tableContainer_->leftAnchor().constraintEqualTo(view()->leftAnchor()),
        tableContainer_->rightAnchor().constraintEqualTo(view()->rightAnchor()),
        tableContainer_->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
    };
    ui::LayoutConstraint::activate(constraints_);
    tableContainer_->setNeedsLayout();
}

// A heading item opens a section, a choice or location item gets one of its own, and a plain item
// joins the last section. For example, heading, text, date, single choice gives section 0 with the
// heading as its title and two rows, and section 1 for the choice.
void PLQFormStepViewController::buildSections() {
    sections_.clear();
    std::shared_ptr<PLQTableSection> current;
    for (const auto& item : allFormItems()) {
        if (!item) {
            continue;
        }
        if (!item->answerFormat()) {
            current = createSection(item, item->text());
            // An empty list also leads here: a form that begins with a plain item has no section
            // yet for that item to join, and `current` is still null.
            sections_.push_back(current);
        } else if (doesItemRequireSingleSection(*item) || sections_.empty()) {
            buildSingleSection(item);
            current = sections_.back();
        } else {
            current->addFormItem(item);
        }
    }
}

void PLQFormStepViewController::buildSingleSection(const std::shared_ptr<PLQFormItem>& item) {
    if (item->impliedAnswerFormat()) {
        // A plain item opens its section without a title, so viewForHeader gives it no header
        // view; the text of a choice or location item becomes the title.
        auto section = createSection(item, doesItemRequireSingleSection(*item) ? item->text() : std::nullopt);
        sections_.push_back(section);
        section->addFormItem(item);
    } else {
        // Without an implied format no row can be made, so only the title is kept.
        sections_.push_back(createSection(item, item->text()));
    }
}

std::shared_ptr<PLQTableSection> PLQFormStepViewController::createSection(const std::shared_ptr<PLQFormItem>& item,
                                                                          std::optional<std::string> title) const {
    // The section's index is the size of the list before it is added. Each caller has to append
    // the section before making another, or the index will not match its place, on which
    // answeredSections_ relies.
    auto section = std::make_shared<PLQTableSection>(sections_.size(), std::move(title));
    section->detailText = item->detailText;
    section->learnMoreItem = item->learnMoreItem;
    section->showsProgress = item->showsProgress;
    section->tagText = item->tagText;
    return section;
}

void PLQFormStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setContinueButtonItem(item);
    if (auto footer = navigationFooterView()) {
        footer->setContinueButtonItem(item);
    }
    updateButtonStates();
}

void PLQFormStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(item);
    if (auto footer = navigationFooterView()) {
        footer->setSkipButtonItem(item);
    }
    updateButtonStates();
}

void PLQFormStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    // Answers that are already there mark their sections as answered, so changing a restored
    // choice does not scroll the page on.
    updateAnsweredSections();
    // Coming back to a skipped page brings its answers back into the result, since skipping leaves
    // savedAnswers_ untouched.
    skipped_ = false;
    if (tableContainer_) {
        tableContainer_->prepareForAppearance();
    }
}

void PLQFormStepViewController::viewDidLayoutSubviews() {
    PLQStepViewController::viewDidLayoutSubviews();
    if (tableContainer_) {
        // The header and footer depend on the width, which is known only once layout has run.
        tableContainer_->sizeHeaderAndFooterForNewWidth();
    }
}

void PLQFormStepViewController::viewDidAppear(bool animated) {
    PLQStepViewController::viewDidAppear(animated);
    ui::accessibility::post(ui::AccessibilityNotification::screenChanged);
    autoScrollCancelled_ = false;
}

void PLQFormStepViewController::viewWillDisappear(bool animated) {
    PLQStepViewController::viewWillDisappear(animated);
    // Read by shouldAutoScrollToNextSection, so that editing which ends because the page is
    // leaving does not put the focus into the next section.
    autoScrollCancelled_ = true;
}

void PLQFormStepViewController::viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) {
    PLQStepViewController::viewWillTransition(size, coordinator);
    // Goes through the cells kept by the controller, not the table's visible ones, so cells
    // scrolled out of sight learn the new width too.
    for (const auto& cell : formItemCells_) {
        cell->setExpectedLayoutWidth(size.width);
    }
}

bool PLQFormStepViewController::showValidityAlertWithMessage(const std::optional<std::string>& message) {
    // Once the page is skipped its answers are not used, so an invalid one raises no alert, and
    // false tells the caller that none was shown.
    if (skipped_) {
        return false;
    }
    return PLQStepViewController::showValidityAlertWithMessage(message);
}

void PLQFormStepViewController::skipForward() {
    // Set before the delegate is notified, because result() reads it and must already give null
    // answers by then. Validity alerts are held back from here on as well.
    skipped_ = true;
    notifyDelegateOnResultChange();
    PLQStepViewController::skipForward();
}

// Adds one question result for each answerable item to those the base class made. Start and end
// date of a question are the same moment: when it was last answered or cleared, or else the end of
// the step.
std::shared_ptr<PLQStepResult> PLQFormStepViewController::result() const {
    auto made = PLQStepViewController::result();
    const fnd::Date end = made->endDate.value_or(fnd::Date::now());
    auto results = made->results();
    for (const auto& item : formItems()) {
        fnd::Id answer;
        fnd::Date date = end;
        std::optional<fnd::Calendar> calendar;
        std::optional<fnd::TimeZone> zone;
        // An item without an identifier looks up the empty key; since setAnswer stores nothing
        // without an identifier, its answer is null.
        const std::string key = item->identifier().value_or("");
        // A skipped page reports the null value for all its items, even those with a saved answer,
        // with the calendar and time zone of now.
        if (skipped_) {
            answer = PLQNullAnswerValue();
            calendar = fnd::Calendar::current();
            zone = fnd::TimeZone::system();
        } else {
            answer = savedAnswer(item->identifier());
            if (auto found = savedAnswerDates_.find(key); found != savedAnswerDates_.end()) {
                date = found->second;
            }
            if (auto found = savedSystemCalendars_.find(key); found != savedSystemCalendars_.end()) {
                calendar = found->second;
            }
            if (auto found = savedSystemTimeZones_.find(key); found != savedSystemTimeZones_.end()) {
                zone = found->second;
            }
        }
        auto question = item->answerFormat()->resultWithIdentifier(item->identifier(), answer);
        if (question) {
            // Calendar and zone stay unset for an item that was not answered, and are passed on
            // that way.
            PLQAdjustQuestionResultForImpliedFormat(*question, item->impliedAnswerFormat(), calendar, zone);
            question->startDate = date;
            question->endDate = date;
            results.push_back(question);
        }
    }
    made->setResults(std::move(results));
    return made;
}

// --- Table

long PLQFormStepViewController::numberOfSections(ui::TableView&) {
    return long(sections_.size());
}

long PLQFormStepViewController::numberOfRows(ui::TableView&, long section) {
    return section >= 0 && std::size_t(section) < sections_.size()
               ? long(sections_[std::size_t(section)]->items().size())
               : 0;
}

// Returns null for a path outside the sections, so callers that get a path from the table must
// test the result or know that the row exists.
std::shared_ptr<PLQTableCellItem> PLQFormStepViewController::rowItem(const ui::IndexPath& indexPath) const {
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= sections_.size()) {
        return nullptr;
    }
    const auto& items = sections_[std::size_t(indexPath.section)]->items();
    return indexPath.row >= 0 && std::size_t(indexPath.row) < items.size() ? items[std::size_t(indexPath.row)]
                                                                           : nullptr;
}

// Picks the cell class by the implied question type. Null means that there is no form cell for the
// row, and cellForRow then falls back to a plain table cell.
std::shared_ptr<PLQFormItemCell>
PLQFormStepViewController::makeFormItemCell(const std::string& reuseIdentifier,
                                            const std::shared_ptr<PLQTableCellItem>& item, const fnd::Id& answer,
                                            double maxLabelWidth) {
    const auto& formItem = item->formItem();
    auto implied = formItem->impliedAnswerFormat();
    if (!implied) {
        return nullptr;
    }
    auto form = formStep();
    auto me = self();
    const bool valuePicker = std::dynamic_pointer_cast<const PLQValuePickerAnswerFormat>(implied) != nullptr;
    switch (implied->questionType()) {
    case PLQQuestionType::SingleChoice:
    case PLQQuestionType::MultipleChoice:
        // Ordinary choices get no form cell; their rows come from the section's choice group,
        // which cellForRow asks first.
        return valuePicker ? PLQFormItemCell::make<PLQFormItemPickerCell>(reuseIdentifier, form, formItem, answer,
                                                                          maxLabelWidth, me)
                           : nullptr;
    case PLQQuestionType::MultiplePicker:
    case PLQQuestionType::TimeOfDay:
    case PLQQuestionType::DateAndTime:
    case PLQQuestionType::Date:
        return PLQFormItemCell::make<PLQFormItemPickerCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth, me);
    case PLQQuestionType::Decimal:
    case PLQQuestionType::Integer:
        return PLQFormItemCell::make<PLQFormItemNumericCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth,
                                                             me);
    case PLQQuestionType::Text: {
        // Tested on the item's own format, not the implied one used for the other cases, and
        // before the multi-line test, so a confirmation field gets its own cell whatever its text
        // settings.
        if (std::dynamic_pointer_cast<PLQConfirmTextAnswerFormat>(formItem->answerFormat())) {
            return PLQFormItemCell::make<PLQFormItemConfirmTextCell>(reuseIdentifier, form, formItem, answer,
                                                                     maxLabelWidth, me);
        }
        auto text = std::dynamic_pointer_cast<const PLQTextAnswerFormat>(implied);
        if (text && text->multipleLines) {
            return PLQFormItemCell::make<PLQFormItemTextCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth,
                                                              me);
        }
        return PLQFormItemCell::make<PLQFormItemTextFieldCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth,
                                                               me);
    }
    case PLQQuestionType::Location:
        return PLQFormItemCell::make<PLQFormItemLocationCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth,
                                                              me);
    case PLQQuestionType::Currency:
        return PLQFormItemCell::make<PLQFormItemCurrencyCell>(reuseIdentifier, form, formItem, answer, maxLabelWidth,
                                                              me);
    default:
        return nullptr;
    }
}

std::shared_ptr<ui::TableViewCell> PLQFormStepViewController::cellForRow(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    // The identifier names one index path, such as "1-3" for section 1, row 3, so a cell is only
    // ever reused for the row it was made for. That is why a dequeued cell is returned without
    // being set up again and keeps what it shows.
    const std::string reuseIdentifier = std::to_string(indexPath.section) + "-" + std::to_string(indexPath.row);
    std::shared_ptr<ui::TableViewCell> cell = tableView.dequeueReusableCell(reuseIdentifier);
    if (cell) {
        cell->setNeedsDisplay();
        cell->setUserInteractionEnabled(true);
        return cell;
    }
    const auto& section = sections_.at(std::size_t(indexPath.section));
    auto item = rowItem(indexPath);
    const auto& formItem = item->formItem();
    auto answer = savedAnswer(formItem->identifier());
    // Rows count from 0: in a section of three, row 2 is the last because 2 + 1 equals 3. Besides
    // its use here, the mark later tells didAutoScrollToNextItem to go to the next section.
    const bool last = std::size_t(indexPath.row + 1) == section->items().size();
    const bool firstWithoutTitle = indexPath.row == 0 && !section->title();
    auto form = formStep();

    const auto& group = section->textChoiceCellGroup();
    if (group && group->containsIndexPath(indexPath)) {
        // The group holds the selection for all of its rows, so it gets the saved answer before it
        // is asked for a cell.
        group->setAnswer(answer);
        group->setDelegate(self());
        auto choiceCell = group->cellAtIndexPath(indexPath, reuseIdentifier);
        if (auto other = std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(choiceCell)) {
            // The cell with a free-text choice reports its typing and focus itself, in addition to
            // what the group reports.
            other->setDelegate(self());
        }
        choiceCell->setUseCardView(form->useCardView);
        choiceCell->setCardViewStyle(form->cardViewStyle);
        choiceCell->setIsLastItem(last);
        choiceCell->setIsFirstItemInSectionWithoutTitle(firstWithoutTitle);
        cell = choiceCell;
    } else {
        auto formCell = makeFormItemCell(reuseIdentifier, item, answer, section->maxLabelWidth());
        if (!formCell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::defaultStyle, reuseIdentifier);
        } else {
            // Kept so that viewWillTransition can reach the cell even when the table does not show
            // it.
            formItemCells_.push_back(formCell);
            formCell->setExpectedLayoutWidth(tableView.bounds().width());
            formCell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
            formCell->setDefaultAnswer(savedDefaults_ && formItem->identifier()
                                           ? savedDefaults_->objectForKey(*formItem->identifier())
                                           : nullptr);
            // The dictionary must exist before it is handed over; given null, the cell could not
            // see the answers that setAnswer stores later.
            if (!savedAnswers_) {
                savedAnswers_ = fnd::Dictionary::make();
            }
            formCell->setSavedAnswers(savedAnswers_);
            formCell->setUseCardView(form->useCardView);
            formCell->setCardViewStyle(form->cardViewStyle);
            formCell->setIsLastItem(last);
            formCell->setIsFirstItemInSectionWithoutTitle(firstWithoutTitle);
            cell = formCell;
        }
    }
    cell->setUserInteractionEnabled(true);
    return cell;
}

std::optional<std::string> PLQFormStepViewController::titleForFooter(ui::TableView&, long section) {
    auto form = formStep();
    // The form's footer text belongs under the last section only.
    if (!form || section + 1 != long(sections_.size())) {
        return std::nullopt;
    }
    return form->footerText;
}

std::optional<double> PLQFormStepViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return ui::TableView::automaticDimension;
}

std::optional<double> PLQFormStepViewController::heightForHeader(ui::TableView&, long section) {
    auto form = formStep();
    const auto& title = sections_.at(std::size_t(section))->title();
    // Only the first section can go without a header, and only when it has no title and the form
    // is not in card view.
    if ((form && form->useCardView) || !title.value_or("").empty() || section != 0) {
        return ui::TableView::automaticDimension;
    }
    // 0 counts as not answered by the table: a hair keeps the first untitled section without header.
    return 0.01;
}

std::optional<double> PLQFormStepViewController::heightForFooter(ui::TableView&, long section) {
    // The last footer carries the form's footer text and is sized to fit it; the others are gaps
    // of fixed height.
    if (section + 1 == long(sections_.size())) {
        return ui::TableView::automaticDimension;
    }
    return sectionFooterHeight;
}

std::shared_ptr<ui::View> PLQFormStepViewController::viewForHeader(ui::TableView&, long section) {
    const auto& tableSection = sections_.at(std::size_t(section));
    if (!tableSection->title()) {
        return nullptr;
    }
    std::shared_ptr<PLQLearnMoreView> learnMore;
    if (tableSection->learnMoreItem) {
        learnMore = PLQLearnMoreView::learnMoreViewWithItem(tableSection->learnMoreItem);
        learnMore->setDelegate(self());
    }
    bool multipleChoice = false;
    // The first row speaks for the whole section, since the rows of a choice question come from
    // one item.
    if (!tableSection->items().empty()) {
        auto implied = tableSection->items().front()->formItem()->impliedAnswerFormat();
        multipleChoice = implied && implied->questionType() == PLQQuestionType::MultipleChoice;
    }
    auto form = formStep();
    return PLQSurveyCardHeaderView::initWithTitle(tableSection->title(), tableSection->detailText, learnMore,
                                                  std::nullopt, tableSection->tagText, form && form->cardViewStyle == 1,
                                                  multipleChoice);
}

void PLQFormStepViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
    auto cell = tableView.cellForRow(indexPath);
    // A form cell takes the focus itself and is brought to the top. Other rows belong to a choice
    // group and first end whatever editing is going on, so the keyboard does not stay up over a
    // choice.
    if (auto formCell = std::dynamic_pointer_cast<PLQFormItemCell>(cell)) {
        formCell->becomeFirstResponder();
        scrollToTopLater(indexPath);
        return;
    }
    tableView.endEditing(false);
    const auto& group = sections_.at(std::size_t(indexPath.section))->textChoiceCellGroup();
    if (group) {
        group->didSelectCellAtIndexPath(indexPath);
    }
}

// --- Answer changes

void PLQFormStepViewController::answerDidChange() {
    // An edit takes back an earlier skip. This has to precede the notification, because result()
    // would otherwise still report null answers.
    skipped_ = false;
    updateButtonStates();
    notifyDelegateOnResultChange();
}

// A null answer removes the stored one, because setAnswer would ignore it and leave the old answer
// in place.
void PLQFormStepViewController::formItemCellAnswerDidChangeTo(PLQFormItemCell& cell, const fnd::Id& answer) {
    if (auto item = cell.formItem(); item && item->identifier()) {
        if (answer) {
            setAnswer(answer, item->identifier());
        } else {
            removeAnswerForIdentifier(item->identifier());
        }
    }
    answerDidChange();
    handleAutoScrollForNonKeyboardCell(std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this()));
    updateAnsweredSections();
}

void PLQFormStepViewController::answerChangedForIndexPath(const ui::IndexPath& indexPath) {
    auto item = rowItem(indexPath);
    const auto& group = sections_.at(std::size_t(indexPath.section))->textChoiceCellGroup();
    if (item && group) {
        const auto& formItem = item->formItem();
        const bool boolean = std::dynamic_pointer_cast<PLQBooleanAnswerFormat>(formItem->answerFormat()) != nullptr;
        // A yes/no question is shown as a group of choices, and its answer has its own accessor on
        // the group in place of the plain choice answer.
        auto answer = boolean ? group->answerForBoolean() : group->answer();
        if (formItem->identifier()) {
            if (answer) {
                setAnswer(answer, formItem->identifier());
            } else {
                removeAnswerForIdentifier(formItem->identifier());
            }
        }
    }
    answerDidChange();
    auto cell = tableView_ ? tableView_->cellForRow(indexPath) : nullptr;
    // The row with a free-text choice is left out: its user still has to type, so the page must
    // not move away.
    if (cell && !std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(cell)) {
        handleAutoScrollForNonKeyboardCell(cell);
    }
    // Comes last: handleAutoScrollForNonKeyboardCell moves on only while the section is not yet in
    // the set, and refreshing first would stop it from ever moving.
    updateAnsweredSections();
}

void PLQFormStepViewController::tableViewCellHeightUpdated() {
    if (tableView_) {
        tableView_->reloadData();
    }
}

void PLQFormStepViewController::formItemCellInvalidInputAlertWithMessage(PLQFormItemCell&, const std::string& message) {
    showValidityAlertWithMessage(message);
}

void PLQFormStepViewController::formItemCellInvalidInputAlertWithTitle(PLQFormItemCell&, const std::string& title,
                                                                       const std::string& message) {
    showValidityAlertWithTitle(title, message);
}

void PLQFormStepViewController::learnMoreButtonPressedWithStep(
    const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    presentLearnMoreStep(step);
}

std::shared_ptr<ui::TableViewCell>
PLQFormStepViewController::currentFirstResponderCellForTableContainerView(PLQTableContainerView&) {
    return currentFirstResponderCell_;
}

// --- Keyboard and scrolling

void PLQFormStepViewController::keyboardDidShow(const fnd::Notification& notification) {
    // With no cell of this page being edited, the keyboard belongs to something else and the table
    // is left alone.
    if (!currentFirstResponderCell_ || !tableView_) {
        return;
    }
    const auto* frame = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    if (!frame) {
        return;
    }
    const auto cellFrame = currentFirstResponderCell_->frame();
    if (std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(currentFirstResponderCell_)) {
        // The keyboard's frame is converted into the view's coordinates before it is compared, and
        // its converted height becomes the inset.
        const auto keyboard = view()->convertFrom(*frame, nullptr);
        if (cellFrame.maxY() >= keyboard.minY()) {
            tableView_->setContentInset({0, 0, keyboard.height(), 0});
            if (auto path = tableView_->indexPathForCell(*currentFirstResponderCell_)) {
                tableView_->scrollToRow(*path, ui::TableViewScrollPosition::bottom, true);
            }
        }
        return;
    }
    // The bottom inset gives the table room to scroll the row clear of the keyboard. In a view 800
    // high with a keyboard of 300, a cell whose bottom is at 560 reaches the limit of 500 and gets
    // the inset; one that ends at 420 does not.
    if (cellFrame.maxY() >= view()->frame().height() - frame->height()) {
        tableView_->setContentInset({0, 0, frame->height() + keyboardInsetAllowance, 0});
    }
}

void PLQFormStepViewController::keyboardWillHide(const fnd::Notification&) {
    if (tableView_) {
        // Must return to zero: scrollToTopLater takes a bottom inset of 0 as the sign that no
        // keyboard is up.
        tableView_->setContentInset({});
    }
    if (tableContainer_) {
        tableContainer_->scrollToTopWhenPageFits(true);
    }
}

void PLQFormStepViewController::formItemCellDidBecomeFirstResponder(PLQFormItemCell& cell) {
    // The cell that had the focus may not have resigned yet, so its highlight is removed here,
    // before the field is overwritten and the old cell can no longer be reached.
    if (auto editing = std::dynamic_pointer_cast<PLQFormItemTextFieldBasedCell>(currentFirstResponderCell_)) {
        editing->removeEditingHighlight();
    }
    currentFirstResponderCell_ = std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this());
    // A cell that is not in the table at this moment has no place to scroll to.
    if (tableView_ && tableView_->indexPathForCell(cell)) {
        tableContainer_->scrollCellVisible(currentFirstResponderCell_, true);
    }
}

void PLQFormStepViewController::textChoiceOtherCellDidBecomeFirstResponder(PLQChoiceOtherViewCell& cell) {
    currentFirstResponderCell_ = std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this());
    if (tableView_ && tableView_->indexPathForCell(cell)) {
        tableContainer_->scrollCellVisible(currentFirstResponderCell_, true);
    }
}

void PLQFormStepViewController::textChoiceOtherCellDidResignFirstResponder(PLQChoiceOtherViewCell& cell) {
    // The next cell may already have taken the focus and stored itself here, so the field is
    // cleared only if it still names this cell.
    if (currentFirstResponderCell_.get() == &cell) {
        currentFirstResponderCell_.reset();
    }
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    if (path) {
        if (const auto& group = sections_.at(std::size_t(path->section))->textChoiceCellGroup()) {
            group->textViewDidResignResponderForCellAtIndexPath(*path);
        }
    }
}

void PLQFormStepViewController::textChoiceOtherCellTextDidChange(PLQChoiceOtherViewCell& cell) {
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    if (path) {
        if (const auto& group = sections_.at(std::size_t(path->section))->textChoiceCellGroup()) {
            group->textViewDidChangeForCellAtIndexPath(*path);
        }
    }
}

// Asking this question also moves the focus: when the next row or section can take typing, it is
// made first responder here and the keyboard stays up for it.
bool PLQFormStepViewController::formItemCellShouldDismissKeyboard(PLQFormItemCell& cell) {
    return !didAutoScrollToNextItem(cell);
}

// A missing cell and a choice cell both give None, which doesTableCellTypeUseKeyboard rejects, so
// callers need no null test of their own.
PLQQuestionType PLQFormStepViewController::keyboardTypeOf(const std::shared_ptr<ui::TableViewCell>& cell) {
    auto formCell = std::dynamic_pointer_cast<PLQFormItemCell>(cell);
    auto implied = formCell && formCell->formItem() ? formCell->formItem()->impliedAnswerFormat() : nullptr;
    return implied ? implied->questionType() : PLQQuestionType::None;
}

bool PLQFormStepViewController::didAutoScrollToNextItem(PLQFormItemCell& cell) {
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    // The next row taking the focus ends this row's editing once more; that end keeps the focus where it goes.
    if (!path || movingFocus_) {
        return false;
    }
    if (cell.isLastItem()) {
        // The last row of a section can only hand the focus to the first row of the next one.
        if (!shouldAutoScrollToNextSection(*path)) {
            return false;
        }
        tableView_->deselectRow(*path, false);
        // Raised only around the focus change, during which the cell losing the focus may ask
        // again; left raised, it would block later moves.
        movingFocus_ = true;
        autoScrollToNextSection(*path);
        movingFocus_ = false;
        return true;
    }
    const auto next = ui::IndexPath::forRow(path->row + 1, path->section);
    auto nextCell = tableView_->cellForRow(next);
    // Pickers, choices and rows for which the table gives no cell end the chain, and the keyboard
    // is dismissed.
    if (!doesTableCellTypeUseKeyboard(keyboardTypeOf(nextCell))) {
        return false;
    }
    tableView_->deselectRow(*path, false);
    if (auto formCell = std::dynamic_pointer_cast<PLQFormItemCell>(nextCell)) {
        movingFocus_ = true;
        formCell->becomeFirstResponder();
        movingFocus_ = false;
        scrollToTopLater(next);
    }
    return true;
}

// Decides where the page goes when a field loses the focus. In the last row of a last section
// still without an answer, the footer with the buttons is brought into view; after the return key,
// the row below the field is scrolled up if the section has one.
void PLQFormStepViewController::formItemCellDidResignFirstResponder(PLQFormItemCell& cell) {
    if (currentFirstResponderCell_.get() == &cell) {
        currentFirstResponderCell_.reset();
    }
    auto path = tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    if (!path) {
        return;
    }
    const long section = path->section;
    // answeredSections_ is as it was after the last refresh, so this applies only when the section
    // had no answer then.
    if (cell.isLastItem() && section + 1 == long(sections_.size()) && !answeredSections_.contains(section)) {
        if (cell.editingEndsWithReturn()) {
            scrollTableFooterIntoView();
        } else {
            // Unless the edit ended because another field was tapped, which then holds the focus.
            dispatch::Queue::main().async([screen = self()] {
                if (!screen->currentFirstResponderCell_) {
                    screen->scrollTableFooterIntoView();
                }
            });
        }
    }
    // Only the return key moves on (the focus itself moves in didAutoScrollToNextItem); a tap on another field
    // leaves the table where that field is.
    if (!cell.editingEndsWithReturn()) {
        return;
    }
    if (std::size_t(path->row + 1) < sections_.at(std::size_t(path->section))->items().size()) {
        scrollToTopLater(ui::IndexPath::forRow(path->row + 1, path->section));
    }
}

// True only when the first row of the next section is a cell typed into with the keyboard. Other
// kinds of section are scrolled to by the caller without taking the focus.
bool PLQFormStepViewController::shouldAutoScrollToNextSection(const ui::IndexPath& indexPath) {
    if (!tableView_ || autoScrollCancelled_) {
        return false;
    }
    auto cell = tableView_->cellForRow(ui::IndexPath::forRow(0, indexPath.section + 1));
    return std::dynamic_pointer_cast<PLQFormItemCell>(cell) && doesTableCellTypeUseKeyboard(keyboardTypeOf(cell));
}

void PLQFormStepViewController::autoScrollToNextSection(const ui::IndexPath& indexPath) {
    const auto next = ui::IndexPath::forRow(0, indexPath.section + 1);
    if (auto cell = tableView_ ? tableView_->cellForRow(next) : nullptr) {
        cell->becomeFirstResponder();
    }
    scrollToTopLater(next);
}

// Moves the page on after a choice. With three sections, a first answer in section 0 puts the
// focus into section 1 if that starts with a keyboard field, or else scrolls to its first row; a
// first answer in section 2 shows the footer buttons.
void PLQFormStepViewController::handleAutoScrollForNonKeyboardCell(const std::shared_ptr<ui::TableViewCell>& cell) {
    if (!cell || std::dynamic_pointer_cast<PLQFormItemCell>(cell) || !tableView_) {
        return;
    }
    auto path = tableView_->indexPathForCell(*cell);
    if (!path) {
        return;
    }
    const auto& group = sections_.at(std::size_t(path->section))->textChoiceCellGroup();
    // With multiple choice the user may want to tick more, so only a single choice moves the page.
    if (!group || !group->answerFormat() || group->answerFormat()->style() != PLQChoiceAnswerStyle::SingleChoice) {
        return;
    }
    const long section = path->section;
    const bool lastSection = section + 1 == long(sections_.size());
    const bool answered = answeredSections_.contains(section);
    // Only the first answer moves the page; changing it later leaves the table where it is.
    if (answered) {
        return;
    }
    if (!lastSection && shouldAutoScrollToNextSection(*path)) {
        autoScrollToNextSection(*path);
    } else if (lastSection) {
        scrollTableFooterIntoView();
    } else {
        scrollToTopLater(ui::IndexPath::forRow(0, section + 1));
    }
}

void PLQFormStepViewController::scrollToTopLater(const ui::IndexPath& indexPath) {
    // The table is looked up when the block runs, not when it is queued, because stepDidChange may
    // have replaced or removed it in the meantime. The block holds the screen, so the screen lives
    // at least until then.
    dispatch::Queue::main().asyncAfter(dispatch::Seconds(autoScrollDelay), [screen = self(), indexPath] {
        auto table = screen->tableView_;
        // On a page that fits, with no keyboard's inset, the row is in view: scrolling it up could only use the
        // footer's slack and push the header under the navigation bar.
        bool fits = screen->tableContainer_ && screen->tableContainer_->pageFits();
        if (table && !(fits && table->contentInset().bottom == 0)) {
            table->scrollToRow(indexPath, ui::TableViewScrollPosition::top, true);
        }
    });
}

void PLQFormStepViewController::scrollTableFooterIntoView() {
    if (tableContainer_) {
        tableContainer_->scrollFooterButtonsVisible(true);
    }
}

// --- Plain section titles

ui::Font PLQFormSectionTitleLabel::defaultFont() const {
    // Follows the headline style at 3 points less: a headline of 17 points gives 14.
    return ui::Font::systemFont(ui::Font::preferredFont(ui::TextStyle::headline).pointSize() - 3);
}

std::shared_ptr<PLQFormSectionHeaderView>
PLQFormSectionHeaderView::initWithTitle(std::optional<std::string> title,
                                        const std::shared_ptr<ui::TableView>& tableView, bool firstSection) {
    auto view = std::make_shared<PLQFormSectionHeaderView>();
    // Kept weakly, since the table may own this header; updateConstraints therefore has to test
    // whether it still exists.
    view->tableView_ = tableView;
    view->firstSection_ = firstSection;
    view->setBackgroundColor(ui::Color::white());
    view->titleLabel_ = PLQFormSectionTitleLabel::create();
    view->titleLabel_->setText(std::move(title));
    view->titleLabel_->setNumberOfLines(0);
    view->titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(view->titleLabel_);
    // Runs last, because it reads firstSection_ and its constraints need the label to be inside
    // the view already.
    view->setUpConstraints();
    return view;
}

// The label's baselines set the view's height. A one-line title has first and last baseline in
// common, so the height is 20 + 10 = 30 in the first section and 40 + 10 = 50 in later ones;
// further lines add their own height.
void PLQFormSectionHeaderView::setUpConstraints() {
    // Starts flush with the edge and is kept in a field so that updateConstraints can move it.
    leftMarginConstraint_ = titleLabel_->leftAnchor().constraintEqualTo(leftAnchor());
    ui::LayoutConstraint::activate({
        titleLabel_->firstBaselineAnchor().constraintEqualTo(topAnchor(), firstSection_ ? 20 : 40),
        leftMarginConstraint_,
        titleLabel_->lastBaselineAnchor().constraintEqualTo(bottomAnchor(), -10),
        titleLabel_->rightAnchor().constraintEqualTo(rightAnchor(), -4),
    });
}

void PLQFormSectionHeaderView::updateConstraints() {
    View::updateConstraints();
    if (auto table = tableView_.lock(); table && leftMarginConstraint_) {
        // Taken from the table anew on each pass, so the title stays in line with the table's left
        // margin when that changes.
        leftMarginConstraint_->setConstant(table->layoutMargins().left);
    }
}

} // namespace pollaris
