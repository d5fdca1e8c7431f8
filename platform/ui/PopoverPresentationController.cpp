#include "ui/PopoverPresentationController.h"

#include "ui/View.h"

namespace ui {

Rect PopoverPresentationController::sourceRect() const {
    if (sourceRect_) {
        return *sourceRect_;
    }
    auto view = sourceView_.lock();
    return view ? view->bounds() : Rect();
}

} // namespace ui
