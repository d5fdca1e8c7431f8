#pragma once

#include "Configuration/Theme.h"
#include "Shell/SidebarCollectionViewController.h"
#include "ui/CollectionView.h"
#include "ui/NavigationController.h"
#include "ui/SplitViewController.h"
#include "ui/TabBarController.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace brivant {

// The tab screens of a tablet: a sidebar listing their tab bar items beside (or over) the chosen screen. The
// sidebar's highlighted row follows the screen actually shown, and the shown screen's root carries the button
// that brings the sidebar back while it is hidden. Where the window is too narrow for both (a split screen), the
// screens go into a phone's tab bar, the shown one selected, and come back beside the sidebar when it widens.
class SidebarNavigationStyleViewController
    : public fnd::Subclass<SidebarNavigationStyleViewController, ui::SplitViewController>,
      public SidebarCollectionViewControllerDelegate,
      public ui::CollectionViewDataSource,
      public ui::CollectionViewDelegate,
      public ui::NavigationControllerDelegate,
      public ui::SplitViewControllerDelegate {
    struct Key {};

public:
    static void describe(fnd::ClassBuilder<SidebarNavigationStyleViewController>& builder) {
        builder.name("SidebarNavigationStyleViewController");
    }

    // Shows the screen at the selected index first; an index outside the screens is a programming error (raised).
    static std::shared_ptr<SidebarNavigationStyleViewController>
    create(std::string title, std::shared_ptr<Theme> theme,
           std::vector<std::shared_ptr<ui::ViewController>> contentViewControllers, std::size_t selectedIndex);
    SidebarNavigationStyleViewController(Key, std::shared_ptr<Theme> theme,
                                         std::vector<std::shared_ptr<ui::ViewController>> contentViewControllers);

    const std::shared_ptr<Theme>& theme() const { return theme_; }
    const std::vector<std::shared_ptr<ui::ViewController>>& contentViewControllers() const {
        return contentViewControllers_;
    }
    const std::shared_ptr<SidebarCollectionViewController>& sidebarViewController() const {
        return sidebarViewController_;
    }
    // The compact column: the screens' tab bar while the window is narrow.
    const std::shared_ptr<ui::TabBarController>& compactTabBarController() const { return compactTabBarController_; }

    // Highlights the row of the shown screen (the first row when it is none of them) on the next main-queue turn.
    void selectCurrentSidebarItem() override;
    // Sends the display-mode button's action, as a tap on it would.
    void toggleSidebar();
    // Puts the display-mode button on the left of the shown screen's root while the sidebar is hidden.
    void updateDisplayModeButtonItem(bool isSidebarVisible, bool animated) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    long numberOfItems(ui::CollectionView& collectionView, long section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::CollectionView& collectionView, ui::CollectionViewCell& cell,
                         const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    void navigationControllerWillShow(ui::NavigationController& navigationController,
                                      const std::shared_ptr<ui::ViewController>& viewController,
                                      bool animated) override;

    void splitViewControllerDidCollapse(ui::SplitViewController& splitViewController) override;
    void splitViewControllerDidExpand(ui::SplitViewController& splitViewController) override;

private:
    std::shared_ptr<ui::ViewController> shownViewController() const;
    bool isSidebarShown() const { return displayMode() != DisplayMode::secondaryOnly; }

    std::shared_ptr<Theme> theme_;
    std::vector<std::shared_ptr<ui::ViewController>> contentViewControllers_;
    std::shared_ptr<SidebarCollectionViewController> sidebarViewController_;
    std::shared_ptr<ui::TabBarController> compactTabBarController_;
};

} // namespace brivant
