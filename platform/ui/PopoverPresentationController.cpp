/*
 * Works out where a popover points and dismisses it when a touch lands outside. anchorRect first
 * walks the window's view tree for a visible bar's view of the bar button item, then falls back on
 * the source view's rectangle. The source view and the presented screen are held weakly, so each
 * is locked and checked before use.
 */
#include "ui/PopoverPresentationController.h"

#include "ui/NavigationBar.h"
#include "ui/Toolbar.h"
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

namespace {

// The view a shown bar of the tree makes for the item.
std::shared_ptr<View> barItemView(const View& view, const std::shared_ptr<BarButtonItem>& item) {
    if (view.isHidden()) {
        return nullptr;
    }
    std::shared_ptr<View> found;
    if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
        found = bar->viewForItem(item);
    } else if (const auto* bar = dynamic_cast<const Toolbar*>(&view)) {
        found = bar->viewForItem(item);
    }
    // A hidden item view doesn't end the search: the bar's own subviews and then the rest of the
    // tree are still tried.
    if (found && !found->isHidden()) {
        return found;
    }
    for (const auto& subview : view.subviews()) {
        if (auto inside = barItemView(*subview, item)) {
            return inside;
        }
    }
    return nullptr;
}

} // namespace

std::optional<Rect> PopoverPresentationController::anchorRect(const View& window) const {
    if (barButtonItem_) {
        if (auto view = barItemView(window, barButtonItem_)) {
            return view->convertTo(view->bounds(), nullptr);
        }
    }
    auto view = sourceView_.lock();
    // A source view in another window, or in none, gives no anchor, since its position would mean
    // nothing in this window.
    if (!view || view->window().get() != &window) {
        return std::nullopt;
    }
    return view->convertTo(sourceRect(), nullptr);
}

bool PopoverPresentationController::dismissForTouchOutside() {
    auto presented = presented_.lock();
    if (!presented || !presented->presentingViewController() || presented->isBeingPresented() ||
        presented->isBeingDismissed()) {
        return false;
    }
    // Capturing `presented` strongly keeps the screen alive until the delegate has been told.
    presented->dismiss(true, [presented] {
        auto popover = presented->popoverPresentationController();
        if (auto delegate = popover ? popover->delegate() : nullptr) {
            delegate->popoverPresentationControllerDidDismissPopover(*popover);
        }
    });
    // The dismissal has been started, not necessarily finished.
    return true;
}

} // namespace ui
