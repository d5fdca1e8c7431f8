#pragma once

#include "ui/NavigationBarAppearance.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class BarButtonItem;
class SearchController;
class View;

// What a screen shows in a navigation bar while it is on top (or just below, for the back button). A change to
// what it shows makes the bar it was last shown on lay out again.
class NavigationItem {
public:
    enum class LargeTitleDisplayMode { automatic, always, never };

    NavigationItem() = default;
    explicit NavigationItem(std::optional<std::string> title) : title_(std::move(title)) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) {
        title_ = std::move(title);
        changed();
    }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view) {
        titleView_ = std::move(view);
        changed();
    }
    const std::optional<std::string>& prompt() const { return prompt_; }
    void setPrompt(std::optional<std::string> prompt) {
        prompt_ = std::move(prompt);
        changed();
    }

    // The bar items, in order from the outer edge inwards; the single-item forms set the first one.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // Whether the last change of the left or right items asked for an animation.
    bool lastItemChangeAnimated() const { return lastItemChangeAnimated_; }
    // The item the next screen's back button shows instead of this screen's title.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { backItem_ = std::move(item); }
    const std::optional<std::string>& backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(std::optional<std::string> title) { backButtonTitle_ = std::move(title); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool supplement) {
        leftItemsSupplementBackButton_ = supplement;
        changed();
    }

    LargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitleDisplayMode_; }
    void setLargeTitleDisplayMode(LargeTitleDisplayMode mode) {
        largeTitleDisplayMode_ = mode;
        changed();
    }

    // Appearances for this screen only; none falls back to the bar's.
    const std::optional<NavigationBarAppearance>& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(std::optional<NavigationBarAppearance> appearance) {
        standardAppearance_ = std::move(appearance);
        changed();
    }
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
        scrollEdgeAppearance_ = std::move(appearance);
        changed();
    }
    const std::optional<NavigationBarAppearance>& compactAppearance() const { return compactAppearance_; }
    void setCompactAppearance(std::optional<NavigationBarAppearance> appearance) {
        compactAppearance_ = std::move(appearance);
        changed();
    }

    const std::shared_ptr<SearchController>& searchController() const { return searchController_; }
    void setSearchController(std::shared_ptr<SearchController> controller) {
        searchController_ = std::move(controller);
    }
    bool hidesSearchBarWhenScrolling() const { return hidesSearchBarWhenScrolling_; }
    void setHidesSearchBarWhenScrolling(bool hides) { hidesSearchBarWhenScrolling_ = hides; }

    // Set by a bar as it shows the item on top.
    void setShowingBar(const std::weak_ptr<View>& bar) { showingBar_ = bar; }

private:
    void changed();

    std::weak_ptr<View> showingBar_;
    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    std::optional<std::string> prompt_;
    std::vector<std::shared_ptr<BarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<BarButtonItem>> rightItems_;
    std::shared_ptr<BarButtonItem> backItem_;
    std::optional<std::string> backButtonTitle_;
    bool hidesBackButton_ = false;
    bool lastItemChangeAnimated_ = false;
    bool leftItemsSupplementBackButton_ = false;
    LargeTitleDisplayMode largeTitleDisplayMode_ = LargeTitleDisplayMode::automatic;
    std::optional<NavigationBarAppearance> standardAppearance_;
    std::optional<NavigationBarAppearance> scrollEdgeAppearance_;
    std::optional<NavigationBarAppearance> compactAppearance_;
    std::shared_ptr<SearchController> searchController_;
    bool hidesSearchBarWhenScrolling_ = true;
};

} // namespace ui
