/*
 * Arranges child view controllers as columns side by side, or as a single column where the width
 * is compact. The children other than the compact column are the columns, in order, so there is no
 * separate list to keep in step. Changes of columns, display mode or width class end in
 * placeColumns, which sets frames and adds or removes views. While the controller is on screen,
 * the appearance calls to a child go around that placement: the transition out begins before the
 * views move.
 */
#include "ui/SplitViewController.h"

#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"

namespace ui {

std::vector<std::shared_ptr<ViewController>> SplitViewController::viewControllers() const {
    std::vector<std::shared_ptr<ViewController>> columns;
    for (const auto& child : children()) {
        if (child != compact_) {
            columns.push_back(child);
        }
    }
    return columns;
}

// The loop runs over the copy that viewControllers returns, so taking children out does not
// disturb it. An adopted compact column is not in that copy and stays a child.
void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
    for (const auto& child : viewControllers()) {
        child->willMove(nullptr);
        if (auto view = child->viewIfLoaded()) {
            view->removeFromSuperview();
        }
        child->removeFromParent();
    }
    auto self = shared_from_this();
    for (const auto& controller : controllers) {
        addChild(controller);
        controller->didMove(self);
    }
    placeColumns();
}

// Columns are found by position: the first is the primary and the last of two or more is the
// secondary. A lone controller is therefore the primary, and a supplementary column exists only
// among exactly three.
std::shared_ptr<ViewController> SplitViewController::viewController(Column column) const {
    const auto all = viewControllers();
    switch (column) {
    case Column::primary:
        return all.empty() ? nullptr : all.front();
    case Column::secondary:
        return all.size() < 2 ? nullptr : all.back();
    case Column::supplementary:
        return all.size() == 3 ? all[1] : nullptr;
    case Column::compact:
        return compact_;
    }
    return nullptr;
}

void SplitViewController::setViewController(const std::shared_ptr<ViewController>& controller, Column column) {
    if (column == Column::compact) {
        if (controller == compact_) {
            return;
        }
        // The old compact column has to leave before compact_ is replaced, because
        // adoptCompactColumn acts on whatever compact_ holds. The new one becomes a child only
        // while collapsed.
        adoptCompactColumn(false);
        compact_ = controller;
        adoptCompactColumn(isCollapsed());
        placeColumns();
        return;
    }
    auto primary = viewController(Column::primary);
    auto secondary = viewController(Column::secondary);
    if (column == Column::primary) {
        primary = controller;
    } else if (column == Column::secondary) {
        secondary = controller;
    } else {
        return;
    }
    std::vector<std::shared_ptr<ViewController>> controllers;
    for (const auto& c : {primary, secondary}) {
        if (c) {
            controllers.push_back(c);
        }
    }
    setViewControllers(std::move(controllers));
}

// Replacing a visible secondary column pairs the appearance calls: the old screen begins to
// disappear before the swap and finishes after it.
void SplitViewController::showDetailViewController(const std::shared_ptr<ViewController>& controller) {
    if (isCollapsed() && !shownCompactColumn()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(viewController(Column::primary))) {
            navigation->pushViewController(controller, true);
            return;
        }
    }
    auto previous = viewController(Column::secondary);
    bool shown = isAppearingOrAppeared() && previous;
    if (shown) {
        previous->beginAppearanceTransition(false, false);
    }
    setViewController(controller, Column::secondary);
    if (shown) {
        controller->beginAppearanceTransition(true, false);
        previous->endAppearanceTransition();
        // If the split controller is itself still appearing, the new screen's transition is left
        // open here instead of being reported as finished too early.
        if (hasAppeared()) {
            controller->endAppearanceTransition();
        }
    }
}

SplitViewController::DisplayMode SplitViewController::displayMode() const {
    if (preferredDisplayMode_ != DisplayMode::automatic) {
        return preferredDisplayMode_;
    }
    // Reached only for automatic; an explicit preference is returned above even while collapsed.
    return isCollapsed() ? DisplayMode::secondaryOnly : DisplayMode::oneBesideSecondary;
}

bool SplitViewController::showsPrimary() const {
    if (isCollapsed()) {
        return !shownCompactColumn();
    }
    return displayMode() != DisplayMode::secondaryOnly || !viewController(Column::secondary);
}

void SplitViewController::setPreferredDisplayMode(DisplayMode mode) {
    // Read before the new mode is stored, so that the two answers of showsPrimary can be compared.
    // The primary gets appearance calls only if its visibility flips while this controller is on
    // screen.
    bool wasShown = showsPrimary();
    preferredDisplayMode_ = mode;
    auto primary = viewController(Column::primary);
    bool changes = primary && wasShown != showsPrimary() && isAppearingOrAppeared();
    if (changes) {
        primary->beginAppearanceTransition(!wasShown, false);
    }
    placeColumns();
    if (changes) {
        primary->endAppearanceTransition();
    }
}

void SplitViewController::show(Column column) {
    if (column == Column::primary) {
        setPreferredDisplayMode(DisplayMode::oneBesideSecondary);
    }
}

void SplitViewController::hide(Column column) {
    if (column == Column::primary) {
        setPreferredDisplayMode(DisplayMode::secondaryOnly);
    }
}

const std::shared_ptr<BarButtonItem>& SplitViewController::displayModeButtonItem() {
    if (!displayModeButton_) {
        auto self = std::static_pointer_cast<SplitViewController>(shared_from_this());
        // The button belongs to this controller and holds the action, so a strong capture would
        // form a cycle that keeps both alive. The first press also replaces an automatic
        // preference by an explicit mode, through show or hide.
        auto weak = std::weak_ptr(self);
        displayModeButton_ =
            BarButtonItem::withImage(nullptr, BarButtonItem::Style::plain,
                                     Action("toggleDisplayMode",
                                            [weak] {
                                                auto split = weak.lock();
                                                if (!split) {
                                                    return;
                                                }
                                                if (split->displayMode() == DisplayMode::secondaryOnly) {
                                                    split->show(Column::primary);
                                                } else {
                                                    split->hide(Column::primary);
                                                }
                                            }),
                                     self);
    }
    return displayModeButton_;
}

// Once followWidthClass has stored a state, that state counts until the next switch, even if the
// traits have already changed. Before that the answer is worked out afresh on each call.
bool SplitViewController::isCollapsed() const {
    return collapsed_ ? *collapsed_ : wouldCollapse();
}

bool SplitViewController::wouldCollapse() const {
    if (auto view = viewIfLoaded(); view && view->window()) {
        // Anything other than regular collapses, an unspecified size class included.
        return traitCollection().horizontalSizeClass != UserInterfaceSizeClass::regular;
    }
    return Device::current().userInterfaceIdiom() != UserInterfaceIdiom::pad;
}

std::shared_ptr<ViewController> SplitViewController::shownCompactColumn() const {
    // Being a child of this controller is the mark that the compact column is in use; there is no
    // separate flag.
    return compact_ && compact_->parent().get() == this ? compact_ : nullptr;
}

void SplitViewController::adoptCompactColumn(bool adopt) {
    // Does nothing without a compact column or when it is already in the wanted state, so callers
    // may repeat the call.
    if (!compact_ || adopt == (compact_->parent().get() == this)) {
        return;
    }
    if (adopt) {
        addChild(compact_);
        compact_->didMove(shared_from_this());
        return;
    }
    compact_->willMove(nullptr);
    if (auto view = compact_->viewIfLoaded()) {
        view->removeFromSuperview();
    }
    compact_->removeFromParent();
}

// The order matters. The screens shown under the old state disappear first, then collapsed_ flips,
// the compact column joins or leaves, the delegate may move screens, the columns are placed, and
// the screens shown under the new state appear. Both loops ask childrenForAppearance, whose answer
// depends on collapsed_, so flipping it earlier would send the disappearance to the wrong screens.
void SplitViewController::followWidthClass() {
    auto view = viewIfLoaded();
    if (!view || !view->window()) {
        return;
    }
    const bool collapse = wouldCollapse();
    // A controller starts with its columns.
    const bool was = collapsed_.value_or(false);
    // Stored even when nothing changes, so that from the first window on isCollapsed no longer
    // falls back to wouldCollapse. In a compact first window the state goes from false to true,
    // and the delegate hears of a collapse.
    collapsed_ = was;
    if (collapse == was) {
        return;
    }
    const bool shown = isAppearingOrAppeared();
    if (shown) {
        for (const auto& child : childrenForAppearance()) {
            child->beginAppearanceTransition(false, false);
            child->endAppearanceTransition();
        }
    }
    collapsed_ = collapse;
    adoptCompactColumn(collapse);
    if (auto d = delegate()) {
        if (collapse) {
            d->splitViewControllerDidCollapse(*this);
        } else {
            d->splitViewControllerDidExpand(*this);
        }
    }
    placeColumns();
    if (shown) {
        for (const auto& child : childrenForAppearance()) {
            child->beginAppearanceTransition(true, false);
            // During viewWillAppear the controller has not appeared yet, so the children only
            // begin their transition.
            if (hasAppeared()) {
                child->endAppearanceTransition();
            }
        }
    }
}

// Collapsed gives one screen at most, the compact column or else the primary. A secondary column
// counts only while expanded.
std::vector<std::shared_ptr<ViewController>> SplitViewController::childrenForAppearance() const {
    if (auto compact = isCollapsed() ? shownCompactColumn() : nullptr) {
        return {compact};
    }
    auto primary = viewController(Column::primary);
    auto secondary = viewController(Column::secondary);
    std::vector<std::shared_ptr<ViewController>> shown;
    if (showsPrimary()) {
        if (primary) {
            shown.push_back(primary);
        }
    }
    if (!isCollapsed() && secondary) {
        shown.push_back(secondary);
    }
    return shown;
}

void SplitViewController::loadView() {
    ViewController::loadView();
    placeColumns();
}

void SplitViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Its columns may not suit the window it now shows in.
    followWidthClass();
}

void SplitViewController::viewDidLayoutSubviews() {
    placeColumns();
}

void SplitViewController::traitCollectionDidChange(const TraitCollection& previous) {
    ViewController::traitCollectionDidChange(previous);
    followWidthClass();
}

void SplitViewController::placeColumns() {
    // Placing must not force this controller's own view to load; loadView calls again once the
    // view exists.
    if (!isViewLoaded()) {
        return;
    }
    auto& container = *viewIfLoaded();
    auto bounds = container.bounds();
    auto primary = viewController(Column::primary);
    auto secondary = viewController(Column::secondary);
    auto place = [&](const std::shared_ptr<ViewController>& controller, const Rect& frame, bool visible) {
        if (!controller) {
            return;
        }
        auto& view = controller->view();
        if (!visible) {
            view->removeFromSuperview();
            return;
        }
        view->setFrame(frame);
        // Layout passes come here repeatedly, so a view already in the container only gets its new
        // frame and is not added again.
        if (view->superview().get() != &container) {
            container.addSubview(view);
        }
    };
    if (isCollapsed()) {
        auto compact = shownCompactColumn();
        place(secondary, bounds, false);
        place(primary, bounds, !compact);
        place(compact, bounds, true);
        return;
    }
    auto mode = displayMode();
    bool primaryShown = mode != DisplayMode::secondaryOnly;
    bool beside = mode == DisplayMode::oneBesideSecondary || mode == DisplayMode::twoBesideSecondary;
    double width = std::min(primaryWidth_, bounds.size.width);
    // Beside, the secondary gives up the primary's width: in 1000 points with a primary of 320 it
    // starts at 320 and is 680 wide. In the other modes that show the primary, it keeps all 1000
    // and the primary covers its first 320.
    double offset = primaryShown && beside ? width : 0;
    // The secondary goes first, so that when both are added in one pass the primary lies above it.
    place(secondary, Rect(bounds.origin.x + offset, bounds.origin.y, bounds.size.width - offset, bounds.size.height),
          true);
    place(primary, Rect(bounds.origin.x, bounds.origin.y, width, bounds.size.height), primaryShown);
}

} // namespace ui
