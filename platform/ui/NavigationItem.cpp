/*
 * Keeps a screen's bar items and back button choice, and asks the bar that last showed them to lay
 * out again after a change. The single-item forms go through the list forms, so each side has one
 * list as its only state, and the setters here all end in changed().
 */
#include "ui/NavigationItem.h"

#include "ui/View.h"

namespace ui {

namespace {
std::shared_ptr<BarButtonItem> first(const std::vector<std::shared_ptr<BarButtonItem>>& items) {
    return items.empty() ? nullptr : items.front();
}
// A null item gives an empty list, so setting null clears that side instead of leaving a null
// entry in it.
std::vector<std::shared_ptr<BarButtonItem>> single(std::shared_ptr<BarButtonItem> item) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    return items;
}
} // namespace

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    lastItemChangeAnimated_ = animated;
    leftItems_ = std::move(items);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return first(leftItems_);
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    setLeftBarButtonItems(single(std::move(item)), animated);
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    lastItemChangeAnimated_ = animated;
    rightItems_ = std::move(items);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return first(rightItems_);
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    setRightBarButtonItems(single(std::move(item)), animated);
}

// The bar is held weakly: with no bar yet, or once it is gone, the new value is stored and nothing
// else happens.
void NavigationItem::changed() {
    if (auto bar = showingBar_.lock()) {
        bar->setNeedsLayout();
    }
}

void NavigationItem::setHidesBackButton(bool hides, bool animated) {
    (void)animated;
    hidesBackButton_ = hides;
    changed();
}

} // namespace ui
