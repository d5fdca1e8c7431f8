/*
 * Turns a Pollaris step into a workflow screen: the step goes to the screen-maker lookup with a
 * new result under its own identifier, and a lookup that yields nothing becomes an exception, so
 * callers never receive null.
 */
#include "Pollaris/Common/Screens/PLQStepAdapter.h"

#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"
#include "foundation/Exception.h"

#include <utility>

namespace pollaris {

PLQStepAdapter::PLQStepAdapter(std::shared_ptr<PLQStep> step) : step_(std::move(step)) {}

std::shared_ptr<brivant::StepViewController> PLQStepAdapter::instantiateViewController() {
    if (auto screen = instantiateStepViewControllerWithResult(step_, PLQStepResult::create(step_->identifier()))) {
        return screen;
    }
    throw fnd::Exception(std::string(fnd::ExceptionName::internalInconsistency),
                         "No screen for the step class's screen class " +
                             std::string(step_->stepViewControllerClass()));
}

} // namespace pollaris
