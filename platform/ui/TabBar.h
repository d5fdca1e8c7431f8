#pragma once

#include "ui/TabBarItem.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace ui {

class ImageView;
class Label;

// The bar at the bottom of a tab bar controller: one item per tab in equal parts of the bar, its image over its
// title, the selected one in the tint colour and the others in the unselected tint (grey by default), over the
// bar tint (a translucent system bar colour by default) with a hairline above.
class TabBar : public fnd::Subclass<TabBar, View> {
public:
    static void describe(fnd::ClassBuilder<TabBar>& builder) { builder.name("TabBar"); }

    static constexpr double defaultHeight = 49;

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
    const std::shared_ptr<TabBarItem>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::shared_ptr<TabBarItem> item);
    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);
    const std::optional<Color>& unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<Color> color);

    // Where an item is drawn (its part of the bar); empty for an item not in the bar.
    Rect frameForItem(const std::shared_ptr<TabBarItem>& item) const;

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, defaultHeight}; }
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    struct ItemViews {
        std::shared_ptr<ImageView> image;
        std::shared_ptr<Label> title;
    };

    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::shared_ptr<TabBarItem> selectedItem_;
    std::optional<Color> barTintColor_;
    std::optional<Color> unselectedItemTintColor_;
    std::vector<ItemViews> views_;
};

} // namespace ui
