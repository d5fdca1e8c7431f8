#include "Pollaris/Common/Views/PLQWaitStepView.h"

namespace pollaris {

std::shared_ptr<PLQWaitStepView> PLQWaitStepView::initWithIndicatorType(std::int64_t indicatorType) {
    auto view = std::make_shared<PLQWaitStepView>();
    view->init_PLQStepContainerView();
    view->indicatorType_ = indicatorType;
    if (indicatorType == 0) {
        view->activityIndicator_ =
            std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::medium);
        view->activityIndicator_->startAnimating();
        view->setCustomContentView(view->activityIndicator_);
    } else if (indicatorType == 1) {
        view->progressView_ = std::make_shared<ui::ProgressView>();
        view->setCustomContentView(view->progressView_);
    }
    // An empty text label, so that the page's text keeps the centring once it is set; empty, it takes no space.
    view->stepContentView()->setStepText("");
    view->stepContentView()->textLabel()->setTextAlignment(ui::TextAlignment::center);
    return view;
}

} // namespace pollaris
