#pragma once

#include "Workflow/StepViewController.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Object.h"

#include <memory>

namespace brivant {

// What every step screen holds as its delegate: passes each call on to the runner behind it, unchanged. Without
// one, calls do nothing and questions answer false.
class StepViewControllerDelegateBridge : public fnd::Subclass<StepViewControllerDelegateBridge, fnd::Object>,
                                         public StepViewControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<StepViewControllerDelegateBridge>& builder) {
        builder.name("StepViewControllerDelegateBridge");
    }

    StepViewControllerDelegateBridge() = default;

    // Held weakly.
    std::shared_ptr<StepViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<StepViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void bvStepViewControllerWillAppear(StepViewController& stepViewController) override;
    void bvStepViewController(StepViewController& stepViewController, NavigationDirection direction) override;
    void bvStepViewControllerDidFail(StepViewController& stepViewController,
                                     const std::optional<fnd::Error>& error) override;
    bool bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerHasNextStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerShouldHideBackButton(StepViewController& stepViewController) override;

private:
    std::weak_ptr<StepViewControllerDelegate> delegate_;
};

} // namespace brivant
