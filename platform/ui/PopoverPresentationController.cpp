#include "ui/PopoverPresentationController.h"

#include "ui/View.h"
#include "ui/ViewController.h"

namespace ui {

Rect PopoverPresentationController::sourceRect() const {
    if (sourceRect_) {
        return *sourceRect_;
    }
    auto view = sourceView_.lock();
    return view ? view->bounds() : Rect();
}

bool PopoverPresentationController::dismissForTouchOutside() {
    auto presented = presented_.lock();
    if (!presented || !presented->presentingViewController() || presented->isBeingPresented() ||
        presented->isBeingDismissed()) {
        return false;
    }
    presented->dismiss(true, [presented] {
        auto popover = presented->popoverPresentationController();
        if (auto delegate = popover ? popover->delegate() : nullptr) {
            delegate->popoverPresentationControllerDidDismissPopover(*popover);
        }
    });
    return true;
}

} // namespace ui
