/*
 * Passes what step screens report on to a single delegate, which is asked for anew at each call.
 * Two sets of callbacks meet here: the bv ones go straight to the delegate, while those of
 * Pollaris screens are turned into bv calls first, except for a changed result, which ends here.
 * Without a delegate, events are dropped and questions are answered with false.
 */
#include "Pollaris/Common/Screens/StepViewControllerDelegateBridge.h"

namespace brivant {

void StepViewControllerDelegateBridge::bvStepViewControllerWillAppear(StepViewController& stepViewController) {
    // Fetched once into a local, so the test and the call use the same object.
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

void StepViewControllerDelegateBridge::bvStepViewControllerDidFail(StepViewController& stepViewController,
                                                                   const std::optional<fnd::Error>& error) {
    if (auto target = delegate()) {
        target->bvStepViewControllerDidFail(stepViewController, error);
    }
}

bool StepViewControllerDelegateBridge::bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) {
    auto target = delegate();
    // Without a delegate there is no previous step to go back to.
    return target && target->bvStepViewControllerHasPreviousStep(stepViewController);
}

bool StepViewControllerDelegateBridge::bvStepViewControllerHasNextStep(StepViewController& stepViewController) {
    auto target = delegate();
    return target && target->bvStepViewControllerHasNextStep(stepViewController);
}

bool StepViewControllerDelegateBridge::bvStepViewControllerShouldHideBackButton(
    StepViewController& stepViewController) {
    auto target = delegate();
    // False without a delegate, so its absence alone does not hide the back button.
    return target && target->bvStepViewControllerShouldHideBackButton(stepViewController);
}

// Turns the integer direction of Pollaris into the engine's enum. Only
// PLQNavigationDirectionForward counts as forward; any other value goes backward.
void StepViewControllerDelegateBridge::forwardDidFinish(StepViewController& stepViewController,
                                                        std::int64_t direction) {
    if (auto target = delegate()) {
        target->bvStepViewController(stepViewController, direction == pollaris::PLQNavigationDirectionForward
                                                             ? NavigationDirection::forward
                                                             : NavigationDirection::backward);
    }
}

void StepViewControllerDelegateBridge::stepViewController(pollaris::PLQStepViewController& stepViewController,
                                                          std::int64_t direction) {
    forwardDidFinish(stepViewController, direction);
}

// The delegate is not told of a changed result, so nothing here may rely on it having heard of
// one.
void StepViewControllerDelegateBridge::stepViewControllerResultDidChange(pollaris::PLQStepViewController&) {}

void StepViewControllerDelegateBridge::stepViewControllerDidFail(pollaris::PLQStepViewController& stepViewController,
                                                                 const std::optional<fnd::Error>& error) {
    // Goes through the bv method of this class, which keeps the test for a missing delegate in one
    // place; the methods below do the same.
    bvStepViewControllerDidFail(stepViewController, error);
}

void StepViewControllerDelegateBridge::stepViewControllerWillAppear(
    pollaris::PLQStepViewController& stepViewController) {
    bvStepViewControllerWillAppear(stepViewController);
}

bool StepViewControllerDelegateBridge::stepViewControllerHasPreviousStep(
    pollaris::PLQStepViewController& stepViewController) {
    return bvStepViewControllerHasPreviousStep(stepViewController);
}

bool StepViewControllerDelegateBridge::stepViewControllerHasNextStep(
    pollaris::PLQStepViewController& stepViewController) {
    return bvStepViewControllerHasNextStep(stepViewController);
}

} // namespace brivant
