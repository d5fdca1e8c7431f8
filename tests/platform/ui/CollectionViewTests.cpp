/*
 * Runs collection views with a list layout through layout, taps, selection, reloading and
 * dequeuing, and reads the results back from the view. Sidebar is both data source and delegate of
 * a free-standing view: layout asks it for cells, taps ask it for permission and then report to
 * it. TwoRowList is a controller that fills both roles for its own view. Cell and header classes
 * are registered before the first layout, because dequeuing an unknown identifier throws.
 */
#include "foundation/Exception.h"
#include "support/ViewControllerTestSupport.h"
#include "support/ViewTestSupport.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::TestWindow;

namespace {

// Without constraints, so as tall as its frame.
class Header : public CollectionReusableView {
public:
    // The first row's y of 30 in the sidebar test comes from this height. The width stays zero
    // here.
    Header() { setFrame(Rect(0, 0, 0, 30)); }
};

// A sidebar of named items in two sections with headers.
class Sidebar : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Sections of 3 and 1 items. The test edits this directly and then calls reloadData so that
    // the view reads the counts again.
    std::vector<std::vector<std::string>> items{{"Home", "Inbox", "Archive"}, {"Settings"}};
    // Selections and deselections share one log, so their order relative to each other can be
    // checked too.
    std::vector<std::string> calls;
    // Counts requests, not distinct items. The test compares the count before and after a reload.
    int cellsAsked = 0;

    long numberOfSections(CollectionView&) override { return static_cast<long>(items.size()); }
    long numberOfItems(CollectionView&, long section) override { return static_cast<long>(items[section].size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, const IndexPath& path) override {
        ++cellsAsked;
        // The cast result is used unchecked, so "list" has to be registered with
        // CollectionViewListCell or a subclass of it.
        auto cell = std::dynamic_pointer_cast<CollectionViewListCell>(view.dequeueReusableCell("list", path));
        // Starts from the cell's own defaults and changes only text and image. The edits are made
        // on a local value, so they have to be handed over with setContentConfiguration below.
        auto configuration = cell->defaultContentConfiguration();
        configuration.text = items[path.section][path.item()];
        configuration.image = Image::systemNamed("photo");
        // Runs for each cell asked for, so a symbol that cannot be found is reported here and not
        // only as a hidden image view later.
        EXPECT_TRUE(configuration.image);
        cell->setContentConfiguration(configuration);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& view, const std::string& kind,
                                                                        const IndexPath& path) override {
        // The kind is passed on unchanged. The sidebar test registers "header" for section headers
        // only, so a request for any other kind would throw.
        return view.dequeueReusableSupplementaryView(kind, "header", path);
    }
    // Refuses section 1, which lets the test tap "Settings" and see that nothing happens.
    bool shouldSelectItem(CollectionView&, const IndexPath& path) override { return path.section == 0; }
    void didSelectItem(CollectionView&, const IndexPath& path) override {
        calls.push_back("select " + path.description());
    }
    void didDeselectItem(CollectionView&, const IndexPath& path) override {
        calls.push_back("deselect " + path.description());
    }
};

} // namespace

TEST(CollectionView, SidebarListShowsConfiguredCellsUnderHeaders) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 400));
    ListConfiguration configuration;
    configuration.appearance = ListConfiguration::Appearance::sidebar;
    configuration.headerMode = ListConfiguration::SupplementaryMode::supplementary;
    auto collection = CollectionView::create(window->bounds(), CollectionViewLayout::list(configuration));
    // Keeps safe-area insets from being added to the content's own position.
    collection->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
    collection->registerCellClass<CollectionViewListCell>("list");
    collection->registerSupplementaryViewClass<Header>(CollectionView::elementKindSectionHeader, "header");
    auto sidebar = std::make_shared<Sidebar>();
    collection->setDataSource(sidebar);
    collection->setDelegate(sidebar);
    window->addSubview(collection);
    // This layout pass has the data source supply the cells that the lookups below find.
    window->layoutIfNeeded();

    EXPECT_EQ(collection->numberOfItems(0), 3);
    // All four items fit: two headers and four rows take 2 * 30 + 4 * 44 = 236 of the 400 in
    // height, before any spacing between sections.
    EXPECT_EQ(collection->indexPathsForVisibleItems().size(), 4u);
    // This asks the view for a cell it already shows. It is not the data source method of the same
    // name, which makes one.
    auto inbox = std::dynamic_pointer_cast<CollectionViewListCell>(collection->cellForItem({0, 1}));
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->reuseIdentifier(), "list");
    EXPECT_EQ(collection->indexPathForCell(*inbox), (IndexPath{0, 1}));
    ASSERT_TRUE(inbox->listContentView());
    EXPECT_EQ(inbox->listContentView()->textLabel()->text(), "Inbox");
    EXPECT_FALSE(inbox->listContentView()->imageView()->isHidden());
    // Header 30 high, then rows of at least 44, inset from the sides.
    EXPECT_EQ(collection->rectForItem({0, 0}), Rect(16, 30, 288, 44));
    // One row further down: y is 30 + 44 = 74, and the width is 320 - 2 * 16 = 288.
    EXPECT_EQ(inbox->frame(), Rect(16, 74, 288, 44));

    // The first tap selects. The second is refused by shouldSelectItem and must leave the
    // selection alone, so it adds no deselect entry. The third replaces the selection, with the
    // old item deselected before the new one is selected.
    collection->tapItem({0, 1});
    collection->tapItem({1, 0});
    collection->tapItem({0, 2});
    EXPECT_EQ(sidebar->calls, (std::vector<std::string>{"select [0, 1]", "deselect [0, 1]", "select [0, 2]"}));
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_TRUE(collection->cellForItem({0, 2})->isSelected());
    EXPECT_FALSE(inbox->isSelected());

    collection->selectItem(IndexPath{0, 0}, false, CollectionViewScrollPosition::left);
    EXPECT_EQ(sidebar->calls.size(), 3u) << "selecting in code tells the delegate nothing";
    EXPECT_TRUE(collection->cellForItem({0, 0})->isSelected());

    // Taken as a baseline, so the check does not depend on how often earlier layouts asked for
    // cells.
    int asked = sidebar->cellsAsked;
    sidebar->items[0].push_back("Drafts");
    collection->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(collection->numberOfItems(0), 4);
    // Four items in section 0 and one in section 1, each asked for exactly once after the reload.
    EXPECT_EQ(sidebar->cellsAsked, asked + 5);
    // Item [0, 0] was selected before the reload, so this shows that reloadData drops the
    // selection.
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
}

// Identifiers for cells and for supplementary views are separate, and the latter count per kind.
// "header", registered for footers, is therefore unknown both for section headers and among the
// cells.
TEST(CollectionView, DequeuingAnUnregisteredIdentifierRaises) {
    auto collection = CollectionView::create(Rect(0, 0, 100, 100), CollectionViewLayout::list({}));
    EXPECT_THROW(collection->dequeueReusableCell("missing", {0, 0}), fnd::Exception);
    EXPECT_THROW(
        collection->dequeueReusableSupplementaryView(CollectionView::elementKindSectionHeader, "missing", {0, 0}),
        fnd::Exception);
    collection->registerSupplementaryViewClass<Header>(CollectionView::elementKindSectionFooter, "header");
    EXPECT_FALSE(collection->isSupplementaryViewRegistered(CollectionView::elementKindSectionHeader, "header"));
    EXPECT_TRUE(collection->isSupplementaryViewRegistered(CollectionView::elementKindSectionFooter, "header"));
    EXPECT_FALSE(collection->isCellRegistered("header"));
    EXPECT_THROW(
        collection->dequeueReusableSupplementaryView(CollectionView::elementKindSectionHeader, "header", {0, 0}),
        fnd::Exception)
        << "registered for another kind";
    // The same identifier works with the registered kind, so the throw above is due to the kind
    // alone.
    EXPECT_TRUE(
        collection->dequeueReusableSupplementaryView(CollectionView::elementKindSectionFooter, "header", {0, 0}));
}

namespace {

// Two rows of its own.
class TwoRowList : public CollectionViewController {
public:
    using CollectionViewController::CollectionViewController;
    // The section is ignored, so every section would have two rows.
    long numberOfItems(CollectionView&, long) override { return 2; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, const IndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<CollectionViewListCell>(view.dequeueReusableCell("row", path));
        auto configuration = cell->defaultContentConfiguration();
        // Items count from zero, so the second row reads "Row 1".
        configuration.text = "Row " + std::to_string(path.item());
        cell->setContentConfiguration(configuration);
        return cell;
    }
    // Registration happens as the view loads, which comes before the layout that calls
    // cellForItem.
    void viewDidLoad() override { collectionView()->registerCellClass<CollectionViewListCell>("row"); }
};

} // namespace

using CollectionViewControllerTest = vctest::WindowFixture;

TEST_F(CollectionViewControllerTest, ItsViewIsACollectionViewArrangedByItsLayoutThatClearsSelectionOnAppearing) {
    ListConfiguration configuration;
    configuration.appearance = ListConfiguration::Appearance::sidebar;
    configuration.backgroundColor = Color::rgba(0.2, 0.4, 0.6);
    auto layout = CollectionViewLayout::list(configuration);
    auto list = std::make_shared<TwoRowList>(layout);
    // Constructing the controller must not load its view. Asking for collectionView() on the next
    // line does.
    EXPECT_FALSE(list->isViewLoaded());
    auto collection = list->collectionView();
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection, list->view());
    EXPECT_EQ(collection->collectionViewLayout(), layout);
    EXPECT_EQ(collection->backgroundColor(), configuration.backgroundColor);
    // The controller installs itself in both roles, so a subclass only overrides the methods it
    // needs.
    EXPECT_EQ(collection->dataSource(), list);
    EXPECT_EQ(collection->delegate(), list);

    auto navigation = NavigationController::create(list);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
    window->layoutIfNeeded();
    auto second = std::dynamic_pointer_cast<CollectionViewListCell>(collection->cellForItem({0, 1}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->listContentView()->textLabel()->text(), "Row 1");

    // Pushing another screen and popping it makes the list appear a second time, which is when the
    // selection is cleared. Both moves are unanimated, and the result is checked straight after.
    collection->selectItem(IndexPath{0, 1}, false, CollectionViewScrollPosition::none);
    navigation->pushViewController(screen("Next"), false);
    navigation->popViewController(false);
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty()) << "cleared as the list came back";

    list->setClearsSelectionOnViewWillAppear(false);
    // The first return cleared the selection, so it is made again before the same push and pop,
    // now with clearing switched off.
    collection->selectItem(IndexPath{0, 1}, false, CollectionViewScrollPosition::none);
    navigation->pushViewController(screen("Next"), false);
    navigation->popViewController(false);
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
}

// The base class reports no items and throws if asked for a cell, so a subclass that reports items
// has to override cellForItem as well, as TwoRowList does.
TEST(CollectionViewController, WithoutItemsOfItsOwnItShowsNone) {
    auto list = std::make_shared<CollectionViewController>(CollectionViewLayout::list({}));
    EXPECT_EQ(list->collectionView()->numberOfItems(0), 0);
    EXPECT_THROW(list->cellForItem(*list->collectionView(), {0, 0}), fnd::Exception);
}
