#pragma once

#include "Workflow/StepViewController.h"
#include "Workflow/Workflow.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>

namespace brivant {

// How a workflow run ended.
class WorkflowFinishReason {
public:
    enum class Kind {
        // A step reported a failure.
        failed,
        // The user cancelled, or went back from the first step.
        discarded,
        // The last step finished forward.
        completed,
    };

    static WorkflowFinishReason failed(std::optional<fnd::Error> error = std::nullopt) {
        return WorkflowFinishReason(Kind::failed, std::move(error));
    }
    static WorkflowFinishReason discarded() { return WorkflowFinishReason(Kind::discarded); }
    static WorkflowFinishReason completed() { return WorkflowFinishReason(Kind::completed); }

    Kind kind() const { return kind_; }
    // Only a failure carries one, and it may have none.
    const std::optional<fnd::Error>& error() const { return error_; }

    // The case alone: two failures are equal whatever their errors.
    bool operator==(const WorkflowFinishReason& other) const { return kind_ == other.kind_; }

private:
    explicit WorkflowFinishReason(Kind kind, std::optional<fnd::Error> error = std::nullopt)
        : kind_(kind), error_(std::move(error)) {}

    Kind kind_;
    std::optional<fnd::Error> error_;
};

class WorkflowViewController;

// The owner of a running workflow. Held weakly.
class WorkflowViewControllerDelegate {
public:
    virtual ~WorkflowViewControllerDelegate() = default;

    // Asked on every step appearance of a workflow that cannot be discarded: true keeps the last step's footer.
    virtual bool workflowViewControllerCanBeDismissed(WorkflowViewController& workflowViewController) = 0;
    // The run has ended; always on the main queue. What becomes of the screen is the delegate's decision.
    virtual void workflowViewController(WorkflowViewController& workflowViewController,
                                        const WorkflowFinishReason& reason) = 0;
    // After the runner configured the screen.
    virtual void workflowViewControllerStepViewControllerWillAppear(WorkflowViewController& workflowViewController,
                                                                    StepViewController& stepViewController) = 0;
    // A screen with a result is being left, after its result was stored.
    virtual void workflowViewControllerStepViewControllerWillDisappear(WorkflowViewController& workflowViewController,
                                                                       StepViewController& stepViewController) = 0;
    // The device was shaken while the workflow screen was first responder.
    virtual void workflowViewControllerDidRegisterShakeGesture(WorkflowViewController& workflowViewController) {
        (void)workflowViewController;
    }
};

// A screen that runs a workflow: the runner, or a container that wraps one.
class WorkflowViewController {
public:
    virtual ~WorkflowViewController() = default;

    // The screen itself.
    virtual std::shared_ptr<ui::ViewController> asViewController() = 0;

    // Held weakly.
    virtual std::shared_ptr<WorkflowViewControllerDelegate> workflowDelegate() const = 0;
    virtual void setWorkflowDelegate(const std::shared_ptr<WorkflowViewControllerDelegate>& delegate) = 0;
    virtual std::shared_ptr<Workflow> workflow() const = 0;
    // Whether the user may cancel the workflow.
    virtual bool isDiscardable() const = 0;
    virtual void setIsDiscardable(bool discardable) = 0;
    // Handed on to every step screen.
    virtual std::optional<fnd::URL> outputDirectory() const = 0;
    virtual void setOutputDirectory(std::optional<fnd::URL> directory) = 0;
    // The step screen on top; none when the top screen is no step screen or the stack is empty.
    virtual std::shared_ptr<StepViewController> currentStep() const = 0;
    virtual bool hasStepBefore(StepViewController& stepViewController) = 0;
    virtual bool hasStepAfter(StepViewController& stepViewController) = 0;
    virtual void stepWillAppear(StepViewController& stepViewController) = 0;
    // Stores the screen's result.
    virtual void stepWillDisappear(StepViewController& stepViewController) = 0;
};

} // namespace brivant
