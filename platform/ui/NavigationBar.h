#pragma once

#include "ui/AttributedString.h"
#include "ui/NavigationBarAppearance.h"
#include "ui/View.h"

#include <memory>
#include <optional>

namespace ui {

class NavigationItem;

// The bar at the top of a navigation controller: the top screen's title and items over a background styled by
// the bar's colours, images and appearances (a screen's own appearances win while it is on top).
class NavigationBar : public fnd::Subclass<NavigationBar, View> {
public:
    static void describe(fnd::ClassBuilder<NavigationBar>& builder) { builder.name("NavigationBar"); }

    static constexpr double defaultHeight = 44;
    static constexpr double largeTitleHeight = 96;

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
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }

    const NavigationBarAppearance& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(NavigationBarAppearance appearance);
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance);
    const std::optional<NavigationBarAppearance>& compactAppearance() const { return compactAppearance_; }
    void setCompactAppearance(std::optional<NavigationBarAppearance> appearance) {
        compactAppearance_ = std::move(appearance);
    }

    // The item on top (the shown title and buttons) and the one below it (the back button's).
    NavigationItem* topItem() const { return topItem_; }
    NavigationItem* backItem() const { return backItem_; }
    // Whether the back button shows: there is an item below and the top one does not hide it.
    bool showsBackButton() const;
    // What the bar shows as its title: the top item's title.
    std::optional<std::string> displayedTitle() const;
    // Large when the bar prefers large titles and the top item does not refuse them.
    bool showsLargeTitle() const;
    // The appearance in effect: the top item's standard one, else the bar's.
    NavigationBarAppearance effectiveAppearance() const;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    std::string debugDetails() const override;

    // Set by the navigation controller as its stack changes.
    void setItems(NavigationItem* top, NavigationItem* back);

private:
    void restyle();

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
    // Owned by the screens on the stack, which outlive their place on it.
    NavigationItem* topItem_ = nullptr;
    NavigationItem* backItem_ = nullptr;
};

} // namespace ui
