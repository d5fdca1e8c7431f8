#pragma once

#include "Workflow/StepViewController.h"

namespace testsupport {

// A step screen's runner stand-in that counts the forward moves it is asked for and answers the rest plainly.
class ForwardCountingStepDelegate : public brivant::StepViewControllerDelegate {
public:
    explicit ForwardCountingStepDelegate(bool hasNext = false) : hasNext(hasNext) {}

    int forward = 0;
    bool hasNext;

    void bvStepViewControllerWillAppear(brivant::StepViewController&) override {}
    void bvStepViewController(brivant::StepViewController&, brivant::NavigationDirection direction) override {
        forward += direction == brivant::NavigationDirection::forward;
    }
    void bvStepViewControllerDidFail(brivant::StepViewController&, const std::optional<fnd::Error>&) override {}
    bool bvStepViewControllerHasPreviousStep(brivant::StepViewController&) override { return false; }
    bool bvStepViewControllerHasNextStep(brivant::StepViewController&) override { return hasNext; }
    bool bvStepViewControllerShouldHideBackButton(brivant::StepViewController&) override { return false; }
};

} // namespace testsupport
