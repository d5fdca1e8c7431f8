#pragma once

#include "Session/Session.h"
#include "Workflow/WorkflowFactory.h"
#include "Workflow/WorkflowPresentationContracts.h"
#include "ui/ViewController.h"

#include <memory>

namespace brivant {

// One workflow to show: what to build, on which session, how it is presented and what its dismissal calls.
struct WorkflowPresentation {
    std::shared_ptr<const WorkflowFactory> workflow;
    // The session its steps are built on.
    std::shared_ptr<Session> session;
    bool animated = true;
    ui::ModalTransitionStyle transitionStyle = ui::ModalTransitionStyle::coverVertical;
    // Becomes the workflow screen's own flag.
    bool isDiscardable = true;
    // Whether the owner dismisses the workflow screen when the run finishes.
    bool shouldDismiss = true;
    // Before the screen is dismissed.
    WorkflowPresentationDelegate::DismissCallback willDismiss;
    // After the dismissal.
    WorkflowPresentationDelegate::DismissCallback didDismiss;
};

// Ends the dismissal of an initial workflow: the callback first, then the screen's view fades in over 0.2 s.
void fadeInAfterDismiss(const WorkflowFinishReason& reason,
                        const WorkflowPresentationDelegate::DismissCallback& didDismiss,
                        const std::shared_ptr<ui::ViewController>& viewController);

} // namespace brivant
