#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForPicker.h"

namespace pollaris {

namespace {

bool isDontKnow(const fnd::Id& answer) {
    return answer && answer == PLQDontKnowAnswer::answer();
}

} // namespace

double PLQSurveyAnswerCellForPicker::suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const {
    (void)view;
    return cellHeight;
}

void PLQSurveyAnswerCellForPicker::prepareView() {
    PLQSurveyAnswerCell::prepareView();
    loadPicker();
    valueChangedByUser_ = false;
}

void PLQSurveyAnswerCellForPicker::loadPicker() {
    if (picker_) {
        return;
    }
    auto step = this->step();
    auto implied = step ? std::const_pointer_cast<PLQAnswerFormat>(step->impliedAnswerFormat()) : nullptr;
    auto self = std::static_pointer_cast<PLQSurveyAnswerCellForPicker>(shared_from_this());
    loadedWithDontKnow_ = isDontKnow(answer());
    picker_ = PLQPicker::pickerWithAnswerFormat(implied, answer(), self);
    if (!picker_) {
        loadedWithDontKnow_ = false;
        return;
    }
    auto wheel = picker_->pickerView();
    wheel->setBackgroundColor(ui::Color::secondarySystemGroupedBackground());
    // The picker may report the value it shows now; that report counts as the user's.
    picker_->pickerWillAppear();
    addSubview(wheel);
    if (step && step->answerFormat && step->answerFormat->shouldShowDontKnowButton() && !dontKnowButton_) {
        setupDontKnowButton();
    }
    loadedWithDontKnow_ = false;
    setupConstraintsForView(wheel);
}

void PLQSurveyAnswerCellForPicker::setupDontKnowButton() {
    auto step = this->step();
    if (!dontKnowButton_) {
        dontKnowButton_ = PLQMakeDontKnowButton(
            std::static_pointer_cast<PLQSurveyAnswerCellForPicker>(shared_from_this()),
            step && step->answerFormat ? step->answerFormat->customDontKnowButtonText : std::nullopt);
        addSubview(dontKnowButton_);
    }
    if (!dividerView_) {
        dividerView_ = std::make_shared<ui::View>();
        dividerView_->setBackgroundColor(ui::Color::separator());
        dividerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(dividerView_);
    }
    // The wheel's report on appearing replaced a don't-know answer; the button still shows it.
    if (isDontKnow(answer()) || loadedWithDontKnow_) {
        dontKnowButtonWasPressed();
    }
}

void PLQSurveyAnswerCellForPicker::dontKnowButtonWasPressed() {
    if (!dontKnowButton_ || dontKnowButton_->isDontKnowButtonActive()) {
        return;
    }
    dontKnowButton_->setButtonActive();
    plq_setAnswer(PLQDontKnowAnswer::answer());
    if (picker_) {
        picker_->setAnswer(nullptr);
    }
}

void PLQSurveyAnswerCellForPicker::setupConstraintsForView(const std::shared_ptr<ui::View>& view) {
    if (!view) {
        return;
    }
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The cell's suggested height holds at the priority a wheel resists compression with; it wins the tie, whatever
    // order the layout solved in.
    view->setContentCompressionResistancePriority(ui::LayoutPriority(749), ui::LayoutAxis::vertical);
    std::vector<ui::LayoutConstraintPtr> constraints{
        view->centerXAnchor().constraintEqualTo(centerXAnchor()),
        view->topAnchor().constraintEqualTo(topAnchor()),
    };
    // A wheel of values has no width of its own: without one it collapsed to nothing at the cell's centre, its rows
    // drawn from there on. It spans the cell, as a date wheel (which has a width) does not.
    if (view->intrinsicContentSize().width == ui::View::noIntrinsicMetric) {
        constraints.push_back(view->widthAnchor().constraintEqualTo(widthAnchor()));
    } else {
        // A date wheel's own width is a wide phone's: on a narrower card it narrows instead of running past the edges.
        constraints.push_back(view->widthAnchor().constraintLessThanOrEqualTo(widthAnchor()));
    }
    if (dontKnowButton_ && dividerView_) {
        auto area = PLQDontKnowAreaConstraints(*this, *dividerView_, *dontKnowButton_, view->bottomAnchor(),
                                               dividerTopSpacing, buttonTopSpacing);
        constraints.insert(constraints.end(), area.begin(), area.end());
        constraints.push_back(dontKnowButton_->bottomAnchor().constraintEqualTo(bottomAnchor(), -buttonBottomSpacing));
    } else {
        constraints.push_back(view->bottomAnchor().constraintEqualTo(bottomAnchor()));
    }
    ui::LayoutConstraint::activate(constraints);
}

void PLQSurveyAnswerCellForPicker::answerDidChange() {
    if (isDontKnow(answer()) || !picker_) {
        return;
    }
    picker_->setAnswer(answer());
}

void PLQSurveyAnswerCellForPicker::pickerAnswerDidChangeTo(PLQPicker& picker, const fnd::Id& answer) {
    (void)picker;
    (void)answer;
    valueChangedDueUserAction(true);
}

void PLQSurveyAnswerCellForPicker::valueChangedDueUserAction(bool dueUserAction) {
    if (dueUserAction) {
        valueChangedByUser_ = true;
        if (dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive()) {
            dontKnowButton_->setButtonInactive();
        }
    }
    plq_setAnswer(picker_ ? picker_->answer() : nullptr);
}

void PLQSurveyAnswerCellForPicker::plq_setAnswer(const fnd::Id& answer) {
    storeAnswerCopy(answer);
    reportAnswer(answer, valueChangedByUser_);
}

} // namespace pollaris
