#pragma once

#include "ui/BarButtonItem.h"
#include "ui/Button.h"

#include <memory>
#include <vector>

namespace ui {

// A bar of items laid out in a row: buttons for titled and image items (a press sends the item's action), the
// custom views of custom items, fixed spaces at their width and flexible spaces sharing what is left.
class Toolbar : public fnd::Subclass<Toolbar, View> {
public:
    static void describe(fnd::ClassBuilder<Toolbar>& builder) { builder.name("Toolbar"); }
    static constexpr double height = 44;
    static constexpr double edgeMargin = 16;
    static constexpr double itemSpacing = 8;

    Toolbar() : Toolbar(Rect{}) {}
    explicit Toolbar(const Rect& frame);

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    // The bar's background; none shows the system bar colour.
    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);

    // The view showing an item (none for spaces and items it does not show).
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;
    // Brings the item views up to date with the items' titles, images and enabled states.
    void reloadItemViews();

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, height}; }
    Size sizeThatFits(Size size) const override { return {size.width, height}; }
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> views_; // one per item, null for spaces
    std::optional<Color> barTint_;
    bool translucent_ = true;
};

} // namespace ui
