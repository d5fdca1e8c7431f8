/*
 * Base behaviour for cells that take a typed or picked answer: it keeps the answer, passes changes
 * and validity alerts to a delegate, and moves the surrounding table out of the keyboard's way.
 * Setup runs from initWithStep through setStep to prepareView, where subclasses build their views,
 * and ends in setAnswer, which has them show the answer. Answers from the user come in through
 * plq_setAnswer instead and go out to the delegate. Step and delegate are held weakly, so either
 * may be gone by the time it is used.
 */
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TableView.h"

#include <algorithm>

namespace pollaris {

namespace {

constexpr int answerCellHeightMetric = 23;

// The search starts at the view itself, so a view that already is a T is its own match. A null
// view gives null.
template <class T> std::shared_ptr<T> answerCellAncestor(std::shared_ptr<ui::View> view) {
    for (; view; view = view->superview()) {
        if (auto found = std::dynamic_pointer_cast<T>(view)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

PLQSurveyAnswerCell::~PLQSurveyAnswerCell() {
    // Removal goes by raw address because shared_from_this() no longer works once the destructor
    // runs.
    fnd::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void PLQSurveyAnswerCell::initWithStep(const std::shared_ptr<PLQQuestionStep>& step, fnd::Id answer,
                                       const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
    delegate_ = delegate;
    answer_ = answer;
    // Must come before setAnswer, whose answerDidChange may use views that prepareView creates.
    // Until then answer_ is the caller's own object, not a copy.
    setStep(step);
    // The answer given, even when building reported another one.
    setAnswer(answer);
    setClipsToBounds(true);
}

void PLQSurveyAnswerCell::setStep(const std::shared_ptr<PLQQuestionStep>& step) {
    // Stored first because prepareView overrides read the step back through step().
    step_ = step;
    prepareView();
}

void PLQSurveyAnswerCell::prepareView() {
    if (textField() || textView()) {
        registerForKeyboardNotifications();
    }
}

void PLQSurveyAnswerCell::storeAnswerCopy(const fnd::Id& answer) {
    // The copy keeps later changes to the caller's object out of the cell. A null answer clears
    // the stored one.
    answer_ = answer ? answer->copy() : nullptr;
}

void PLQSurveyAnswerCell::setAnswer(const fnd::Id& answer) {
    storeAnswerCopy(answer);
    answerDidChange();
}

// Does not call answerDidChange, so a view that reports its own change is not set again from here.
// The delegate receives the object passed in, not the stored copy.
void PLQSurveyAnswerCell::plq_setAnswer(const fnd::Id& answer) {
    storeAnswerCopy(answer);
    reportAnswer(answer, true);
}

void PLQSurveyAnswerCell::reportAnswer(const fnd::Id& answer, bool dueUserAction) {
    if (auto delegate = this->delegate()) {
        delegate->answerCellAnswerDidChangeTo(*this, answer, dueUserAction);
    }
}

double PLQSurveyAnswerCell::suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const {
    return PLQGetMetricForWindow(answerCellHeightMetric, view ? view->window() : nullptr);
}

std::vector<ui::LayoutConstraintPtr>
PLQSurveyAnswerCell::suggestedCellHeightConstraintsForView(const std::shared_ptr<ui::View>& view) {
    // The height is set on the cell; the view only decides which window the metric is taken for.
    auto height = heightAnchor().constraintEqualToConstant(suggestedCellHeightForView(view));
    height->setPriority(750);
    return {height};
}

// The view must not be null, unlike in suggestedCellHeightForView.
ui::LayoutConstraintPtr PLQSurveyAnswerCell::fullWidthLayoutConstraint(const std::shared_ptr<ui::View>& view) {
    auto width = view->widthAnchor().constraintEqualToConstant(10000);
    width->setPriority(251);
    return width;
}

void PLQSurveyAnswerCell::showValidityAlertWithMessage(const std::string& message) {
    if (auto delegate = this->delegate()) {
        delegate->answerCellInvalidInputAlertWithMessage(*this, message);
    }
}

void PLQSurveyAnswerCell::showValidityAlertWithTitle(const std::string& title, const std::string& message) {
    if (auto delegate = this->delegate()) {
        delegate->answerCellInvalidInputAlertWithTitle(*this, title, message);
    }
}

// --- Keyboard

void PLQSurveyAnswerCell::registerForKeyboardNotifications() {
    auto center = fnd::NotificationCenter::defaultCenter();
    // Drops earlier registrations, so running prepareView again does not make each notification
    // arrive twice.
    center->removeObserver(static_cast<const void*>(this));
    // Needs a cell already owned by a shared_ptr, so this cannot be called from a constructor.
    auto self = std::static_pointer_cast<PLQSurveyAnswerCell>(shared_from_this());
    center->addObserver(self, &PLQSurveyAnswerCell::keyboardWillAppear, ui::KeyboardNotifications::willShow);
    center->addObserver(self, &PLQSurveyAnswerCell::keyboardWillHide, ui::KeyboardNotifications::willHide);
}

std::shared_ptr<ui::View> PLQSurveyAnswerCell::keyboardInput() const {
    if (auto view = textView()) {
        return view;
    }
    return textField();
}

void PLQSurveyAnswerCell::keyboardWillAppear(const fnd::Notification& notification) {
    auto input = keyboardInput();
    if (!input) {
        return;
    }
    auto row = answerCellAncestor<ui::TableViewCell>(input);
    auto table = row ? answerCellAncestor<ui::TableView>(row) : nullptr;
    if (!table) {
        return;
    }
    cachedContentInsets_ = table->contentInset();
    cachedScrollIndicatorInsets_ = table->verticalScrollIndicatorInsets();

    const auto* keyboard = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    // A keyboard 344 points high gives an inset of 300. In a table 800 points high that leaves a
    // visibleHeight of 500 below.
    const double inset = (keyboard ? keyboard->height() : 0) - keyboardAccessoryAllowance;
    const ui::EdgeInsets insets{0, 0, inset, 0};
    table->setContentInset(insets);
    table->setVerticalScrollIndicatorInsets(insets);

    const double visibleHeight = table->frame().height() - inset;
    const auto rowFrame = row->frame();
    // With 500 visible, a 50 point row at y 900 gives 900 - 500 + 55 = 455, putting its top 55
    // points above the visible bottom. A 600 point row cannot fit, so 900 - 250 = 650 puts its top
    // in the middle.
    double offsetY = visibleHeight > rowFrame.height() ? rowFrame.minY() - visibleHeight + rowVisibleMargin
                                                       : rowFrame.minY() - visibleHeight / 2;
    // A row near the top gives a negative offset, such as 100 - 500 + 55 = -345; the clamp keeps
    // the table at its start.
    table->setContentOffset({rowFrame.minX(), std::max(offsetY, 0.0)}, false);
}

void PLQSurveyAnswerCell::keyboardWillHide(const fnd::Notification& notification) {
    (void)notification;
    auto input = keyboardInput();
    auto table = input ? answerCellAncestor<ui::TableView>(input) : nullptr;
    if (!table) {
        return;
    }
    const auto contentInsets = cachedContentInsets_;
    const auto indicatorInsets = cachedScrollIndicatorInsets_;
    // The closure owns the table and copies of the insets and does not capture the cell, so it can
    // run after the cell is gone.
    ui::View::animate(insetRestoreDuration, 0, {}, [table, contentInsets, indicatorInsets] {
        if (table->contentInset() != contentInsets) {
            table->setContentInset(contentInsets);
        }
        if (table->verticalScrollIndicatorInsets() != indicatorInsets) {
            table->setVerticalScrollIndicatorInsets(indicatorInsets);
        }
    });
}

} // namespace pollaris
