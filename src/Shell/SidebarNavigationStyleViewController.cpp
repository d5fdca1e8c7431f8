/*
 * Runs a split view in which the highlighted row and the place of the sidebar button are both
 * worked out from whatever sits in the secondary column. No index of the current screen is stored:
 * a tap on a row changes the column, and the appearance, display and expansion callbacks read it
 * again. Collapse and expand move the same screen objects between that column and the compact tab
 * bar, so each must read the current screen before it empties the side it leaves.
 */
#include "Shell/SidebarNavigationStyleViewController.h"

#include "Components/ReusableView.h"
#include "dispatch/Queue.h"
#include "foundation/Exception.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/CollectionViewCell.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

#include <algorithm>

namespace brivant {

// Wiring happens here and not in the constructor because the split controller passes itself on as
// delegate and data source, which takes a shared_ptr that exists only once make_shared has
// returned.
std::shared_ptr<SidebarNavigationStyleViewController>
SidebarNavigationStyleViewController::create(std::string title, std::shared_ptr<Theme> theme,
                                             std::vector<std::shared_ptr<ui::ViewController>> contentViewControllers,
                                             std::size_t selectedIndex) {
    // An empty list is refused here too: with no screens, even index 0 is not below the size of 0.
    if (selectedIndex >= contentViewControllers.size()) {
        fnd::Exception::raise(fnd::ExceptionName::range,
                              "selected index " + std::to_string(selectedIndex) + " beyond " +
                                  std::to_string(contentViewControllers.size()) + " sidebar screens");
    }
    // Has to be read before the vector is moved into the split controller below.
    auto selected = contentViewControllers[selectedIndex];
    auto split = std::make_shared<SidebarNavigationStyleViewController>(Key{}, std::move(theme),
                                                                        std::move(contentViewControllers));
    const auto& sidebar = split->sidebarViewController_;
    sidebar->setTitle(title);
    // The sidebar keeps this weakly. The split controller owns the sidebar, so a strong reference
    // back would keep both alive for good.
    sidebar->setDelegate(split);
    auto collection = sidebar->collectionView();
    collection->setDataSource(split);
    collection->setDelegate(split);
    registerCell<ui::CollectionViewListCell>(*collection);

    auto navigation = ui::NavigationController::create(sidebar);
    auto& bar = navigation->navigationBar();
    const auto& colours = *split->theme_;
    bar.setBarTintColor(colours.groupedNavBarBackgroundColor());
    bar.setTintColor(colours.groupedNavBarTintColor());
    bar.setPrefersLargeTitles(true);
    ui::TextAttributes titles;
    titles.foregroundColor = colours.groupedNavBarTitleColor();
    bar.setTitleTextAttributes(titles);
    bar.setLargeTitleTextAttributes(titles);

    // The order matters: the sidebar's navigation controller goes first and the chosen screen
    // second, into the column that shownViewController reads.
    split->setViewControllers({navigation, selected});
    // The last use of the title, so it can be moved; the sidebar took its copy earlier.
    split->compactTabBarController_->setTitle(std::move(title));
    split->setViewController(split->compactTabBarController_, Column::compact);
    split->setDelegate(split);
    return split;
}

// The theme must not be null, since the sidebar's constructor dereferences it. theme_ is declared
// before sidebarViewController_, so it is already filled when the sidebar is made from it;
// swapping the two declarations would break that.
SidebarNavigationStyleViewController::SidebarNavigationStyleViewController(
    Key, std::shared_ptr<Theme> theme, std::vector<std::shared_ptr<ui::ViewController>> contentViewControllers)
    : theme_(std::move(theme)), contentViewControllers_(std::move(contentViewControllers)),
      sidebarViewController_(std::make_shared<SidebarCollectionViewController>(theme_)),
      compactTabBarController_(std::make_shared<ui::TabBarController>()) {}

void SidebarNavigationStyleViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    // The button shows its symbol only.
    ui::TextAttributes hidden;
    hidden.foregroundColor = ui::Color();
    displayModeButtonItem()->setTitleTextAttributes(hidden, ui::ControlState::normal);
}

void SidebarNavigationStyleViewController::viewDidAppear(bool animated) {
    Subclass::viewDidAppear(animated);
    updateDisplayModeButtonItem(isSidebarShown(), animated);
}

std::shared_ptr<ui::ViewController> SidebarNavigationStyleViewController::shownViewController() const {
    return viewController(Column::secondary);
}

// The row is worked out now and applied later: with the third of four screens shown, the task
// selects item 2 of section 0. A change of screen in between is not picked up by a task already
// queued, so whoever changes the screen calls this afterwards.
void SidebarNavigationStyleViewController::selectCurrentSidebarItem() {
    auto shown = shownViewController();
    auto found = std::find(contentViewControllers_.begin(), contentViewControllers_.end(), shown);
    long index = found == contentViewControllers_.end() ? 0 : long(found - contentViewControllers_.begin());
    // The queued task holds the sidebar weakly, so it neither prolongs the sidebar's life nor
    // touches one that is gone.
    std::weak_ptr<SidebarCollectionViewController> weak = sidebarViewController_;
    dispatch::Queue::main().async([weak, index] {
        if (auto sidebar = weak.lock()) {
            sidebar->collectionView()->selectItem(ui::IndexPath{0, index}, false,
                                                  ui::CollectionViewScrollPosition::left);
        }
    });
}

void SidebarNavigationStyleViewController::toggleSidebar() {
    const auto& button = displayModeButtonItem();
    auto target = button->target();
    const auto& action = button->action();
    // An action may carry a handler or just a name. With neither, or with no target left, there is
    // nothing to send and the sidebar stays as it is.
    if (target && (action.handler || !action.name.empty())) {
        ui::Application::shared()->sendAction(action, target, nullptr);
    }
}

void SidebarNavigationStyleViewController::updateDisplayModeButtonItem(bool isSidebarVisible, bool animated) {
    auto shown = shownViewController();
    if (!shown) {
        return;
    }
    // A bare screen carries the button itself; a navigation controller with screens on its stack
    // passes it to the first one, so screens pushed later do not get it.
    auto target = shown;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shown);
        navigation && !navigation->viewControllers().empty()) {
        target = navigation->viewControllers().front();
        // Makes this object hear of each push and pop through navigationControllerWillShow, which
        // comes back here to set the button again. The cast relies on the split controller being
        // owned by a shared_ptr, as create arranges.
        navigation->setDelegate(std::static_pointer_cast<SidebarNavigationStyleViewController>(shared_from_this()));
    }
    target->navigationItem().setLeftBarButtonItem(isSidebarVisible ? nullptr : displayModeButtonItem(), animated);
}

long SidebarNavigationStyleViewController::numberOfItems(ui::CollectionView& collectionView, long section) {
    (void)collectionView, (void)section;
    return long(contentViewControllers_.size());
}

std::shared_ptr<ui::CollectionViewCell>
SidebarNavigationStyleViewController::cellForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto cell = dequeueReusableCell<ui::CollectionViewListCell>(collectionView, indexPath);
    // at() throws for a row beyond the screens; numberOfItems reports the size of the same vector,
    // so rows and screens correspond one to one.
    const auto& item = contentViewControllers_.at(std::size_t(indexPath.item()))->tabBarItem();
    auto configuration = cell->defaultContentConfiguration();
    configuration.image = item->image();
    configuration.text = item->title();
    cell->setContentConfiguration(configuration);
    cell->setTintColor(theme_->primaryTintColor());
    return cell;
}

void SidebarNavigationStyleViewController::willDisplayCell(ui::CollectionView& collectionView,
                                                           ui::CollectionViewCell& cell,
                                                           const ui::IndexPath& indexPath) {
    (void)collectionView, (void)cell, (void)indexPath;
    // Queued again for each row about to show, so a row that was not yet there at the first
    // selection still gets its highlight.
    selectCurrentSidebarItem();
}

void SidebarNavigationStyleViewController::didSelectItem(ui::CollectionView& collectionView,
                                                         const ui::IndexPath& indexPath) {
    (void)collectionView;
    auto chosen = contentViewControllers_.at(std::size_t(indexPath.item()));
    // Compares pointers, since the column holds the very objects of the list. A tap on the current
    // screen's row ends here, which also leaves an overlaid sidebar open.
    if (chosen == shownViewController()) {
        return;
    }
    showDetailViewController(chosen);
    // In this mode the sidebar lies over the screen just chosen, so it is sent away; in a
    // side-by-side mode it stays.
    if (displayMode() == DisplayMode::oneOverSecondary) {
        toggleSidebar();
    }
}

void SidebarNavigationStyleViewController::navigationControllerWillShow(
    ui::NavigationController& navigationController, const std::shared_ptr<ui::ViewController>& viewController,
    bool animated) {
    (void)navigationController, (void)viewController;
    updateDisplayModeButtonItem(isSidebarShown(), animated);
}

void SidebarNavigationStyleViewController::splitViewControllerDidCollapse(ui::SplitViewController&) {
    // Read before the secondary column is cleared below. Read later, it would find nothing and the
    // first tab would be selected whatever was shown.
    auto shown = shownViewController();
    // The sidebar's button has no place in the tab bar.
    updateDisplayModeButtonItem(true, false);
    auto found = std::find(contentViewControllers_.begin(), contentViewControllers_.end(), shown);
    // Lets go of the screen before the tab bar takes it, as a view controller can have just one
    // parent.
    setViewController(nullptr, Column::secondary);
    compactTabBarController_->setViewControllers(contentViewControllers_);
    // Needs the tabs in place first. If the third screen was shown, the index is 2; a screen
    // outside the list falls back to 0.
    compactTabBarController_->setSelectedIndex(
        found == contentViewControllers_.end() ? 0 : std::size_t(found - contentViewControllers_.begin()));
}

void SidebarNavigationStyleViewController::splitViewControllerDidExpand(ui::SplitViewController&) {
    // The reverse of collapsing: the selection is read while the tab bar still has its screens,
    // and the bar is emptied before the column takes the chosen one.
    auto chosen = compactTabBarController_->selectedViewController();
    compactTabBarController_->setViewControllers({});
    if (chosen) {
        setViewController(chosen, Column::secondary);
    }
    // Both calls read the secondary column, so they come after it is filled. With an empty column
    // the button call returns at once and the highlight falls on the first row.
    updateDisplayModeButtonItem(isSidebarShown(), false);
    selectCurrentSidebarItem();
}

} // namespace brivant
