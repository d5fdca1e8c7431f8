#pragma once

#include "Workflow/WorkflowViewController.h"
#include "foundation/Error.h"

#include <functional>
#include <memory>
#include <string>

namespace brivant {

// No workflow of the app answers to the name or id asked for.
struct WorkflowPresentationError {
    // The only case: workflowNotFound(name:), with the name or id asked for.
    std::string name;

    static WorkflowPresentationError workflowNotFound(std::string name) {
        return WorkflowPresentationError{std::move(name)};
    }

    // "workflowPresentation.workflowNotFoundError" with the name, looked up on each use.
    std::string errorDescription() const;
    // Domain "BrivantCore.WorkflowPresentationError", code 0, the description as localised description.
    fnd::Error toError() const;

    bool operator==(const WorkflowPresentationError&) const = default;
};

// Finds the app's workflows by name or id, builds and presents them. Held weakly.
class WorkflowPresentationDelegate {
public:
    using DismissCallback = std::function<void(const WorkflowFinishReason&)>;

    virtual ~WorkflowPresentationDelegate() = default;

    // willDismiss runs before the presented screen is dismissed, didDismiss once it has been.
    virtual void presentWorkflowWithName(const std::string& name, bool isDiscardable, bool animated,
                                         DismissCallback willDismiss, DismissCallback didDismiss) = 0;
    virtual void presentWorkflowWithId(const std::string& id, bool isDiscardable, bool animated,
                                       DismissCallback willDismiss, DismissCallback didDismiss) = 0;

    // The callback runs after dismissal; nothing runs before it.
    void presentWorkflowWithName(const std::string& name, bool isDiscardable, bool animated,
                                 DismissCallback onDismiss) {
        presentWorkflowWithName(name, isDiscardable, animated, nullptr, std::move(onDismiss));
    }
    void presentWorkflowWithId(const std::string& id, bool isDiscardable, bool animated, DismissCallback onDismiss) {
        presentWorkflowWithId(id, isDiscardable, animated, nullptr, std::move(onDismiss));
    }
};

// A screen that can open other workflows.
class WorkflowPresentationDelegator {
public:
    virtual ~WorkflowPresentationDelegator() = default;

    // Held weakly.
    virtual std::shared_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate() const = 0;
    virtual void setWorkflowPresentationDelegate(const std::shared_ptr<WorkflowPresentationDelegate>& delegate) = 0;
};

// How a presented workflow is dismissed.
class PresentedWorkflow {
public:
    virtual ~PresentedWorkflow() = default;

    // Whether the presenter dismisses the workflow's screen when the run finishes.
    virtual bool shouldDismiss() const = 0;
    virtual WorkflowPresentationDelegate::DismissCallback willDismiss() const = 0;
    virtual WorkflowPresentationDelegate::DismissCallback didDismiss() const = 0;
};

} // namespace brivant
