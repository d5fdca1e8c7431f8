/*
 * Exercises a table view with self-sizing rows: which cells it makes, reuses and places, how it
 * scrolls, selects and updates, and where headers, footers and the background go. Row heights
 * follow a fixed formula, so tests work out the expected geometry on their own and compare it with
 * the table's. A fixture joins a 375 by 600 window, the table and a recording data source that is
 * also the delegate; tests adjust these, run a layout and then look at cells, frames and recorded
 * calls. The last tests place single cells in a window without a table.
 */
#include "foundation/Exception.h"
#include "support/ViewTestSupport.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/ListContentView.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

using namespace ui;
using uitest::TestWindow;

namespace {

// Counts BlockCell constructions across the whole file. Each new TableFixture sets it back to 0,
// so a count belongs to the fixture made last.
int cellsMade = 0;

// A cell whose height comes from its content's constraints: a block of a height the row sets, pinned to the
// content view's margins (11 above and below).
class BlockCell : public TableViewCell {
public:
    // Pinning the block on both top and bottom is what lets its height decide the cell's: a block
    // of 35 makes a row of 35 + 22 = 57. With one of the two pins gone, the content would no
    // longer fix a height.
    BlockCell(TableViewCellStyle style, const std::string& identifier) : TableViewCell(style, identifier) {
        ++cellsMade;
        block = uitest::contentView({100, 20});
        contentView()->addSubview(block);
        auto margins = contentView()->layoutMarginsGuide();
        LayoutConstraint::activate({block->topAnchor().constraintEqualTo(margins->topAnchor()),
                                    block->bottomAnchor().constraintEqualTo(margins->bottomAnchor()),
                                    block->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
                                    block->trailingAnchor().constraintEqualTo(margins->trailingAnchor())});
    }
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
    std::shared_ptr<uitest::ContentView> block;
    int reuses = 0;
};

// Heights cycle through 20, 35 and 50, so neighbouring rows differ and a cell left with another
// row's height shows up. Row 4 gives 20 + 1 * 15 = 35.
double blockHeight(long row) {
    return 20 + (row % 3) * 15;
}

// Adds the two margins of 11. Rows therefore cycle through 42, 57 and 72, which makes 171 for
// three in a row; the worked numbers further down build on that.
double rowHeight(long row) {
    return blockHeight(row) + 22;
}

// Rows of blocks; records what the table tells it.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry per section, holding its row count. A test that changes it after the table has
    // loaded must call reloadData.
    std::vector<long> rows{1000};
    std::vector<std::string> calls;
    // Running totals that are not reset: displayed minus ended is the number of rows on screen.
    int displayed = 0, ended = 0;
    std::optional<std::string> headerTitle;
    // Left empty it stands for no header view in any section; viewForHeader tests for that before
    // calling it.
    std::function<std::shared_ptr<View>(long)> header;
    std::optional<double> headerHeight;

    long numberOfSections(TableView&) override { return static_cast<long>(rows.size()); }
    long numberOfRows(TableView&, long section) override { return rows[section]; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
        // The unchecked cast relies on "block" being registered for BlockCell, as the fixture
        // does. Registering another class under that identifier would make it undefined behaviour.
        auto cell = std::static_pointer_cast<BlockCell>(table.dequeueReusableCell("block", path));
        // Set on every call, because a reused cell still carries the block height of the row it
        // showed before.
        cell->block->setContent({100, blockHeight(path.row)});
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, long) override { return headerTitle; }
    std::shared_ptr<View> viewForHeader(TableView&, long section) override {
        return header ? header(section) : nullptr;
    }
    std::optional<double> heightForHeader(TableView&, long) override { return headerHeight; }
    void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) override { ++displayed; }
    void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) override { ++ended; }
    // Handing back the same path lets the selection go on unchanged; the text logged here lets
    // tests check the order of the calls.
    std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& path) override {
        calls.push_back("willSelect " + path.description());
        return path;
    }
    void didSelectRow(TableView&, const IndexPath& path) override {
        calls.push_back("didSelect " + path.description());
    }
    std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& path) override {
        calls.push_back("willDeselect " + path.description());
        return path;
    }
    void didDeselectRow(TableView&, const IndexPath& path) override {
        calls.push_back("didDeselect " + path.description());
    }
};

struct TableFixture {
    // Builds everything but runs no layout, so a test can still change the row counts, the row
    // height or the headers before the first cells are made.
    explicit TableFixture(TableViewStyle style = TableViewStyle::plain) {
        cellsMade = 0;
        window = std::make_shared<TestWindow>(Rect(0, 0, 375, 600));
        table = TableView::create(window->bounds(), style);
        // Keeps automatic insets out of the arithmetic: row 0 starts at y 0 and an offset of y
        // shows exactly y to y + 600.
        table->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        table->registerCellClass<BlockCell>("block");
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
    }
    // Lays out straight away, so that rows and cells asked for next belong to the new offset.
    void scrollTo(double y) {
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
    }
    // Drops the section, so the result is unambiguous only while the table has a single one.
    std::vector<long> visibleRows() const {
        std::vector<long> result;
        for (auto path : table->indexPathsForVisibleRows()) {
            result.push_back(path.row);
        }
        return result;
    }
    // The rows that meet [top, top + 600) with every height known.
    static std::vector<long> rowsMeeting(double top) {
        std::vector<long> result;
        double y = 0;
        for (long row = 0; row < 1000 && y < top + 600; ++row) {
            // Strict on both ends: a row that ends exactly at top, or starts exactly at top + 600,
            // is left out. For top 0, rows 0 to 10 end at 612 and row 11 starts there, so the
            // result is 0 to 10.
            if (y + rowHeight(row) > top) {
                result.push_back(row);
            }
            y += rowHeight(row);
        }
        return result;
    }
    std::shared_ptr<TestWindow> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows;
};

} // namespace

TEST(TableView, ThousandSelfSizingRowsMakeOnlyTheVisibleCells) {
    TableFixture f;
    f.window->layoutIfNeeded();
    EXPECT_EQ(f.visibleRows(), TableFixture::rowsMeeting(0));
    // Eleven cells for a thousand rows: measuring the visible ones must not create extra cells,
    // and rows further down must not be asked for.
    EXPECT_EQ(cellsMade, static_cast<int>(f.visibleRows().size()));
    EXPECT_EQ(f.rows->displayed, cellsMade);
    for (long row : f.visibleRows()) {
        auto cell = f.table->cellForRow({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame().height(), rowHeight(row)) << "row " << row;
        EXPECT_EQ(cell->superview(), f.table);
        EXPECT_EQ(f.table->indexPathForCell(*cell), (IndexPath{0, row}));
        // The content's own constraints place it inside the sized row.
        EXPECT_EQ(std::static_pointer_cast<BlockCell>(cell)->block->frame().height(), blockHeight(row));
    }
    // Three ways to have no cell, all answered with null instead of an exception: a row off
    // screen, a row one past the last, and a section that does not exist.
    EXPECT_EQ(f.table->cellForRow({0, 500}), nullptr);
    EXPECT_EQ(f.table->cellForRow({0, 1000}), nullptr);
    EXPECT_EQ(f.table->cellForRow({1, 0}), nullptr);
    // Rows not yet shown count with the standard estimate.
    long shown = static_cast<long>(f.visibleRows().size());
    // Rows 0 to 10 add up to 3 * 171 + 42 + 57 = 612; the other 989 enter the content height with
    // the default row height.
    double measured = 0;
    for (long row = 0; row < shown; ++row) {
        measured += rowHeight(row);
    }
    EXPECT_EQ(f.table->contentSize(), (Size{375, measured + (1000 - shown) * TableView::defaultRowHeight}));
    // Without a path the call returns null rather than making a cell, even though "block" is
    // registered.
    EXPECT_EQ(f.table->dequeueReusableCell("block"), nullptr) << "no cell is free";
}

// A row is solved apart from the window: what changes inside a shown row still reaches it in the window's next
// pass, and a row placed by constraints instead of by the table joins its superview's solve.
TEST(TableView, ARowIsSolvedOnItsOwnYetFollowsWhatChangesInIt) {
    TableFixture f;
    f.window->layoutIfNeeded();
    auto cell = std::static_pointer_cast<BlockCell>(f.table->cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->laysOutAlone());

    // An intrinsic size: the block is pinned to the margins, so the row's fixed height wins and the block keeps it;
    // a constant: the block moves within the row.
    auto side = std::make_shared<uitest::ContentView>(Size{30, 10});
    cell->contentView()->addSubview(side);
    // Kept in a variable so that its constant can go from 4 to 9 later while the same constraint
    // stays active.
    auto top = side->topAnchor().constraintEqualTo(cell->contentView()->topAnchor(), 4);
    LayoutConstraint::activate({top, side->leadingAnchor().constraintEqualTo(cell->contentView()->leadingAnchor())});
    f.window->layoutIfNeeded();
    EXPECT_EQ(side->frame(), Rect(0, 4, 30, 10));
    side->setContent({50, 12});
    f.window->layoutIfNeeded();
    EXPECT_EQ(side->frame(), Rect(0, 4, 50, 12));
    top->setConstant(9);
    f.window->layoutIfNeeded();
    EXPECT_EQ(side->frame().minY(), 9);

    // A new height for the row, set by the table: its content follows.
    cell->setFrame(Rect(cell->frame().minX(), cell->frame().minY(), 375, 120));
    f.window->layoutIfNeeded();
    // Row 1's block would be 35 high by itself, but the frame of 120 now decides and leaves 98
    // between the margins.
    EXPECT_EQ(cell->block->frame().height(), 120 - 22);

    // Out of a table and placed by constraints, a cell is part of its superview's solve.
    auto holder = View::create();
    holder->setFrame(Rect(0, 0, 200, 300));
    f.window->addSubview(holder);
    auto placed = std::make_shared<BlockCell>(TableViewCellStyle::defaultStyle, "block");
    // Without this the cell would keep being placed by its frame, and the constraints below would
    // compete with it.
    placed->setTranslatesAutoresizingMaskIntoConstraints(false);
    holder->addSubview(placed);
    // Already false before the constraints below are activated, so it does not depend on them.
    EXPECT_FALSE(placed->laysOutAlone());
    LayoutConstraint::activate({placed->topAnchor().constraintEqualTo(holder->topAnchor(), 10),
                                placed->leadingAnchor().constraintEqualTo(holder->leadingAnchor()),
                                placed->trailingAnchor().constraintEqualTo(holder->trailingAnchor()),
                                placed->heightAnchor().constraintEqualToConstant(50)});
    f.window->layoutIfNeeded();
    EXPECT_EQ(placed->frame(), Rect(0, 10, 200, 50));
    // The block starts with a height of 20; the fixed 50 less the margins stretches it to 28.
    EXPECT_EQ(placed->block->frame().height(), 50 - 22);
}

TEST(TableView, ScrollingReusesCellsAndEndsTheDisplayOfRowsThatLeave) {
    TableFixture f;
    f.window->layoutIfNeeded();
    std::size_t mostVisible = f.visibleRows().size();
    // Steps of 250 in a window of 600 overlap, so no row is skipped; the exact total checked below
    // needs every row measured. The content height is read again on each turn because measured
    // rows replace their estimates during the scroll.
    for (double y = 250; y < f.table->contentSize().height; y += 250) {
        f.scrollTo(y);
        mostVisible = std::max(mostVisible, f.visibleRows().size());
        // Must balance after each step: a row that leaves without its end call, or is announced
        // twice, breaks the difference at once.
        ASSERT_EQ(f.rows->displayed - f.rows->ended, static_cast<int>(f.visibleRows().size())) << "at " << y;
    }
    // One cell beyond the largest number of rows seen together is tolerated.
    EXPECT_LE(cellsMade, static_cast<int>(mostVisible) + 1) << "cells are reused, not made per row";
    int reuses = 0;
    for (const auto& cell : f.table->visibleCells()) {
        reuses += std::static_pointer_cast<BlockCell>(cell)->reuses;
    }
    EXPECT_GT(reuses, 0);
    EXPECT_EQ(f.table->cellForRow({0, 0}), nullptr) << "the first row is off screen now";
    // Every row was shown once, so the content is as tall as the rows really are.
    double total = 0;
    // Comes to 333 * 171 + 42 = 56985, since row 999 starts a new cycle.
    for (long row = 0; row < 1000; ++row) {
        total += rowHeight(row);
    }
    EXPECT_EQ(f.table->contentSize().height, total);
    f.scrollTo(2000);
    EXPECT_EQ(f.visibleRows(), TableFixture::rowsMeeting(2000));
    // Rows 0 to 34 end at 1980 and row 35 reaches to 2052, so the point at y 2001 and the top of
    // the visible area fall in the same row.
    EXPECT_EQ(f.table->indexPathForRow({10, 2001}),
              std::optional<IndexPath>(IndexPath{0, TableFixture::rowsMeeting(2000)[0]}));
}

TEST(TableView, ScrollToRowBringsTheRowOnScreen) {
    struct Case {
        long row;
        TableViewScrollPosition position;
        std::function<bool(const Rect& cell, double offset)> placed;
        const char* where;
    };
    // The conditions compare the cell's real frame with the offset instead of naming fixed
    // offsets, because rows in between may still count with estimates. The middle lies 300 below
    // the offset, half the visible height. Row 2 ends at 171, so putting it at the bottom would
    // need an offset of -429; it stays at 0.
    std::vector<Case> cases{
        {700, TableViewScrollPosition::top, [](const Rect& r, double y) { return r.minY() == y; }, "at the top"},
        {400, TableViewScrollPosition::middle,
         [](const Rect& r, double y) { return std::abs(r.midY() - (y + 300)) < 0.01; }, "in the middle"},
        {300, TableViewScrollPosition::bottom, [](const Rect& r, double y) { return r.maxY() == y + 600; },
         "at the bottom"},
        {999, TableViewScrollPosition::top, [](const Rect& r, double y) { return r.maxY() == y + 600; },
         "at the bottom, as far as the content goes"},
        {2, TableViewScrollPosition::bottom, [](const Rect& r, double y) { return r.minY() >= y && y == 0; },
         "where it is, as the content cannot scroll above the top"},
    };
    for (const auto& c : cases) {
        // A new table for each case, so that heights measured in one scroll cannot help the next.
        TableFixture f;
        f.window->layoutIfNeeded();
        f.table->scrollToRow({0, c.row}, c.position, false);
        // Asked for before any further layout: the scroll itself has to create and place the
        // target cell.
        auto cell = f.table->cellForRow({0, c.row});
        ASSERT_TRUE(cell) << c.row << " " << c.where;
        double y = f.table->contentOffset().y;
        EXPECT_TRUE(c.placed(cell->frame(), y))
            << c.row << " should be " << c.where << "; cell at " << cell->frame().minY() << ", offset " << y;
        EXPECT_EQ(cell->frame().height(), rowHeight(c.row));
        f.window->layoutIfNeeded();
        EXPECT_EQ(f.table->cellForRow({0, c.row}), cell) << "the next layout keeps it";
    }
    TableFixture f;
    f.window->layoutIfNeeded();
    // Row 3 spans 171 to 213 and is fully in view, so with no position asked for the offset stays
    // put.
    f.table->scrollToRow({0, 3}, TableViewScrollPosition::none, false);
    EXPECT_EQ(f.table->contentOffset().y, 0) << "a visible row needs no scrolling";
    f.table->scrollToRow({0, 100}, TableViewScrollPosition::none, false);
    auto cell = f.table->cellForRow({0, 100});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().maxY(), f.table->contentOffset().y + 600) << "a row below comes up to the bottom";
}

TEST(TableView, DequeuingByIdentifier) {
    TableFixture f;
    EXPECT_FALSE(f.table->isCellRegistered("unknown"));
    EXPECT_TRUE(f.table->isCellRegistered("block"));
    // With a path the table has to deliver a cell, so an unknown identifier throws; the form
    // without a path just returns null.
    EXPECT_THROW(f.table->dequeueReusableCell("unknown", {0, 0}), fnd::Exception);
    EXPECT_EQ(f.table->dequeueReusableCell("unknown"), nullptr);
    auto made = f.table->dequeueReusableCell("block", {0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<BlockCell>(made));
    EXPECT_EQ(made->reuseIdentifier(), "block");

    EXPECT_EQ(f.table->dequeueReusableHeaderFooterView("header"), nullptr);
    f.table->registerHeaderFooterClass<TableViewHeaderFooterView>("header");
    // Unlike the cell call without a path, this one makes a view when none is queued, provided a
    // class is registered; before registration it gave null.
    auto header = f.table->dequeueReusableHeaderFooterView("header");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->reuseIdentifier(), "header");
    // An empty factory takes the registration away, so the identifier that worked above now
    // throws.
    f.table->registerCell("block", {});
    EXPECT_THROW(f.table->dequeueReusableCell("block", {0, 0}), fnd::Exception) << "registration removed";
}

TEST(TableView, TappingRowsSelectsThroughTheDelegate) {
    TableFixture f;
    f.window->layoutIfNeeded();
    f.table->tapRow({0, 1});
    f.table->tapRow({0, 2});
    // For the second tap the new row is asked first, then the old one is deselected, and didSelect
    // closes the sequence. The old selection is therefore still in place while willSelect runs.
    EXPECT_EQ(f.rows->calls,
              (std::vector<std::string>{"willSelect [0, 1]", "didSelect [0, 1]", "willSelect [0, 2]",
                                        "willDeselect [0, 1]", "didDeselect [0, 1]", "didSelect [0, 2]"}));
    EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(f.table->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(f.table->cellForRow({0, 1})->isSelected());

    f.rows->calls.clear();
    f.table->selectRow(IndexPath{0, 5}, false, TableViewScrollPosition::none);
    f.table->deselectRow({0, 5}, false);
    EXPECT_TRUE(f.rows->calls.empty()) << "selecting in code tells the delegate nothing";
    EXPECT_EQ(f.table->indexPathForSelectedRow(), std::nullopt);

    // In this mode a tap on a selected row deselects it, so tapping 1, 3 and 1 leaves row 3 alone.
    f.table->setAllowsMultipleSelection(true);
    f.table->tapRow({0, 1});
    f.table->tapRow({0, 3});
    f.table->tapRow({0, 1});
    EXPECT_EQ(f.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));

    // A selected row that scrolls away and back shows as selected in whichever cell it gets.
    f.table->selectRow(IndexPath{0, 900}, false, TableViewScrollPosition::middle);
    ASSERT_TRUE(f.table->cellForRow({0, 900}));
    EXPECT_TRUE(f.table->cellForRow({0, 900})->isSelected());
    // Checks the neighbours too: a reused cell must not bring the selected look of its earlier row
    // along.
    for (const auto& cell : f.table->visibleCells()) {
        EXPECT_EQ(cell->isSelected(), f.table->indexPathForCell(*cell) == IndexPath(0, 900));
    }
    // Leaves no selection behind, and a tap on row 901, next to the row just scrolled to, reports
    // nothing.
    f.table->setAllowsSelection(false);
    f.rows->calls.clear();
    f.table->tapRow({0, 901});
    EXPECT_TRUE(f.rows->calls.empty());
    EXPECT_TRUE(f.table->indexPathsForSelectedRows().empty());
}

TEST(TableView, SectionsHeadersAndTheTableHeaderTakeTheirPlace) {
    TableFixture f(TableViewStyle::grouped);
    f.rows->rows = {2, 3};
    // Gives a view for section 1 and none for section 0, so one table shows both a measured header
    // and the plain grouped spacing.
    f.rows->header = [](long section) -> std::shared_ptr<View> {
        if (section != 1) {
            return nullptr;
        }
        auto header = TableViewHeaderFooterView::create();
        auto block = uitest::contentView({50, 30});
        header->contentView()->addSubview(block);
        auto margins = header->contentView()->layoutMarginsGuide();
        LayoutConstraint::activate({block->topAnchor().constraintEqualTo(margins->topAnchor()),
                                    block->bottomAnchor().constraintEqualTo(margins->bottomAnchor()),
                                    block->leadingAnchor().constraintEqualTo(margins->leadingAnchor())});
        return header;
    };
    f.rows->headerHeight = 0; // replaced by the automatic height
    auto tableHeader = View::create(Rect(0, 0, 10, 100));
    f.table->setTableHeaderView(tableHeader);
    // The row counts were replaced after the fixture had connected the data source, so the table
    // has to ask again.
    f.table->reloadData();
    f.window->layoutIfNeeded();
    // The table stretches the view from 10 to its own width and keeps the height of 100, which
    // pushes section 0 down.
    EXPECT_EQ(tableHeader->frame(), Rect(0, 0, 375, 100));
    // Section 0: no header view or title, so the grouped spacing.
    EXPECT_EQ(f.table->rectForHeader(0), Rect(0, 100, 375, 17.5));
    EXPECT_EQ(f.table->rectForRow({0, 0}).minY(), 117.5);
    // 117.5 + 42 + 57 + 17.5 = 234, where the last 17.5 is the space below the rows of section 0.
    double section1 = 117.5 + rowHeight(0) + rowHeight(1) + 17.5;
    EXPECT_EQ(f.table->rectForHeader(1), Rect(0, section1, 375, 30 + 12)) << "measured from its constraints";
    ASSERT_TRUE(f.table->headerView(1));
    EXPECT_EQ(f.table->headerView(1)->frame(), f.table->rectForHeader(1));
    EXPECT_EQ(f.table->rectForSection(1),
              Rect(0, section1, 375, 42 + rowHeight(0) + rowHeight(1) + rowHeight(2) + 17.5));
    EXPECT_EQ(f.table->numberOfRows(1), 3);
    EXPECT_EQ(f.table->contentSize().height, f.table->rectForSection(1).maxY());
    auto footer = View::create(Rect(0, 0, 10, 40));
    f.table->setTableFooterView(footer);
    f.window->layoutIfNeeded();
    // Section 1 is 42 + 171 + 17.5 = 230.5 high and ends at 464.5; the footer starts there and
    // moves the end of the content to 504.5.
    EXPECT_EQ(footer->frame(), Rect(0, f.table->rectForSection(1).maxY(), 375, 40));
    EXPECT_EQ(f.table->contentSize().height, footer->frame().maxY());
}

TEST(TableView, EndUpdatesRecomputesHeightsAndReloadDataAsksAgain) {
    TableFixture f;
    f.rows->rows = {5};
    f.table->reloadData();
    f.window->layoutIfNeeded();
    auto cell = std::static_pointer_cast<BlockCell>(f.table->cellForRow({0, 1}));
    cell->block->setContent({100, 100});
    // An empty pair is enough to have heights measured again. No layout follows before the checks,
    // so endUpdates itself must move the rows: row 2 then starts at 42 + 122 = 164.
    f.table->beginUpdates();
    f.table->endUpdates();
    EXPECT_EQ(cell->frame().height(), 122);
    EXPECT_EQ(f.table->rectForRow({0, 2}).minY(), rowHeight(0) + 122);

    int ended = f.rows->ended;
    f.rows->rows = {3};
    f.table->reloadData();
    // Read before the next layout, so the end calls must come from reloadData itself.
    EXPECT_EQ(f.rows->ended, ended + 5) << "reloading ends the display of every shown row";
    f.window->layoutIfNeeded();
    EXPECT_EQ(f.visibleRows(), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(cellsMade, 5) << "the cells came back from the reuse queue";
    // Row 1 is back to 57 and the total to 171, because cellForRow sets the block's height anew
    // and so undoes the 100 set above.
    EXPECT_EQ(f.table->contentSize().height, rowHeight(0) + rowHeight(1) + rowHeight(2));
}

TEST(TableView, FixedHeightsNeedNoMeasuring) {
    TableFixture f;
    f.table->setRowHeight(60);
    f.window->layoutIfNeeded();
    // Ten rows of 60 fill the 600 exactly; row 10 would start on the lower edge and does not count
    // as visible.
    EXPECT_EQ(f.visibleRows().size(), 10u);
    // Exact although only ten rows were shown, since a fixed height leaves nothing to estimate.
    EXPECT_EQ(f.table->contentSize().height, 60000);
    EXPECT_EQ(f.table->cellForRow({0, 9})->frame(), Rect(0, 540, 375, 60));
}

TEST(TableView, TheBackgroundViewStaysBehindTheRowsAndFillsTheVisibleArea) {
    // Created before the table, so that it also catches messages from the first layout.
    uitest::CapturedDiagnostics diagnostics;
    TableFixture fixture;
    auto background = View::create(Rect());
    fixture.table->setBackgroundView(background);
    fixture.window->layoutIfNeeded();
    EXPECT_EQ(background->superview(), fixture.table);
    EXPECT_EQ(fixture.table->subviews().front(), background);
    EXPECT_EQ(background->frame(), Rect(0, 0, 375, 600));

    // Rows shown after it was set, by the scroll, still come in front of it.
    fixture.scrollTo(900);
    EXPECT_EQ(fixture.table->subviews().front(), background);
    // The frame moves with the offset: in content coordinates the visible area now starts at 900,
    // and a background left at 0 would have scrolled away.
    EXPECT_EQ(background->frame(), Rect(0, 900, 375, 600));
    ASSERT_FALSE(fixture.table->visibleCells().empty());
    for (const auto& cell : fixture.table->visibleCells()) {
        EXPECT_EQ(cell->superview(), fixture.table);
    }

    // Keeping it at the back does not ask for layout after layout.
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();

    // Setting another background, or none, must also take the former view out of the table.
    auto replacement = View::create(Rect());
    fixture.table->setBackgroundView(replacement);
    EXPECT_EQ(background->superview(), nullptr);
    fixture.table->setBackgroundView(nullptr);
    EXPECT_EQ(replacement->superview(), nullptr);
    EXPECT_EQ(fixture.table->backgroundView(), nullptr);
}

namespace {

// Moves its picture 2 points in from every side after the cell's own layout, as a subclass may.
class InsetPictureCell : public TableViewCell {
public:
    InsetPictureCell() : TableViewCell(TableViewCellStyle::subtitle, "inset") {}
    // The base has to run first, as it places the picture. The inset works on whatever frame it
    // finds, so the size stays stable only if the full frame is restored before each run;
    // otherwise the picture would lose 4 points in width and height every time.
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        imageView()->setFrame(imageView()->frame().insetBy(2, 2));
    }
};

} // namespace

TEST(TableViewCell, ASubclassesAdjustmentOfThePartsOutlivesTheirNextPlacing) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 200));
    auto cell = std::make_shared<InsetPictureCell>();
    window->addSubview(cell);
    cell->setFrame(Rect(0, 0, 320, 80));
    std::vector<std::uint8_t> pixels(40 * 40 * 4, 200);
    cell->imageView()->setImage(Image::create(*Bitmap::fromRGBA(40, 40, pixels.data(), 40 * 4)));
    cell->textLabel()->setText("Sand");
    window->layoutIfNeeded();
    const Rect inset = cell->imageView()->frame();
    const double side = ListContentView::standardSymbolSlotWidth(Font::preferredFont(TextStyle::body));
    // Two points off each side of the square slot make 4 in both directions.
    EXPECT_EQ(inset.size, Size(side - 4, side - 4));

    // Only the texts change: the parts are placed again in a pass that does not lay the cell out by itself.
    cell->textLabel()->setText("Sand from the far end of the beach");
    cell->detailTextLabel()->setText("Like the beach");
    window->layoutIfNeeded();
    // Fails if the new placing restores the full slot without the inset, and also if the inset is
    // applied twice.
    EXPECT_EQ(cell->imageView()->frame(), inset);
}

// Rows of symbols of different widths and of pictures start their texts at one x: a symbol keeps at least the
// standard slot width and is drawn at its own size in the slot's middle; a picture of any size fills the square of
// that side, cut to it, and the text keeps the rest of the row.
TEST(TableViewCell, SymbolsOfDifferentWidthsLineTheirTextsUp) {
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 320, 200));
    // Adds a cell straight to the window at the given y, with no table involved; the caller runs
    // the layout.
    auto row = [&](std::shared_ptr<Image> image, double y) {
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::defaultStyle, "symbol");
        window->addSubview(cell);
        cell->setFrame(Rect(0, y, 320, 44));
        cell->imageView()->setImage(std::move(image));
        cell->textLabel()->setText("Harbour");
        return cell;
    };
    auto narrow = Image::systemNamed("info.circle"), wide = Image::systemNamed("person.2");
    ASSERT_TRUE(narrow && wide);
    // With equal widths the texts would line up anyway and the comparison would prove nothing.
    ASSERT_NE(narrow->size().width, wide->size().width);
    const double slot = ListContentView::standardSymbolSlotWidth(Font::preferredFont(TextStyle::body));
    ASSERT_GE(slot, std::max(narrow->size().width, wide->size().width)) << "both fit the standard slot";
    auto first = row(narrow, 0), second = row(wide, 44);
    window->layoutIfNeeded();
    // A label's frame is relative to its own superview, so the position is converted to the cell's
    // coordinates before two rows are compared.
    auto textX = [&](const std::shared_ptr<TableViewCell>& cell) {
        return cell->textLabel()->convertTo(cell->textLabel()->bounds(), cell).minX();
    };
    EXPECT_EQ(textX(first), textX(second));
    for (const auto& cell : {first, second}) {
        EXPECT_EQ(cell->imageView()->frame().width(), slot);
        EXPECT_EQ(cell->imageView()->contentMode(), ContentMode::center) << "the symbol is not stretched";
    }

    // Covers pictures that are small, large, wide and tall, so both directions of the cut are
    // tried.
    for (auto [width, height] : {std::pair{10, 10}, std::pair{300, 300}, std::pair{300, 100}, std::pair{40, 200}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 200);
        // Placed at 88, below the two symbol rows of 44 each, which stay in the window for
        // comparison.
        auto picture = row(Image::create(*Bitmap::fromRGBA(width, height, pixels.data(), std::size_t(width) * 4)), 88);
        window->layoutIfNeeded();
        EXPECT_EQ(picture->imageView()->frame().size, Size(slot, slot));
        EXPECT_EQ(picture->imageView()->contentMode(), ContentMode::scaleAspectFill) << "cut, not stretched";
        EXPECT_TRUE(picture->imageView()->clipsToBounds());
        EXPECT_EQ(textX(picture), textX(first));
        EXPECT_EQ(picture->textLabel()->frame().width(), first->textLabel()->frame().width());
        // Clears the place for the next size, which goes to the same y.
        picture->removeFromSuperview();
    }
}
