#pragma once

#include "Workflow/StepViewController.h"

#include <memory>

namespace brivant {

// The delegate a workflow runner gives its step screens: passes their calls on to the runner behind it, whichever
// framework a screen comes from. The Pollaris screens supply the one that also speaks to theirs.
class StepDelegateForwarder : public StepViewControllerDelegate {
public:
    // Held weakly; none once the runner is gone.
    virtual std::shared_ptr<StepViewControllerDelegate> delegate() const = 0;
};

} // namespace brivant
