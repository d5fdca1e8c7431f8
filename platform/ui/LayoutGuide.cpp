/*
 * Names a guide and finds its rectangle through its owning view, computing safe-area and margin
 * rectangles on each call and returning the stored one otherwise.
 */
#include "ui/LayoutGuide.h"

#include "ui/View.h"

namespace ui {

std::shared_ptr<LayoutGuide> LayoutGuide::create() {
    return std::make_shared<LayoutGuide>(Private{}, Kind::freeStanding);
}

std::string LayoutGuide::layoutName() const {
    auto owner = owningView();
    std::string name = identifier_.empty() ? std::string("LayoutGuide") : identifier_;
    // A guide "icon" owned by a view named "Row" gives "Row.icon".
    return owner ? owner->layoutName() + "." + name : name;
}

Rect LayoutGuide::layoutFrame() const {
    auto owner = owningView();
    // Without an owner even a stored frame is withheld, and the result is an empty rectangle.
    if (!owner) {
        return {};
    }
    switch (kind_) {
    case Kind::safeArea:
        return owner->bounds().inset(owner->safeAreaInsets());
    case Kind::layoutMargins:
        return owner->bounds().inset(owner->effectiveLayoutMargins());
    default:
        return solvedFrame_;
    }
}

} // namespace ui
