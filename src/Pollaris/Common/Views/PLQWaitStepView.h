#pragma once

#include "Pollaris/Common/Views/PLQStepView.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ProgressView.h"

#include <cstdint>
#include <memory>

namespace pollaris {

// A wait page: a spinning indicator (type 0) or a progress bar (type 1) under the centred text.
class PLQWaitStepView : public fnd::Subclass<PLQWaitStepView, PLQStepContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQWaitStepView>& builder) { builder.name("PLQWaitStepView"); }
    static std::shared_ptr<PLQWaitStepView> initWithIndicatorType(std::int64_t indicatorType);
    using Subclass::Subclass;

    std::int64_t indicatorType() const { return indicatorType_; }
    // None unless the type is 1.
    const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicator_; }

private:
    std::int64_t indicatorType_ = 0;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::ProgressView> progressView_;
};

} // namespace pollaris
