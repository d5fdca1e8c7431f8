/*
 * Relays the events and questions of step screens to a delegate it does not keep alive. Each
 * method locks the weak pointer once and holds the result until the call is over, so the target
 * cannot be destroyed halfway through, even if its last other owner lets go during the call.
 */
#include "Workflow/StepViewControllerDelegateBridge.h"

namespace brivant {

void StepViewControllerDelegateBridge::bvStepViewControllerWillAppear(StepViewController& stepViewController) {
    if (auto target = delegate()) {
        target->bvStepViewControllerWillAppear(stepViewController);
    }
}

void StepViewControllerDelegateBridge::bvStepViewController(StepViewController& stepViewController,
                                                            NavigationDirection direction) {
    if (auto target = delegate()) {
        target->bvStepViewController(stepViewController, direction);
    }
}

// A missing error is passed on as it is; with no target the failure is dropped.
void StepViewControllerDelegateBridge::bvStepViewControllerDidFail(StepViewController& stepViewController,
                                                                   const std::optional<fnd::Error>& error) {
    if (auto target = delegate()) {
        target->bvStepViewControllerDidFail(stepViewController, error);
    }
}

// False can mean either no previous step or no delegate, and the caller cannot tell the two apart.
bool StepViewControllerDelegateBridge::bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) {
    auto target = delegate();
    return target && target->bvStepViewControllerHasPreviousStep(stepViewController);
}

bool StepViewControllerDelegateBridge::bvStepViewControllerHasNextStep(StepViewController& stepViewController) {
    auto target = delegate();
    return target && target->bvStepViewControllerHasNextStep(stepViewController);
}

bool StepViewControllerDelegateBridge::bvStepViewControllerShouldHideBackButton(
    StepViewController& stepViewController) {
    auto target = delegate();
    return target && target->bvStepViewControllerShouldHideBackButton(stepViewController);
}

} // namespace brivant
