#include "Pollaris/Common/Screens/PLQStepAdapter.h"

#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"
#include "Workflow/UnsupportedStep.h"

#include <utility>

namespace pollaris {

PLQStepAdapter::PLQStepAdapter(std::shared_ptr<PLQStep> step, std::string type)
    : step_(std::move(step)), type_(std::move(type)) {}

std::shared_ptr<brivant::StepViewController> PLQStepAdapter::instantiateViewController() {
    if (auto screen = instantiateStepViewControllerWithResult(step_, PLQStepResult::create(step_->identifier()))) {
        return screen;
    }
    return std::make_shared<brivant::UnsupportedStep>(step_->identifier(), type_, theme())->instantiateViewController();
}

} // namespace pollaris
