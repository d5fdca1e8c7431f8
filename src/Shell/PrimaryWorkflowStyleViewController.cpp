/*
 * Runs one workflow and presents others over it. A request arrives either from the button that
 * stepWillAppear() sets up, by way of more() and the user's choice, or from a step screen asking
 * by name or id through the delegate methods. These routes meet in open(), which fills in a
 * presentation and passes it to presentWorkflow(). The initial workflow is handled apart from
 * them, when the screen appears.
 */
#include "Shell/PrimaryWorkflowStyleViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "ui/BarButtonItem.h"

#include <utility>

namespace brivant {

// The base class receives the workflow, theme and analytics, and the rest is kept here. Of the
// members set here only initialWorkflow_ can be replaced later; the others are const.
PrimaryWorkflowStyleViewController::PrimaryWorkflowStyleViewController(
    std::shared_ptr<Workflow> workflow, WorkflowFactories allWorkflows,
    std::optional<WorkflowPresentation> initialWorkflow, bool shouldDismiss,
    WorkflowPresentationDelegate::DismissCallback willDismiss, WorkflowPresentationDelegate::DismissCallback didDismiss,
    std::shared_ptr<Theme> theme, std::optional<Analytics> analytics, WorkflowScreenFactory factory)
    : Subclass(std::move(workflow), std::move(theme), std::move(analytics)), allWorkflows_(std::move(allWorkflows)),
      initialWorkflow_(std::move(initialWorkflow)), factory_(std::move(factory)), shouldDismiss_(shouldDismiss),
      willDismiss_(std::move(willDismiss)), didDismiss_(std::move(didDismiss)) {}

// Relies on shared_from_this(), so it works only once a shared_ptr owns the screen and cannot be
// used in the constructor.
std::shared_ptr<PrimaryWorkflowStyleViewController> PrimaryWorkflowStyleViewController::self() {
    return std::static_pointer_cast<PrimaryWorkflowStyleViewController>(shared_from_this());
}

void PrimaryWorkflowStyleViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    // Called on every appearance, not just the first, with whichever screen is on top at that
    // moment.
    presentInitialWorkflow(topViewController());
}

void PrimaryWorkflowStyleViewController::stepWillAppear(StepViewController& stepViewController) {
    Subclass::stepWillAppear(stepViewController);
    // The action outlives this call, so it holds the screen weakly and does nothing once the
    // screen is gone.
    std::weak_ptr<PrimaryWorkflowStyleViewController> weak = self();
    configureSecondaryWorkflowsButton(stepViewController, allWorkflows_, shared_from_this(),
                                      ui::Action("moreWithSender:", [weak](const fnd::Id& sender) {
                                          if (auto screen = weak.lock()) {
                                              screen->more(sender);
                                          }
                                      }));
    // Only steps that can open workflows themselves implement this interface. They are given this
    // screen as delegate each time they are about to appear, so the link is in place before they
    // are used.
    if (auto* delegator = dynamic_cast<WorkflowPresentationDelegator*>(&stepViewController)) {
        delegator->setWorkflowPresentationDelegate(self());
    }
}

void PrimaryWorkflowStyleViewController::more(const fnd::Id& sender) {
    // The top screen is looked up at the time of the press, not remembered from when the button
    // was set up. If it is not a step, or lists no secondary workflows, the press is ignored.
    auto top = std::dynamic_pointer_cast<StepViewController>(topViewController());
    if (!top || !dynamic_cast<HasSecondaryWorkflows*>(top.get())) {
        return;
    }
    std::weak_ptr<PrimaryWorkflowStyleViewController> weak = self();
    showSecondaryWorkflows(*top, allWorkflows_,
                           PopoverAnchor::barButtonItem(std::dynamic_pointer_cast<ui::BarButtonItem>(sender)),
                           [weak](const std::shared_ptr<const WorkflowFactory>& workflow) {
                               if (auto screen = weak.lock()) {
                                   // A workflow picked from the list is opened as discardable and
                                   // animated, with no dismiss callbacks.
                                   screen->open(workflow, true, true, nullptr, nullptr);
                               }
                           });
}

void PrimaryWorkflowStyleViewController::open(const std::shared_ptr<const WorkflowFactory>& workflow,
                                              bool isDiscardable, bool animated, DismissCallback willDismiss,
                                              DismissCallback didDismiss) {
    WorkflowPresentation presentation;
    presentation.workflow = workflow;
    // The parameter named workflow hides the member function of the same name, so this-> is needed
    // to reach the running workflow and share its session.
    presentation.session = this->workflow()->session();
    presentation.animated = animated;
    presentation.transitionStyle = ui::ModalTransitionStyle::coverVertical;
    presentation.isDiscardable = isDiscardable;
    // Fixed for everything opened here, whereas isDiscardable is left to the caller.
    presentation.shouldDismiss = true;
    presentation.willDismiss = std::move(willDismiss);
    presentation.didDismiss = std::move(didDismiss);
    presentWorkflow(presentation);
}

void PrimaryWorkflowStyleViewController::presentFound(const std::shared_ptr<const WorkflowFactory>& workflow,
                                                      const std::string& asked, bool isDiscardable, bool animated,
                                                      DismissCallback willDismiss, DismissCallback didDismiss) {
    // A null factory is how a failed lookup arrives here. The text that was asked for goes into
    // the error, and the method returns without calling either dismiss callback.
    if (!workflow) {
        show(*this, WorkflowPresentationError::workflowNotFound(asked).toError());
        return;
    }
    open(workflow, isDiscardable, animated, std::move(willDismiss), std::move(didDismiss));
}

void PrimaryWorkflowStyleViewController::presentWorkflowWithName(const std::string& name, bool isDiscardable,
                                                                 bool animated, DismissCallback willDismiss,
                                                                 DismissCallback didDismiss) {
    // The lookup result is passed on unchecked because presentFound() deals with null. The name
    // goes along as well, for use in the error.
    presentFound(firstWorkflowWithName(allWorkflows_, name), name, isDiscardable, animated, std::move(willDismiss),
                 std::move(didDismiss));
}

void PrimaryWorkflowStyleViewController::presentWorkflowWithId(const std::string& id, bool isDiscardable, bool animated,
                                                               DismissCallback willDismiss,
                                                               DismissCallback didDismiss) {
    // Same path as for a name, except that the id is both what is looked up and what the error
    // reports.
    presentFound(firstWorkflowWithId(allWorkflows_, id), id, isDiscardable, animated, std::move(willDismiss),
                 std::move(didDismiss));
}

} // namespace brivant
