#pragma once

#include "ui/AttributedString.h"
#include "ui/NavigationBarAppearance.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class BarButtonItem;
class Button;
class Label;
class NavigationItem;
class SearchBar;

// The bar at the top of a navigation controller: the top screen's title and items over a background styled by
// the bar's colours, images and appearances (a screen's own appearances win while it is on top). The back button
// shows the screen below's back title, else its title, else "Back" (also when the title does not fit); the left
// items replace it unless they supplement it; the right items stand from the trailing edge inwards. The top item's
// search controller shows its search bar under the title; while that search is active and hides the bar's title,
// the search bar stands alone at the top.
class NavigationBar : public fnd::Subclass<NavigationBar, View> {
public:
    static void describe(fnd::ClassBuilder<NavigationBar>& builder) { builder.name("NavigationBar"); }

    static constexpr double defaultHeight = 44;
    static constexpr double largeTitleHeight = 96;
    static constexpr double searchBarHeight = 52;

    NavigationBar();

    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);
    bool prefersLargeTitles() const { return prefersLargeTitles_; }
    void setPrefersLargeTitles(bool prefers);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    const TextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(TextAttributes attributes) { titleTextAttributes_ = std::move(attributes); }
    const TextAttributes& largeTitleTextAttributes() const { return largeTitleTextAttributes_; }
    void setLargeTitleTextAttributes(TextAttributes attributes) { largeTitleTextAttributes_ = std::move(attributes); }
    // Drawn across the bar in place of its background colour (a clear image leaves the bar invisible); an
    // appearance's background image takes its place.
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image);
    // Drawn in place of the hairline below the bar.
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image);

    const NavigationBarAppearance& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(NavigationBarAppearance appearance);
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance);
    const std::optional<NavigationBarAppearance>& compactAppearance() const { return compactAppearance_; }
    void setCompactAppearance(std::optional<NavigationBarAppearance> appearance) {
        compactAppearance_ = std::move(appearance);
    }

    // A bar shown without a navigation controller keeps its own stack of items: the pushed item goes on top
    // (its title and buttons show), the one below gives the back button. The items belong to their caller and
    // must outlive their place on the bar.
    void pushItem(NavigationItem& item, bool animated);
    // The stack of a bar shown on its own, bottom first; empty for a navigation controller's bar.
    const std::vector<NavigationItem*>& items() const { return items_; }

    // The item on top (the shown title and buttons) and the one below it (the back button's).
    NavigationItem* topItem() const { return topItem_; }
    NavigationItem* backItem() const { return backItem_; }
    // Whether the back button shows: there is an item below and the top one does not hide it.
    bool showsBackButton() const;
    // What the bar shows as its title: the top item's title.
    std::optional<std::string> displayedTitle() const;
    // The back button's title as drawn; none without a back button.
    std::optional<std::string> displayedBackTitle() const;
    // The back button (hidden while the bar shows none); its tap runs the back action.
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // The view showing one of the top item's bar items; none for an item not shown.
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;
    // Large when the bar prefers large titles and the top item does not refuse them.
    bool showsLargeTitle() const;
    // The top item's search bar, shown under the title; none without a search controller.
    std::shared_ptr<SearchBar> searchBar() const;
    // Whether the top item's search is active and hides the title, its items and the back button meanwhile.
    bool showsSearchOnly() const;
    // The appearance in effect: the top item's standard one, else the bar's.
    NavigationBarAppearance effectiveAppearance() const;

    // The labels that show the title, standard and large (one of them is empty at a time).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& largeTitleLabel() const { return largeTitleLabel_; }

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    std::string debugDetails() const override;

    // Set by the navigation controller as its stack changes.
    void setItems(NavigationItem* top, NavigationItem* back);

private:
    struct ShownItems {
        std::vector<std::shared_ptr<BarButtonItem>> items;
        std::vector<std::shared_ptr<View>> views;
    };
    void restyle();
    // The appearance's background image wins over the bar's own.
    std::shared_ptr<Image> shownBackgroundImage(const NavigationBarAppearance& appearance) const;
    void showItems(ShownItems& shown, const std::vector<std::shared_ptr<BarButtonItem>>& items);
    // Places the items from an edge inwards; answers how far from that edge they reach.
    double placeItems(const ShownItems& shown, double from, double direction, const Rect& row);
    bool showsLeftItems() const;
    // Puts the search bar under the title, or at the top when it shows alone.
    void placeSearchBar(const std::shared_ptr<SearchBar>& search, bool searchOnly);

    std::optional<Color> barTintColor_;
    bool prefersLargeTitles_ = false;
    bool translucent_ = true;
    TextAttributes titleTextAttributes_;
    TextAttributes largeTitleTextAttributes_;
    std::shared_ptr<Image> backgroundImage_;
    std::shared_ptr<Image> shadowImage_;
    NavigationBarAppearance standardAppearance_;
    std::optional<NavigationBarAppearance> scrollEdgeAppearance_;
    std::optional<NavigationBarAppearance> compactAppearance_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> largeTitleLabel_;
    std::shared_ptr<Button> backButton_;
    std::function<void()> backAction_;
    ShownItems left_, right_;
    // The search bar last placed on the bar.
    std::shared_ptr<SearchBar> shownSearchBar_;
    std::vector<NavigationItem*> items_;
    // Owned by the screens on the stack, which outlive their place on it.
    NavigationItem* topItem_ = nullptr;
    NavigationItem* backItem_ = nullptr;
};

} // namespace ui
