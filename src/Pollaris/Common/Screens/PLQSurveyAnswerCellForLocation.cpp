/*
 * Answers a location question by filling the cell with a PLQLocationSelectionView and acting as
 * its delegate. Answers set from outside flow through answerDidChange into the view; the view's
 * own changes and failures come back through the delegate methods and go on to the base class.
 * Everything except the height calculation needs selectionView_, so prepareView has to run first,
 * as the base class's setup ensures.
 */
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForLocation.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"

namespace pollaris {

namespace {

constexpr int locationCellMapHeightMetric = 35;

} // namespace

void PLQSurveyAnswerCellForLocation::prepareView() {
    auto step = this->step();
    auto format = std::dynamic_pointer_cast<PLQLocationAnswerFormat>(step ? step->answerFormat : nullptr);
    // Without a step, or with an answer format of another kind, the current location is not used.
    const bool useCurrentLocation = format ? format->useCurrentLocation : false;
    // The table sets the separator inset only when the row shows, after this: the text takes the inset it will get.
    const double leading = separatorInset() ? separatorInset()->left
                                            : PLQStandardLeftMarginForTableViewCell(shared_from_this());
    selectionView_ = PLQLocationSelectionView::create(false, useCurrentLocation, leading);
    selectionView_->setDelegate(std::static_pointer_cast<PLQSurveyAnswerCellForLocation>(shared_from_this()));
    selectionView_->setTintColor(tintColor());
    addSubview(selectionView_);
    setUpConstraints();
}

void PLQSurveyAnswerCellForLocation::setUpConstraints() {
    selectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"_selectionView", selectionView_}};
    auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat("V:|[_selectionView]|", {}, {}, views);
    auto horizontal = ui::LayoutConstraint::constraintsWithVisualFormat("H:|[_selectionView]|", {}, {}, views);
    constraints.insert(constraints.end(), horizontal.begin(), horizontal.end());
    // Asks for far more width than a row has, at a priority below required. The view is stretched
    // until the edge constraints stop it; as a required constraint this would conflict with them.
    auto wide = selectionView_->widthAnchor().constraintGreaterThanOrEqualToConstant(20000);
    wide->setPriority(750);
    constraints.push_back(wide);
    ui::LayoutConstraint::activate(constraints);
}

// The placeholder comes from the implied location format, else from the step, else from the
// localized default. One that is set but empty still counts and stops the search.
void PLQSurveyAnswerCellForLocation::answerDidChange() {
    selectionView_->setAnswer(answer());
    auto step = this->step();
    std::optional<std::string> placeholder;
    if (auto implied =
            std::dynamic_pointer_cast<const PLQLocationAnswerFormat>(step ? step->impliedAnswerFormat() : nullptr)) {
        placeholder = implied->placeholder;
    }
    if (!placeholder && step) {
        placeholder = step->placeholder;
    }
    selectionView_->setPlaceholderText(placeholder ? *placeholder : PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"));
}

double PLQSurveyAnswerCellForLocation::suggestedCellHeightForView(const std::shared_ptr<ui::View>& view) const {
    (void)view;
    // The base class's height constraints call this override. With a metric of 200, a field of 40
    // and a margin of 1, the height is 200 + 40 + 2 = 242.
    return PLQGetMetricForWindow(locationCellMapHeightMetric, nullptr) + PLQLocationSelectionView::textFieldHeight() +
           2 * PLQLocationSelectionView::textFieldBottomMargin();
}

bool PLQSurveyAnswerCellForLocation::becomeFirstResponder() {
    // The cell passes focus on and returns the view's own result, without asking the base class.
    return selectionView_->becomeFirstResponder();
}

void PLQSurveyAnswerCellForLocation::locationSelectionViewDidChange(PLQLocationSelectionView& view) {
    // plq_setAnswer does not lead back to answerDidChange, so the view is not handed the answer it
    // has just reported.
    plq_setAnswer(view.answer());
}

void PLQSurveyAnswerCellForLocation::locationSelectionViewDidFailWithErrorTitle(PLQLocationSelectionView& view,
                                                                                const std::string& title,
                                                                                const std::string& message) {
    (void)view;
    // Only the alert is raised; the stored answer stays as it was.
    showValidityAlertWithTitle(title, message);
}

} // namespace pollaris
