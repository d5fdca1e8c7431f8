/*
 * Declares the step container variant that takes its content from an instruction step given at
 * creation.
 */
#pragma once

#include "Pollaris/Common/Views/PLQStepView.h"

#include <memory>

namespace pollaris {

// A forward declaration is enough, since the header only holds shared pointers to the step.
class PLQInstructionStep;

// The page of an instruction step, filled once from the step.
class PLQInstructionStepContainerView : public fnd::Subclass<PLQInstructionStepContainerView, PLQStepContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQInstructionStepContainerView>& builder) {
        builder.name("PLQInstructionStepContainerView");
    }
    static std::shared_ptr<PLQInstructionStepContainerView>
    initWithInstructionStep(std::shared_ptr<PLQInstructionStep> step);
    using Subclass::Subclass;

    const std::shared_ptr<PLQInstructionStep>& instructionStep() const { return instructionStep_; }

private:
    void setVariables();

    // Shared with whoever made the step; null if the page was created without one.
    std::shared_ptr<PLQInstructionStep> instructionStep_;
};

} // namespace pollaris
