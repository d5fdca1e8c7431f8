#pragma once

#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class BarButtonItem;
class SplitViewController;

// Every call is optional.
class SplitViewControllerDelegate {
public:
    virtual ~SplitViewControllerDelegate() = default;
    // After the controller collapsed to one column, or expanded again to its columns, before the columns it now shows
    // appear: the place to move screens between the compact column and the others.
    virtual void splitViewControllerDidCollapse(SplitViewController& splitViewController) { (void)splitViewController; }
    virtual void splitViewControllerDidExpand(SplitViewController& splitViewController) { (void)splitViewController; }
};

// Two columns: a primary list beside (or over) a secondary content screen. Where the window is horizontally compact
// (a phone, a tablet in a narrow split screen) the controller is collapsed and shows one column: the compact column
// when it has one, else the primary, with the secondary pushed onto it when that is a navigation controller. It
// collapses and expands again as the window's width class changes.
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

    // Primary first, then secondary (the compact column is none of them).
    std::vector<std::shared_ptr<ViewController>> viewControllers() const;
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    std::shared_ptr<ViewController> viewController(Column column) const;
    // None takes the screen out of its column.
    void setViewController(const std::shared_ptr<ViewController>& controller, Column column);
    // Collapsed without a compact column: pushed onto the primary navigation controller. Otherwise: becomes the
    // secondary column.
    void showDetailViewController(const std::shared_ptr<ViewController>& controller);

    std::shared_ptr<SplitViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SplitViewControllerDelegate>& delegate) { delegate_ = delegate; }

    DisplayMode preferredDisplayMode() const { return preferredDisplayMode_; }
    // A primary column that comes into view or goes while the controller is shown hears of its appearance.
    void setPreferredDisplayMode(DisplayMode mode);
    // The mode in effect: the preferred one, or for automatic the primary beside the secondary on a pad and the
    // secondary alone on a phone.
    DisplayMode displayMode() const;
    void show(Column column);
    void hide(Column column);
    // One column at a time: in a window, where its width class is compact; before that, on a phone.
    bool isCollapsed() const;
    // The button that shows or hides the primary column (a toggle of the display mode), for a secondary screen's
    // navigation item. Its target is this controller.
    const std::shared_ptr<BarButtonItem>& displayModeButtonItem();
    double preferredPrimaryColumnWidth() const { return primaryWidth_; }
    void setPreferredPrimaryColumnWidth(double width) { primaryWidth_ = width; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void placeColumns();
    bool showsPrimary() const;
    bool wouldCollapse() const;
    // The compact column while it is the one shown (a child only then).
    std::shared_ptr<ViewController> shownCompactColumn() const;
    void adoptCompactColumn(bool adopt);
    // Collapses or expands to what the window's width class asks, the shown screens disappearing and the newly
    // shown ones appearing.
    void followWidthClass();

    Style style_ = Style::doubleColumn;
    DisplayMode preferredDisplayMode_ = DisplayMode::automatic;
    double primaryWidth_ = 320;
    std::shared_ptr<BarButtonItem> displayModeButton_;
    std::shared_ptr<ViewController> compact_;
    std::weak_ptr<SplitViewControllerDelegate> delegate_;
    // Whether the columns were placed collapsed; unset until the controller first shows in a window.
    std::optional<bool> collapsed_;
};

} // namespace ui
