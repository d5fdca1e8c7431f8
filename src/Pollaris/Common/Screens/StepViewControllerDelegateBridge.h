#pragma once

#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Workflow/StepDelegateForwarder.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace brivant {

// The delegate the runner gives every step screen, its own kind and Pollaris screens alike: passes each call on
// to the runner behind it, a Pollaris direction as forward (0) or backward (any other number). A Pollaris
// screen's notice that its result changed goes no further. Without a runner calls do nothing and questions answer
// false.
class StepViewControllerDelegateBridge : public fnd::Subclass<StepViewControllerDelegateBridge, fnd::Object>,
                                         public StepDelegateForwarder,
                                         public pollaris::PLQStepViewControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<StepViewControllerDelegateBridge>& builder) {
        builder.name("StepViewControllerDelegateBridge");
    }

    // Held weakly.
    explicit StepViewControllerDelegateBridge(const std::shared_ptr<StepViewControllerDelegate>& delegate)
        : delegate_(delegate) {}

    std::shared_ptr<StepViewControllerDelegate> delegate() const override { return delegate_.lock(); }

    // A Pollaris screen's finish, passed on with the direction mapped.
    virtual void forwardDidFinish(StepViewController& stepViewController, std::int64_t direction);

    // --- From the app's own screens
    void bvStepViewControllerWillAppear(StepViewController& stepViewController) override;
    void bvStepViewController(StepViewController& stepViewController, NavigationDirection direction) override;
    void bvStepViewControllerDidFail(StepViewController& stepViewController,
                                     const std::optional<fnd::Error>& error) override;
    bool bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerHasNextStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerShouldHideBackButton(StepViewController& stepViewController) override;

    // --- From Pollaris screens
    void stepViewController(pollaris::PLQStepViewController& stepViewController, std::int64_t direction) override;
    void stepViewControllerResultDidChange(pollaris::PLQStepViewController& stepViewController) override;
    void stepViewControllerDidFail(pollaris::PLQStepViewController& stepViewController,
                                   const std::optional<fnd::Error>& error) override;
    void stepViewControllerWillAppear(pollaris::PLQStepViewController& stepViewController) override;
    bool stepViewControllerHasPreviousStep(pollaris::PLQStepViewController& stepViewController) override;
    bool stepViewControllerHasNextStep(pollaris::PLQStepViewController& stepViewController) override;

private:
    std::weak_ptr<StepViewControllerDelegate> delegate_;
};

} // namespace brivant
