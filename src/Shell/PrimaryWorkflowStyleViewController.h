#pragma once

#include "Shell/LazyLoadWorkflowViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "Workflow/WorkflowLookup.h"
#include "Workflow/WorkflowPresentationContracts.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The workflow runner that is the app's root screen when the app has one primary workflow (also the screen of every
// workflow the shell opens). Its step screens reach the app's other workflows through it: a bar button for the
// secondary workflows a screen lists, and by name or id for screens that open workflows themselves. Everything it
// opens is presented over it on its own workflow's session. Main thread only.
class PrimaryWorkflowStyleViewController
    : public fnd::Subclass<PrimaryWorkflowStyleViewController, BVWorkflowViewController>,
      public WorkflowPresentationDelegate,
      public PresentedWorkflow,
      public PresentsInitialWorkflow {
public:
    static void describe(fnd::ClassBuilder<PrimaryWorkflowStyleViewController>& builder) {
        builder.name("PrimaryWorkflowStyleViewController");
    }

    PrimaryWorkflowStyleViewController(std::shared_ptr<Workflow> workflow, WorkflowFactories allWorkflows,
                                       std::optional<WorkflowPresentation> initialWorkflow, bool shouldDismiss,
                                       WorkflowPresentationDelegate::DismissCallback willDismiss,
                                       WorkflowPresentationDelegate::DismissCallback didDismiss,
                                       std::shared_ptr<Theme> theme, std::optional<Analytics> analytics,
                                       WorkflowScreenFactory factory);

    const WorkflowFactories& allWorkflows() const { return allWorkflows_; }

    // What the secondary-workflows button sends ("moreWithSender:"), with the pressed item.
    void more(const fnd::Id& sender);

    // --- WorkflowPresentationDelegate: not found, the error's alert and nothing presented
    using WorkflowPresentationDelegate::presentWorkflowWithId;
    using WorkflowPresentationDelegate::presentWorkflowWithName;
    void presentWorkflowWithName(const std::string& name, bool isDiscardable, bool animated,
                                 DismissCallback willDismiss, DismissCallback didDismiss) override;
    void presentWorkflowWithId(const std::string& id, bool isDiscardable, bool animated, DismissCallback willDismiss,
                               DismissCallback didDismiss) override;

    // --- PresentedWorkflow
    bool shouldDismiss() const override { return shouldDismiss_; }
    DismissCallback willDismiss() const override { return willDismiss_; }
    DismissCallback didDismiss() const override { return didDismiss_; }

    // --- PresentsInitialWorkflow
    const WorkflowScreenFactory& factory() const override { return factory_; }
    const std::optional<WorkflowPresentation>& initialWorkflow() const override { return initialWorkflow_; }
    void setInitialWorkflow(std::optional<WorkflowPresentation> presentation) override {
        initialWorkflow_ = std::move(presentation);
    }

    void viewWillAppear(bool animated) override;
    void stepWillAppear(StepViewController& stepViewController) override;

protected:
    std::shared_ptr<ui::ViewController> workflowPresenter() override { return shared_from_this(); }

private:
    std::shared_ptr<PrimaryWorkflowStyleViewController> self();
    // Opens the workflow over this screen on this screen's workflow's session.
    void open(const std::shared_ptr<const WorkflowFactory>& workflow, bool isDiscardable, bool animated,
              DismissCallback willDismiss, DismissCallback didDismiss);
    void presentFound(const std::shared_ptr<const WorkflowFactory>& workflow, const std::string& asked,
                      bool isDiscardable, bool animated, DismissCallback willDismiss, DismissCallback didDismiss);

    const WorkflowFactories allWorkflows_;
    std::optional<WorkflowPresentation> initialWorkflow_;
    const WorkflowScreenFactory factory_;
    const bool shouldDismiss_;
    const DismissCallback willDismiss_;
    const DismissCallback didDismiss_;
};

} // namespace brivant
