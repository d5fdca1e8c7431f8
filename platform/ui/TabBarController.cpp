/*
 * Shows one child's view at a time beneath a tab bar. selectedIndex_ picks the child from
 * children(); install and uninstall move its view in and out of the container, and updateBar
 * rebuilds the bar from the children after a change. While the controller is shown, changing the
 * children or the index also drives the begin and end appearance calls of the screens that leave
 * and enter.
 */
#include "ui/TabBarController.h"

#include <algorithm>

namespace ui {

// Made on first use, so the bar can be set up before the view is loaded; loadView later adds this
// same object.
TabBar& TabBarController::tabBar() {
    if (!bar_) {
        bar_ = std::make_shared<TabBar>();
    }
    return *bar_;
}

// Null when there are no children, since index 0 is then out of range too.
std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selectedIndex_ < children().size() ? children()[selectedIndex_] : nullptr;
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
    if (auto selected = selectedViewController()) {
        return {selected};
    }
    return {};
}

void TabBarController::loadView() {
    ViewController::loadView();
    auto& container = *view();
    auto& bar = tabBar();
    bar.setTranslatesAutoresizingMaskIntoConstraints(false);
    // The bar has to be in the container before install runs, which places the child's view below
    // it. Its top hangs from the safe area and its bottom from the container's edge: in a
    // container 800 high with a bottom inset of 34 it spans 717 to 800.
    container.addSubview(bar.shared_from_this());
    LayoutConstraint::activate({
        bar.leadingAnchor().constraintEqualTo(container.leadingAnchor()),
        bar.trailingAnchor().constraintEqualTo(container.trailingAnchor()),
        bar.bottomAnchor().constraintEqualTo(container.bottomAnchor()),
        bar.topAnchor().constraintEqualTo(container.safeAreaLayoutGuide()->bottomAnchor(), -TabBar::defaultHeight),
    });
    if (auto selected = selectedViewController()) {
        install(selected);
    }
    updateBar();
}

void TabBarController::install(const std::shared_ptr<ViewController>& controller) {
    auto& container = *view();
    auto& child = controller->view();
    child->setFrame(container.bounds());
    child->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // Starts from the controller's own insets, not the view's current ones, so that installing
    // twice does not add the bar's height twice: a bottom of 10 becomes 59 each time.
    auto insets = controller->additionalSafeAreaInsets();
    insets.bottom += TabBar::defaultHeight;
    child->setAdditionalSafeAreaInsets(insets);
    container.insertSubviewBelow(child, tabBar().shared_from_this());
}

// A screen that leaves the bar, to show elsewhere, leaves the bar's inset behind.
void TabBarController::uninstall(const std::shared_ptr<ViewController>& controller) {
    if (auto view = controller->viewIfLoaded()) {
        view->removeFromSuperview();
        view->setAdditionalSafeAreaInsets(controller->additionalSafeAreaInsets());
    }
}

void TabBarController::updateBar() {
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (const auto& controller : children()) {
        items.push_back(controller->tabBarItem());
    }
    auto& bar = tabBar();
    bar.setItems(std::move(items));
    auto selected = selectedViewController();
    // TabBar finds the selected tab by comparing pointers, so this must be the same item object as
    // in the list above.
    bar.setSelectedItem(selected ? selected->tabBarItem() : nullptr);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    auto previous = selectedViewController();
    bool shown = isAppearingOrAppeared();
    // Walks a copy, as removeFromParent changes the children during the loop.
    for (const auto& child : std::vector(children())) {
        if (std::find(controllers.begin(), controllers.end(), child) != controllers.end()) {
            continue;
        }
        child->willMove(nullptr);
        // Only the selected child was on screen, so only it is told that it disappears.
        if (child == previous && shown) {
            child->beginAppearanceTransition(false, animated);
            child->endAppearanceTransition();
        }
        uninstall(child);
        child->removeFromParent();
    }
    std::vector<std::shared_ptr<ViewController>> added;
    for (const auto& controller : controllers) {
        if (controller->parent().get() != this) {
            added.push_back(controller);
            addChild(controller);
        }
    }
    // Keep the given order.
    children_ = std::move(controllers);
    // The index is kept, not the screen: with B selected in [A, B], passing [B, A] selects A, and
    // the swap below exchanges their views.
    if (selectedIndex_ >= children_.size()) {
        selectedIndex_ = 0;
    }
    auto selected = selectedViewController();
    if (selected != previous && isViewLoaded()) {
        // A previous screen that was dropped has already disappeared and been uninstalled in the
        // first loop; the parent check keeps that from happening twice.
        if (previous && previous->parent().get() == this) {
            if (shown) {
                previous->beginAppearanceTransition(false, animated);
            }
            uninstall(previous);
        }
        if (selected) {
            install(selected);
            if (shown) {
                selected->beginAppearanceTransition(true, animated);
            }
        }
        if (shown) {
            if (previous && previous->parent().get() == this) {
                previous->endAppearanceTransition();
            }
            // While this controller is itself still appearing, the new screen's transition stays
            // open here.
            if (selected && hasAppeared()) {
                selected->endAppearanceTransition();
            }
        }
    }
    // Told last, once the new children are in place and the selected one's view is installed.
    for (const auto& controller : added) {
        controller->didMove(std::static_pointer_cast<ViewController>(shared_from_this()));
    }
    updateBar();
}

void TabBarController::setSelectedIndex(std::size_t index) {
    // Selecting the current index must stop here: previous and selected would be one screen, and
    // uninstall would take out the view just installed.
    if (index >= children().size() || index == selectedIndex_) {
        return;
    }
    auto previous = selectedViewController();
    selectedIndex_ = index;
    auto selected = selectedViewController();
    if (isViewLoaded()) {
        bool shown = isAppearingOrAppeared();
        if (shown) {
            previous->beginAppearanceTransition(false, false);
        }
        // The new view goes in before the old one leaves, so the container is not without a screen
        // in between.
        install(selected);
        if (shown) {
            selected->beginAppearanceTransition(true, false);
            uninstall(previous);
            previous->endAppearanceTransition();
            if (hasAppeared()) {
                selected->endAppearanceTransition();
            }
        } else {
            uninstall(previous);
        }
    }
    updateBar();
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    // A controller that is not a child leaves the selection as it is.
    auto it = std::find(children().begin(), children().end(), controller);
    if (it != children().end()) {
        setSelectedIndex(static_cast<std::size_t>(it - children().begin()));
    }
}

} // namespace ui
