/*
 * Builds workflow screens on demand and presents them modally, with one special path for a
 * workflow that must show first. That path hides a screen, wraps the dismissal callback so the
 * screen returns, and presents on a later main-queue turn.
 */
#include "Shell/LazyLoadWorkflowViewController.h"

#include "dispatch/Queue.h"
#include "ui/Device.h"
#include "ui/View.h"

#include <utility>

namespace brivant {

bool LazyLoadWorkflowViewController::presentWorkflow(const WorkflowPresentation& presentation) {
    const auto& make = factory();
    auto built = make ? make(presentation) : nullptr;
    auto screen = built ? built->asViewController() : nullptr;
    // A missing factory, a factory that builds nothing and a workflow without a view controller
    // all end here.
    if (!screen) {
        return false;
    }
    bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::pad;
    screen->setModalPresentationStyle(pad ? ui::ModalPresentationStyle::formSheet
                                          : ui::ModalPresentationStyle::fullScreen);
    screen->setModalTransitionStyle(presentation.transitionStyle);
    screen->setModalInPresentation(true);
    workflowPresenter()->present(screen, presentation.animated);
    return true;
}

void PresentsInitialWorkflow::presentInitialWorkflow(const std::shared_ptr<ui::ViewController>& hiding) {
    if (!initialWorkflow()) {
        return;
    }
    if (hiding) {
        hiding->view()->setAlpha(0);
    }
    // Weak: the hidden screen usually owns this one, which owns the presented workflow holding the callback.
    std::weak_ptr<ui::ViewController> hidden = hiding;
    // Copied before the stored value is cleared below, since the getter returns a reference to it.
    WorkflowPresentation presentation = *initialWorkflow();
    presentation.didDismiss = [didDismiss = std::move(presentation.didDismiss),
                               hidden](const WorkflowFinishReason& reason) {
        fadeInAfterDismiss(reason, didDismiss, hidden.lock());
    };
    // Cleared before the presentation is queued, so a second appearance in between finds nothing
    // and presents nothing.
    setInitialWorkflow(std::nullopt);

    std::weak_ptr<ui::ViewController> weakSelf = workflowPresenter();
    dispatch::Queue::main().async([weakSelf, hidden, presentation = std::move(presentation)] {
        // The cast gives null both when the screen is gone and when the presenter is not this kind
        // of screen.
        auto self = std::dynamic_pointer_cast<PresentsInitialWorkflow>(weakSelf.lock());
        if (!self || self->presentWorkflow(presentation)) {
            return;
        }
        // Nothing will be dismissed to bring the hidden screen back.
        if (auto screen = hidden.lock()) {
            screen->view()->setAlpha(1);
        }
    });
}

} // namespace brivant
