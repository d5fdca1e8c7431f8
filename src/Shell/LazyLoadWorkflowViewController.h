#pragma once

#include "Shell/WorkflowPresentationValue.h"
#include "Workflow/WorkflowViewController.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>

namespace brivant {

// Builds the screen of a workflow to show; none when the workflow cannot be built (its owner reports why).
using WorkflowScreenFactory = std::function<std::shared_ptr<WorkflowViewController>(const WorkflowPresentation&)>;

// A screen that opens workflows built only when they are asked for. Mixed into a view controller.
class LazyLoadWorkflowViewController {
public:
    virtual ~LazyLoadWorkflowViewController() = default;

    virtual const WorkflowScreenFactory& factory() const = 0;

    // Presents the screen the factory builds, modal and not swipeable: full screen on a phone, a form sheet on a
    // pad. False, and nothing presented, when the factory builds none.
    bool presentWorkflow(const WorkflowPresentation& presentation);

protected:
    // The view controller this is mixed into, which presents.
    virtual std::shared_ptr<ui::ViewController> workflowPresenter() = 0;
};

// A screen that presents one initial workflow, once, at its first appearance.
class PresentsInitialWorkflow : public LazyLoadWorkflowViewController {
public:
    virtual const std::optional<WorkflowPresentation>& initialWorkflow() const = 0;
    virtual void setInitialWorkflow(std::optional<WorkflowPresentation> presentation) = 0;

    // Called on every appearance; acts only while an initial workflow is set, and clears it. The hidden screen's
    // view stays transparent until the workflow is dismissed (after its own didDismiss), then fades in. The
    // presentation itself waits for the next main-queue turn and is dropped when this screen has gone by then.
    void presentInitialWorkflow(const std::shared_ptr<ui::ViewController>& hiding);
};

} // namespace brivant
