#pragma once

#include "ui/TabBarItem.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace ui {

// The bar at the bottom of a tab bar controller: one item per tab, one of them selected.
class TabBar : public fnd::Subclass<TabBar, View> {
public:
    static void describe(fnd::ClassBuilder<TabBar>& builder) { builder.name("TabBar"); }

    static constexpr double defaultHeight = 49;

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items) { items_ = std::move(items); }
    const std::shared_ptr<TabBarItem>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::shared_ptr<TabBarItem> item) { selectedItem_ = std::move(item); }
    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) {
        barTintColor_ = color;
        setBackgroundColor(std::move(color));
    }
    const std::optional<Color>& unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<Color> color) { unselectedItemTintColor_ = std::move(color); }

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, defaultHeight}; }

private:
    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::shared_ptr<TabBarItem> selectedItem_;
    std::optional<Color> barTintColor_;
    std::optional<Color> unselectedItemTintColor_;
};

} // namespace ui
