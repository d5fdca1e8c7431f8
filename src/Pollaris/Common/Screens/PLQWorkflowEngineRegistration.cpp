/*
 * Hands the workflow engine two makers, lambdas without captures that wrap what they are given, a
 * step in a PLQStepAdapter and a runner in a StepViewControllerDelegateBridge, and return it as a
 * pointer to the engine's own base type.
 */
#include "Pollaris/Common/Screens/PLQWorkflowEngineRegistration.h"

#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Common/Screens/StepViewControllerDelegateBridge.h"
#include "Workflow/BVWorkflowViewController.h"
#include "Workflow/PollarisStepFactory.h"

namespace pollaris {

void PLQRegisterWithWorkflowEngine() {
    brivant::PollarisStepFactory::registerStepAdapterMaker(
        [](const std::shared_ptr<PLQStep>& step) -> std::shared_ptr<brivant::Step> {
            return std::make_shared<PLQStepAdapter>(step);
        });
    brivant::BVWorkflowViewController::registerDelegateBridgeMaker(
        [](const std::shared_ptr<brivant::StepViewControllerDelegate>& runner)
            -> std::shared_ptr<brivant::StepDelegateForwarder> {
            return std::make_shared<brivant::StepViewControllerDelegateBridge>(runner);
        });
}

} // namespace pollaris
