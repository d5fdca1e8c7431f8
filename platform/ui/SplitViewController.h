#pragma once

#include "ui/ViewController.h"

#include <memory>

namespace ui {

class BarButtonItem;

// Two columns: a primary list beside (or over) a secondary content screen. On a phone the controller is collapsed
// and shows one column: the secondary pushed onto the primary when that is a navigation controller.
class SplitViewController : public fnd::Subclass<SplitViewController, ViewController> {
public:
    static void describe(fnd::ClassBuilder<SplitViewController>& builder) { builder.name("SplitViewController"); }

    enum class Style { unspecified, doubleColumn, tripleColumn };
    enum class Column { primary, supplementary, secondary, compact };
    enum class DisplayMode {
        automatic,
        secondaryOnly,
        oneBesideSecondary,
        oneOverSecondary,
        twoBesideSecondary,
        twoOverSecondary,
        twoDisplaceSecondary,
    };

    SplitViewController() = default;
    explicit SplitViewController(Style style) : style_(style) {}

    Style style() const { return style_; }

    // Primary first, then secondary.
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    std::shared_ptr<ViewController> viewController(Column column) const;
    void setViewController(const std::shared_ptr<ViewController>& controller, Column column);
    // Collapsed: pushed onto the primary navigation controller. Expanded: becomes the secondary column.
    void showDetailViewController(const std::shared_ptr<ViewController>& controller);

    DisplayMode preferredDisplayMode() const { return preferredDisplayMode_; }
    // A primary column that comes into view or goes while the controller is shown hears of its appearance.
    void setPreferredDisplayMode(DisplayMode mode);
    // The mode in effect: the preferred one, or for automatic the primary beside the secondary on a pad and the
    // secondary alone on a phone.
    DisplayMode displayMode() const;
    void show(Column column);
    void hide(Column column);
    // One column at a time (a phone).
    bool isCollapsed() const;
    // The button that shows or hides the primary column (a toggle of the display mode), for a secondary screen's
    // navigation item. Its target is this controller.
    const std::shared_ptr<BarButtonItem>& displayModeButtonItem();
    double preferredPrimaryColumnWidth() const { return primaryWidth_; }
    void setPreferredPrimaryColumnWidth(double width) { primaryWidth_ = width; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void placeColumns();
    bool showsPrimary() const;

    Style style_ = Style::doubleColumn;
    DisplayMode preferredDisplayMode_ = DisplayMode::automatic;
    double primaryWidth_ = 320;
    std::shared_ptr<BarButtonItem> displayModeButton_;
};

} // namespace ui
