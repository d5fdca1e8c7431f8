/*
 * Rounds off a dismissal, accepting an empty callback or a null screen; the fade block shares
 * ownership of the screen, so it still exists when its alpha is set.
 */
#include "Shell/WorkflowPresentationValue.h"

#include "ui/View.h"

namespace brivant {

void fadeInAfterDismiss(const WorkflowFinishReason& reason,
                        const WorkflowPresentationDelegate::DismissCallback& didDismiss,
                        const std::shared_ptr<ui::ViewController>& viewController) {
    if (didDismiss) {
        didDismiss(reason);
    }
    ui::View::animate(0.2, [viewController] {
        if (viewController) {
            viewController->view()->setAlpha(1.0);
        }
    });
}

} // namespace brivant
