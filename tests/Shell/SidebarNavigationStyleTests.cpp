/*
 * Shows three workflow runners in a split view whose sidebar lists them, and checks that the
 * selected row, the visible screen and the button that brings the sidebar back stay in step. The
 * fixture builds the runners once per test; show() then creates the controller, puts it in the
 * window and lets layout and queued work finish. Taps go through the collection view, and toggles
 * of the sidebar are counted through the actions the application records. The last test narrows
 * and widens the window, which moves the same runners between the split view and a tab bar.
 */
#include "Shell/SidebarNavigationStyleViewController.h"

#include "foundation/Exception.h"
#include "support/WorkflowHarness.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/CollectionViewCell.h"
#include "ui/Device.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::SidebarNavigationStyleViewController;
using Mode = ui::SplitViewController::DisplayMode;

namespace {

// A missing title stands for a tab with an image only, whose row must then show no text.
struct SidebarTabEntry {
    std::optional<std::string> title;
    const char* symbol;
};

// One note, its text naming the tab.
std::string sidebarNoteWorkflow(const std::string& id) {
    // The id is spliced into each name: "2" gives workflow "w2" with the step "n2", uuid "u2" and
    // text "Tab 2".
    return R"({"id": ")" + id + R"(", "identifier": "w)" + id + R"(", "steps": [
        {"type": "note", "identifier": "n)" +
           id + R"(", "uuid": "u)" + id + R"(", "text": "Tab )" + id + R"("}]})";
}

// Three workflows of the test plugin in runners, each with a tab bar item, on a tablet.
class SidebarNavigationStyle : public ::testing::Test {
protected:
    // Declared before the harness, so the tablet idiom is in force while the harness and its
    // window are built and ends only after they are gone.
    ui::ScopedDeviceIdiom pad{ui::UserInterfaceIdiom::pad};
    // The options are filled in by a lambda called on the spot, because a member initializer has
    // room for just one expression.
    testsupport::WorkflowHarness harness{[] {
        testsupport::WorkflowHarness::Options options;
        options.windowSize = {1024, 1366};
        return options;
    }()};
    std::shared_ptr<brivant::Theme> theme = brivant::Theme::current();
    std::vector<std::shared_ptr<ui::ViewController>> tabs;
    std::shared_ptr<SidebarNavigationStyleViewController> split;

    // The reset clears actions recorded by earlier tests, since several tests compare the complete
    // list. Runners are added in order, so row i belongs to tabs[i], whose workflow id is i + 1.
    SidebarNavigationStyle() {
        ui::Application::shared()->reset();
        const SidebarTabEntry entries[] = {
            {"Home", "photo"}, {"Inbox", "info.circle"}, {std::nullopt, "ellipsis.circle"}};
        int n = 0;
        for (const auto& entry : entries) {
            auto id = std::to_string(++n);
            auto runner = harness.makeRunner(harness.build(sidebarNoteWorkflow(id)));
            runner->setTabBarItem(std::make_shared<ui::TabBarItem>(entry.title, ui::Image::systemNamed(entry.symbol)));
            tabs.push_back(runner);
        }
    }
    ~SidebarNavigationStyle() override { ui::Application::shared()->reset(); }

    // The mode is set before the controller enters the window, so the first layout already uses
    // it. A displayed cell selects its row one turn later, so the second settle() lets selections
    // queued during layout take effect.
    void show(std::size_t selectedIndex, std::optional<Mode> mode = std::nullopt) {
        split = SidebarNavigationStyleViewController::create("Tabs", theme, tabs, selectedIndex);
        if (mode) {
            split->setPreferredDisplayMode(*mode);
        }
        harness.showRoot(split);
        harness.settle();
        harness.window->layoutIfNeeded();
        harness.settle();
    }

    std::shared_ptr<ui::CollectionView> sidebar() const { return split->sidebarViewController()->collectionView(); }
    // Null when the collection view has no cell for that row or one of another class, so callers
    // that doubt it assert first.
    std::shared_ptr<ui::CollectionViewListCell> row(long index) const {
        return std::dynamic_pointer_cast<ui::CollectionViewListCell>(sidebar()->cellForItem({0, index}));
    }
    std::vector<ui::IndexPath> selectedRows() const { return sidebar()->indexPathsForSelectedItems(); }
    // The last controller is the screen beside the sidebar only while the split view is expanded;
    // the narrow window test therefore asks the tab bar instead.
    std::shared_ptr<ui::ViewController> shown() const { return split->viewControllers().back(); }
    // The first screen of a tab's runner.
    std::shared_ptr<ui::ViewController> rootOf(std::size_t tab) const {
        return std::static_pointer_cast<ui::NavigationController>(tabs.at(tab))->viewControllers().front();
    }
    void tapRow(long index) {
        sidebar()->tapItem({0, index});
        harness.settle();
    }
};

} // namespace

// Opens at index 1 rather than 0, so that a controller which ignored the index and took the first
// screen would fail.
TEST_F(SidebarNavigationStyle, RowsShowTheTabItemsTintedBesideTheScreenAtTheGivenIndex) {
    show(1);
    EXPECT_EQ(split->viewControllers().size(), 2u);
    EXPECT_EQ(shown(), tabs[1]);
    auto sidebarNavigation = std::dynamic_pointer_cast<ui::NavigationController>(split->viewControllers().front());
    ASSERT_TRUE(sidebarNavigation);
    EXPECT_EQ(sidebarNavigation->topViewController(), split->sidebarViewController());
    EXPECT_EQ(split->sidebarViewController()->title(), "Tabs");
    auto& bar = sidebarNavigation->navigationBar();
    EXPECT_EQ(bar.barTintColor(), theme->groupedNavBarBackgroundColor());
    EXPECT_EQ(bar.tintColor(), theme->groupedNavBarTintColor());
    EXPECT_TRUE(bar.prefersLargeTitles());
    EXPECT_EQ(bar.largeTitleTextAttributes().foregroundColor, theme->groupedNavBarTitleColor());
    EXPECT_EQ(sidebar()->backgroundColor(), theme->groupedBackgroundColor());

    ASSERT_EQ(sidebar()->numberOfItems(0), 3);
    const std::optional<std::string> titles[] = {"Home", "Inbox", std::nullopt};
    for (long i = 0; i < 3; ++i) {
        auto cell = row(i);
        ASSERT_TRUE(cell) << "row " << i;
        EXPECT_EQ(cell->reuseIdentifier(), "CollectionViewListCell");
        EXPECT_EQ(cell->contentConfiguration()->text, titles[i]);
        // Guards the two comparisons below, which would also hold if both images were null.
        ASSERT_NE(tabs[std::size_t(i)]->tabBarItem()->image(), nullptr) << "a symbol this build draws";
        EXPECT_EQ(cell->contentConfiguration()->image, tabs[std::size_t(i)]->tabBarItem()->image());
        EXPECT_EQ(cell->listContentView()->imageView()->image(), tabs[std::size_t(i)]->tabBarItem()->image());
        EXPECT_EQ(cell->tintColor(), theme->primaryTintColor());
    }
    EXPECT_FALSE(row(2)->listContentView()->textLabel()->text()) << "no title, image only";
    EXPECT_EQ(selectedRows(), (std::vector<ui::IndexPath>{{0, 1}})) << "the shown screen's row";

    auto button = split->displayModeButtonItem();
    EXPECT_EQ(button->titleTextAttributes(ui::ControlState::normal).foregroundColor, ui::Color())
        << "the button shows no title";
    EXPECT_FALSE(rootOf(1)->navigationItem().leftBarButtonItem()) << "the sidebar is beside the screen";
}

// Covers three taps: on the row already shown, which does nothing; on another row under a floating
// sidebar, which hides it; and on another row under a sidebar beside the screen, which leaves it.
TEST_F(SidebarNavigationStyle, SelectingAnotherRowShowsItsScreenAndHidesAFloatingSidebar) {
    show(0, Mode::oneOverSecondary);
    tapRow(0);
    EXPECT_EQ(shown(), tabs[0]);
    EXPECT_EQ(split->displayMode(), Mode::oneOverSecondary) << "the shown screen's row changes nothing";
    EXPECT_TRUE(ui::Application::shared()->sentActions().empty());

    tapRow(2);
    EXPECT_EQ(shown(), tabs[2]);
    EXPECT_EQ(split->displayMode(), Mode::secondaryOnly);
    EXPECT_EQ(ui::Application::shared()->sentActions(), std::vector<std::string>{"toggleDisplayMode"})
        << "hidden through the application, as a tap on the button would";
    EXPECT_EQ(rootOf(2)->navigationItem().leftBarButtonItem(), split->displayModeButtonItem());

    // Changing the mode directly records no action, so the count of 1 checked at the end still
    // comes from the earlier tap alone.
    split->setPreferredDisplayMode(Mode::oneBesideSecondary);
    harness.settle();
    tapRow(1);
    EXPECT_EQ(shown(), tabs[1]);
    EXPECT_EQ(split->displayMode(), Mode::oneBesideSecondary) << "a sidebar beside the screen stays";
    EXPECT_EQ(ui::Application::shared()->sentActions().size(), 1u);
}

TEST_F(SidebarNavigationStyle, ADisplayedCellSelectsTheShownScreensRowOneTurnLater) {
    show(2);
    // Clears the selection made by show(), so that whatever is selected later can only come from
    // the willDisplayCell() call.
    sidebar()->deselectItem({0, 2}, false);
    split->willDisplayCell(*sidebar(), *row(0), {0, 0});
    EXPECT_TRUE(selectedRows().empty()) << "not at once";
    dispatch::drainMain();
    EXPECT_EQ(selectedRows(), (std::vector<ui::IndexPath>{{0, 2}}));

    // A screen that is none of the tabs: the first row.
    split->showDetailViewController(std::make_shared<ui::ViewController>());
    // Row 1 is displayed, row 2 was selected and row 0 is expected: the choice follows the shown
    // screen and its fallback, not the cell that was passed in.
    split->willDisplayCell(*sidebar(), *row(1), {0, 1});
    dispatch::drainMain();
    EXPECT_EQ(selectedRows(), (std::vector<ui::IndexPath>{{0, 0}}));
}

// The button and the sidebar take turns: the shown root has the button exactly while the sidebar
// is hidden. Two toggles go through both changes, starting from hidden.
TEST_F(SidebarNavigationStyle, WithTheSidebarHiddenTheShownRootCarriesTheButtonUntilTheSidebarComes) {
    show(0, Mode::secondaryOnly);
    auto button = split->displayModeButtonItem();
    auto root = rootOf(0);
    EXPECT_EQ(root->navigationItem().leftBarButtonItem(), button);
    EXPECT_EQ(std::static_pointer_cast<ui::NavigationController>(tabs[0])->delegate(), split)
        << "so that later screens keep the button right";

    split->toggleSidebar();
    harness.settle();
    EXPECT_EQ(ui::Application::shared()->sentActions(), std::vector<std::string>{"toggleDisplayMode"});
    EXPECT_NE(split->displayMode(), Mode::secondaryOnly);
    EXPECT_FALSE(root->navigationItem().leftBarButtonItem()) << "the sidebar came into view";
    EXPECT_TRUE(root->navigationItem().lastItemChangeAnimated());
    EXPECT_EQ(selectedRows(), (std::vector<ui::IndexPath>{{0, 0}}));

    split->toggleSidebar();
    harness.settle();
    EXPECT_EQ(split->displayMode(), Mode::secondaryOnly);
    EXPECT_EQ(root->navigationItem().leftBarButtonItem(), button) << "and back when it goes";
}

// With three screens the valid indexes are 0 to 2, so 3 is the first one refused. An empty list
// has no valid index, so even 0 throws.
TEST_F(SidebarNavigationStyle, ASelectedIndexBeyondTheScreensIsAProgrammingError) {
    EXPECT_THROW(SidebarNavigationStyleViewController::create("Tabs", theme, tabs, 3), fnd::Exception);
    EXPECT_THROW(SidebarNavigationStyleViewController::create("Tabs", theme, {}, 0), fnd::Exception);
}

// A tablet's window in split screen: at 375 and 600 points the screens are a phone's tabs, the whole width each; at
// 768 they are beside the sidebar again, the one last chosen shown.
TEST_F(SidebarNavigationStyle, ANarrowWindowShowsTheScreensInATabBarAndAWideOneBesideTheSidebar) {
    show(1);
    // Taken while the split view is expanded, when the first controller is the sidebar's
    // navigation; the loop goes on using it after the columns have collapsed.
    auto sidebarNavigation = split->viewControllers().front();
    const auto& tabBar = split->compactTabBarController();
    struct Width {
        double points;
        bool tabs;
        std::size_t shown;
    };
    // Starts with screen 1. At 375 it is still shown and then 2 is chosen, so 600, 768 and 600
    // again all expect 2. The second 600 checks that collapsing works once more after the screens
    // have been beside the sidebar.
    for (const Width& width : {Width{375, true, 1}, Width{600, true, 2}, Width{768, false, 2}, Width{600, true, 2}}) {
        SCOPED_TRACE(width.points);
        harness.window->setFrame(ui::Rect(0, 0, width.points, 1024));
        harness.settle();
        harness.window->layoutIfNeeded();
        const auto& screen = tabs[width.shown];
        EXPECT_EQ(split->isCollapsed(), width.tabs);
        EXPECT_EQ(screen->view()->window(), harness.window);
        if (width.tabs) {
            EXPECT_EQ(tabBar->view()->window(), harness.window);
            // The runners themselves move into the tab bar and out again: it holds all three when
            // narrow and none when wide.
            EXPECT_EQ(tabBar->viewControllers(), tabs);
            EXPECT_EQ(tabBar->selectedViewController(), screen);
            EXPECT_EQ(tabBar->title(), "Tabs");
            EXPECT_EQ(screen->view()->frame().width(), width.points);
            EXPECT_EQ(sidebarNavigation->viewIfLoaded()->window(), nullptr);
            // The button is absent here even though the sidebar is out of the window, unlike the
            // hidden sidebar of a wide window.
            EXPECT_FALSE(rootOf(width.shown)->navigationItem().leftBarButtonItem());
            // Chosen in the tab bar, shown beside the sidebar once the window widens.
            tabBar->setSelectedIndex(2);
        } else {
            EXPECT_EQ(tabBar->viewIfLoaded()->window(), nullptr);
            EXPECT_TRUE(tabBar->viewControllers().empty());
            EXPECT_EQ(shown(), screen);
            EXPECT_EQ(sidebarNavigation->view()->window(), harness.window);
            // The screen gets what the sidebar's column leaves: 768 points less the preferred
            // width of that column.
            EXPECT_EQ(screen->view()->frame().width(), width.points - split->preferredPrimaryColumnWidth());
            EXPECT_EQ(screen->view()->additionalSafeAreaInsets(), ui::EdgeInsets{}) << "no tab bar below it";
            EXPECT_EQ(selectedRows(), (std::vector<ui::IndexPath>{{0, long(width.shown)}}));
        }
    }
}
