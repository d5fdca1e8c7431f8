/*
 * Shows a table page in a test window and checks where table, header and footer land, which taps
 * end editing, how far the table scrolls to reveal a cell and how much of the page a keyboard
 * covers. The fixture connects the page to a small row source, and showPage() then displays it,
 * sizes the header and lets the layout settle; frames mean little before that. A pin flag chooses
 * between a footer fixed under the table and one that scrolls as the table's footer view. Expected
 * positions are mostly worked out from the window size and the table's own row rectangles.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQStepContentView.h"
#include "Pollaris/Common/Views/PLQTableContainerView.h"
#include "ViewsTestSupport.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TextField.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// Rows of chosen heights; the first row holds a text field when asked.
class TableContainerRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // One entry per row, so its length is also the row count.
    std::vector<double> heights;
    bool fieldInFirstRow = false;
    // Stays null until the table first asks for row 0 with fieldInFirstRow set, so tests can use
    // it only after the page is shown.
    std::shared_ptr<ui::TextField> field;

    long numberOfRows(ui::TableView&, long) override { return long(heights.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCell("row", path);
        // Set on each request, because a reused cell still carries the text of its former row.
        cell->textLabel()->setText("Row " + std::to_string(path.row + 1));
        // The check on field makes it once only: a later request for row 0 does not add a second
        // one.
        if (path.row == 0 && fieldInFirstRow && !field) {
            field = ui::TextField::create({150, 5, 200, 30});
            field->setPlaceholder("Your answer");
            cell->contentView()->addSubview(field);
        }
        return cell;
    }
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& path) override {
        // The index is not checked. It holds because a table asks only for rows below
        // numberOfRows().
        return heights[std::size_t(path.row)];
    }
};

struct TableContainerFixture : viewstest::PageWindow {
    std::shared_ptr<PLQTableContainerView> page;
    std::shared_ptr<TableContainerRows> rows = std::make_shared<TableContainerRows>();

    // The window height comes before the width, and the defaults give a page of 390 by 844 points.
    explicit TableContainerFixture(bool pin, std::vector<double> heights, double height = 844, double width = 390)
        : PageWindow(height, width) {
        // create() without arguments gives a pinned page, so the tests with pin set also cover
        // that default.
        page = pin ? PLQTableContainerView::create()
                   : PLQTableContainerView::initWithStyle(ui::TableViewStyle::grouped, false);
        // Filled before the source is attached, so the table never sees an empty list.
        rows->heights = std::move(heights);
        // The identifier has to match the one cellForRow() dequeues, and must be registered before
        // the first row is asked for.
        page->tableView()->registerCellClass<ui::TableViewCell>("row");
        page->tableView()->setDataSource(rows);
        page->tableView()->setDelegate(rows);
        page->setStepTitle("Your household");
        page->setStepText("Tell us who lives with you.");
        page->navigationFooterView()->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
        page->navigationFooterView()->setContinueEnabled(true);
    }
    // The order matters. The page goes into the window first, since the header is sized for the
    // page's width; the header is handed to the table after sizing, because a table takes a
    // header's height when it is assigned.
    void showPage() {
        show(page);
        page->sizeHeaderToFit();
        page->tableView()->setTableHeaderView(page->stepContentView());
        settle();
    }
    ui::Rect tableFrame() { return inWindow(page->tableView()); }
    double footerHeight() { return page->navigationFooterView()->frame().height(); }
};

std::vector<double> rowsOf(int count, double height) {
    return std::vector<double>(std::size_t(count), height);
}

} // namespace

TEST(PLQTableContainerView, APinnedPageKeepsTheFootersHeightFreeUnderTheTable) {
    TableContainerFixture f(true, rowsOf(3, 44));
    f.showPage();
    EXPECT_FALSE(f.page->footerView());
    EXPECT_FALSE(f.page->tableView()->tableFooterView());
    EXPECT_FALSE(f.page->isNavigationContainerScrollable());
    // Guards the next checks: with a footer of height 0 they would pass without any space being
    // kept free.
    ASSERT_GT(f.footerHeight(), 0);
    EXPECT_DOUBLE_EQ(f.tableFrame().maxY(), 844 - f.footerHeight());
    EXPECT_DOUBLE_EQ(f.inWindow(f.page->navigationFooterView()).maxY(), 844);

    // Forces the footer to 200 points, so the table must end at 844 - 200 = 644. Changing the same
    // constraint to 90 later gives 754, which shows that the table follows in both directions.
    auto height = f.page->navigationFooterView()->heightAnchor().constraintEqualToConstant(200);
    height->setActive(true);
    f.settle();
    EXPECT_DOUBLE_EQ(f.tableFrame().maxY(), 644) << "a taller footer";
    height->setConstant(90);
    f.settle();
    EXPECT_DOUBLE_EQ(f.tableFrame().maxY(), 754) << "a shorter footer";

    // The two arguments are independent: a plain table can be pinned as well.
    auto explicitPin = PLQTableContainerView::initWithStyle(ui::TableViewStyle::plain, true);
    EXPECT_FALSE(explicitPin->tableView()->tableFooterView());
    EXPECT_EQ(explicitPin->tableView()->style(), ui::TableViewStyle::plain);
}

TEST(PLQTableContainerView, AScrollingFooterRestsAtTheBottomUnderShortRowsAndFollowsLongOnes) {
    TableContainerFixture shortPage(false, rowsOf(3, 44));
    shortPage.showPage();
    auto table = shortPage.page->tableView();
    auto footerView = shortPage.page->footerView();
    ASSERT_TRUE(footerView);
    EXPECT_EQ(table->tableFooterView(), footerView);
    EXPECT_EQ(shortPage.page->navigationFooterView()->superview(), footerView);
    EXPECT_DOUBLE_EQ(shortPage.tableFrame().maxY(), 844) << "nothing is kept free under a scrolling footer";
    // Read from the table after layout, so it includes the header above the rows.
    double rowsEnd = table->rectForSection(0).maxY();
    EXPECT_DOUBLE_EQ(footerView->frame().minY(), rowsEnd);
    // The footer view fills what the rows leave free, plus 20 points. If the rows ended at 400 in
    // a table 844 high, it would be 464 high and end at 864.
    EXPECT_DOUBLE_EQ(footerView->frame().height(), table->bounds().height() - rowsEnd + 20);
    // Converted into the table's coordinates, because the navigation footer's own frame is
    // relative to the footer view around it.
    EXPECT_DOUBLE_EQ(shortPage.page->navigationFooterView()
                         ->convertTo(shortPage.page->navigationFooterView()->bounds(), table)
                         .maxY(),
                     table->bounds().height() + 20)
        << "the footer sits at the bottom edge with 20 points to spare";

    // 40 rows of 44 points make 1760, more than the window's 844. No space is left to fill, so the
    // footer view is just as high as the navigation footer.
    TableContainerFixture longPage(false, rowsOf(40, 44));
    longPage.showPage();
    EXPECT_DOUBLE_EQ(longPage.page->footerView()->frame().height(), longPage.footerHeight());
    EXPECT_DOUBLE_EQ(longPage.page->footerView()->frame().minY(), longPage.page->tableView()->rectForSection(0).maxY());
}

// The collapsed footer stays where the table places it, so that the layout settles while the page is still shown
// (as it is while the next page comes in).
TEST(PLQTableContainerView, AContinuePressOrAMissingHeightCollapsesTheFooterViewAndTheLayoutSettles) {
    TableContainerFixture f(false, rowsOf(3, 44));
    f.showPage();
    ASSERT_GT(f.page->footerView()->frame().height(), 0);
    // Capturing starts before the press, so that messages from the layout pass it leads to are
    // recorded.
    uitest::CapturedDiagnostics diagnostics;
    f.page->navigationFooterView()->continueButton()->sendActions(ui::ControlEvents::touchUpInside);
    ASSERT_TRUE(f.page->navigationFooterView()->wasContinueOrSkipButtonJustPressed());
    // The press only sets the flag that the next layout reads, so a pass is requested and run here
    // by hand.
    f.page->setNeedsLayout();
    f.window->layoutIfNeeded();
    EXPECT_EQ(f.page->footerView()->frame().height(), 0);
    // The view stays installed at height 0; it is not removed from the table.
    EXPECT_EQ(f.page->tableView()->tableFooterView(), f.page->footerView());
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{}) << "the layout settles";

    auto unplaced = PLQTableContainerView::initWithStyle(ui::TableViewStyle::grouped, false);
    // Starts at 50 points, so that a drop to 0 can be seen. This page was never put in a window,
    // so its table has no height to fill.
    unplaced->footerView()->setFrame({0, 0, 100, 50});
    unplaced->resizeFooterToFit();
    EXPECT_EQ(unplaced->footerView()->frame().height(), 0) << "no table height yet";
    EXPECT_EQ(unplaced->tableView()->tableFooterView(), unplaced->footerView());
}

TEST(PLQTableContainerView, SizesTheHeaderToItsCompressedHeightAtThePaddedWidth) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended padding" : "normal padding");
        TableContainerFixture f(true, rowsOf(3, 44));
        f.page->setStepDetailText("Only people, not pets.");
        // Uses show() instead of showPage(), so the header is not sized before the padding is
        // chosen.
        f.show(f.page);
        auto header = f.page->stepContentView();
        header->setUseExtendedPadding(extended);
        f.page->sizeHeaderToFit();
        // Padding applies on the left and on the right, so twice its value comes off the 390
        // points. Without that limit on the labels the text would be measured for the wrong number
        // of lines.
        double padding = extended ? PLQStepContainerExtendedLeftRightPaddingForWindow(f.window)
                                  : PLQStepContainerLeftRightPaddingForWindow(f.window);
        EXPECT_DOUBLE_EQ(header->titleLabel()->preferredMaxLayoutWidth(), 390 - 2 * padding);
        EXPECT_DOUBLE_EQ(header->textLabel()->preferredMaxLayoutWidth(), 390 - 2 * padding);
        EXPECT_DOUBLE_EQ(header->detailTextLabel()->preferredMaxLayoutWidth(), 390 - 2 * padding);
        double height = header->bounds().height();
        EXPECT_GT(height, 0);
        // The height must equal what the header's own constraints ask for; the width stays the
        // full 390, as padding only narrows the labels.
        EXPECT_DOUBLE_EQ(height, header->systemLayoutSizeFitting(ui::View::layoutFittingCompressedSize).height);
        EXPECT_DOUBLE_EQ(header->bounds().width(), 390);

        f.page->setStepText("Tell us who lives with you, who stays with you for part of the week, and who "
                            "visits often enough to count as a member of the household for this survey.");
        // Called again after the text change, so the new height is measured before it is compared.
        f.page->sizeHeaderToFit();
        EXPECT_GT(header->bounds().height(), height) << "a longer text wraps onto more lines";
    }
}

TEST(PLQTableContainerView, ATopImageMovesTheTableToTheTopOfThePage) {
    TableContainerFixture f(true, rowsOf(3, 44));
    // The 47 points at the top are the gap the table starts under until an image is set.
    f.window->setScreenSafeAreaInsets({47, 0, 34, 0});
    f.showPage();
    EXPECT_DOUBLE_EQ(f.tableFrame().minY(), 47);
    auto center = fnd::NotificationCenter::defaultCenter();
    f.page->setStepTopContentImage(viewstest::imageFromPixels(1, 1, {{200, 40, 40, 255}}));
    EXPECT_DOUBLE_EQ(f.tableFrame().minY(), 47) << "only the notification moves it";
    center->post(std::string(PLQStepTopContentImageChangedNotification));
    EXPECT_DOUBLE_EQ(f.tableFrame().minY(), 0);
    f.page->setStepTopContentImage(nullptr);
    // Only its address is used, as a sender that has nothing to do with the page. The page must
    // react to it just as to a post without a sender.
    int sender = 0;
    center->post(std::string(PLQStepTopContentImageChangedNotification), &sender);
    EXPECT_DOUBLE_EQ(f.tableFrame().minY(), 47) << "any sender";
}

TEST(PLQTableContainerView, ATapOffTheRowsEndsEditingAndRowTapsNeverReachTheRecognizer) {
    TableContainerFixture f(true, rowsOf(3, 60));
    f.rows->fieldInFirstRow = true;
    f.showPage();
    ASSERT_TRUE(f.rows->field);
    auto table = f.page->tableView();
    ui::TouchDelivery touches(f.window);
    int recognized = 0;
    // Adds a counting action to the page's own recognizer, so a tap that was never recognized can
    // be told apart from one that was recognized but left the field alone.
    auto countTaps = [&](const std::shared_ptr<ui::GestureRecognizer>& recognizer) {
        recognizer->addAction("count", [&](ui::GestureRecognizer&) { ++recognized; });
    };
    countTaps(f.page->tapOffGestureRecognizer());
    auto centreOf = [&](const std::shared_ptr<ui::View>& view) {
        auto frame = f.inWindow(view);
        return ui::Point{frame.midX(), frame.midY()};
    };
    // Lies 100 points under the last row, where the table has no cell.
    ui::Point empty{195, f.inWindow(table->cellForRow({0, 2})).maxY() + 100};
    // Makes sure the point is still inside the table; otherwise the tap would miss it and prove
    // nothing.
    ASSERT_LT(empty.y, f.tableFrame().maxY());

    ASSERT_TRUE(f.rows->field->becomeFirstResponder());
    touches.tap(centreOf(f.rows->field));
    touches.tap(centreOf(table->cellForRow({0, 1})));
    EXPECT_EQ(recognized, 0);
    EXPECT_TRUE(f.rows->field->isFirstResponder());

    touches.tap(empty);
    EXPECT_EQ(recognized, 1);
    EXPECT_FALSE(f.rows->field->isFirstResponder());

    auto root = f.page->superview();
    f.page->setTapOffView(root);
    EXPECT_EQ(f.page->tapOffView(), root);
    // Setting the same view again must not attach the recognizer twice, which the count below
    // would show.
    f.page->setTapOffView(root);
    // Counts tap recognizers only, since a scrolling view can carry others of its own.
    auto carried = [](const std::shared_ptr<ui::View>& view) {
        int count = 0;
        for (const auto& recognizer : view->gestureRecognizers()) {
            count += std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer) ? 1 : 0;
        }
        return count;
    };
    // The recognizer moves to the new view and does not stay on the table as well.
    EXPECT_EQ(carried(table), 0);
    EXPECT_EQ(carried(root), 1);
    EXPECT_EQ(f.page->tapOffGestureRecognizer()->view(), root);
    ASSERT_TRUE(f.rows->field->becomeFirstResponder());
    // The root view lies behind the rows and the recognizer now sits there, yet a tap on a row
    // must still leave editing alone.
    touches.tap(centreOf(table->cellForRow({0, 1})));
    EXPECT_TRUE(f.rows->field->isFirstResponder());
    touches.tap(empty);
    EXPECT_FALSE(f.rows->field->isFirstResponder()) << "the touch is read in the table's coordinates";

    // Null sends the recognizer back to the table, so the page is never left without one.
    f.page->setTapOffView(nullptr);
    EXPECT_EQ(carried(root), 0);
    EXPECT_EQ(carried(table), 1);
}

namespace {

// Where the cell lies before the scroll, compared with the visible part of the table.
enum class CellPlace { visibleWithRoom, visibleWithLittleRoom, above, below, taller, underKeyboardInset };

struct ScrollCase {
    const char* name;
    double windowHeight;
    CellPlace place;
};

} // namespace

TEST(PLQTableContainerView, ScrollsACellIntoViewLeavingRoomUnderIt) {
    const ScrollCase cases[] = {
        {"visible with room", 844, CellPlace::visibleWithRoom},
        {"visible with little room", 844, CellPlace::visibleWithLittleRoom},
        {"visible with little room, short window", 568, CellPlace::visibleWithLittleRoom},
        {"above", 844, CellPlace::above},
        {"below", 844, CellPlace::below},
        {"below, short window", 568, CellPlace::below},
        {"taller than the visible part", 844, CellPlace::taller},
        {"under a keyboard inset", 844, CellPlace::underKeyboardInset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are 100 points high except row 20. At 1500 it is higher than either window, so it
        // can never fit whole.
        auto heights = rowsOf(30, 100);
        heights[20] = 1500;
        TableContainerFixture f(true, heights, c.windowHeight, 390);
        f.showPage();
        auto table = f.page->tableView();
        // The room wanted under the cell, which depends on the window height: 41 points at 844 and
        // 33 at 568.
        const double m = c.windowHeight == 844 ? 41 : 33;
        const double visible = table->bounds().height();
        // Scrolls to the start position and settles, because the table has a cell object only for
        // rows that are on screen.
        auto showRow = [&](long row, double offset) {
            table->setContentOffset({0, offset});
            f.settle();
            auto cell = table->cellForRow({0, row});
            EXPECT_TRUE(cell) << "row " << row << " on screen";
            return cell;
        };
        ui::Rect r;
        double expected = 0;
        std::shared_ptr<ui::TableViewCell> cell;
        switch (c.place) {
        case CellPlace::visibleWithRoom:
            r = table->rectForRow({0, 3});
            cell = showRow(3, 0);
            expected = 0;
            break;
        // 10 of the wanted points are already free under the cell, so the table moves by the rest:
        // 41 - 10 = 31 in the tall window, 33 - 10 = 23 in the short one.
        case CellPlace::visibleWithLittleRoom: {
            r = table->rectForRow({0, 5});
            double start = r.maxY() - visible + 10; // 10 points under the cell
            cell = showRow(5, start);
            expected = start + (m - 10);
            break;
        }
        // The top 30 points of the cell are cut off. It is brought level with the top edge, with
        // no extra room above it.
        case CellPlace::above:
            r = table->rectForRow({0, 4});
            cell = showRow(4, r.minY() + 30);
            expected = r.minY();
            break;
        // Only the top 40 points show at first. Afterwards the cell's bottom edge lies m points
        // above the table's bottom edge.
        case CellPlace::below:
            r = table->rectForRow({0, 12});
            cell = showRow(12, r.minY() - visible + 40);
            expected = r.maxY() - visible + m;
            break;
        // The cell can't fit, so its middle is lined up with the middle of the visible part.
        case CellPlace::taller:
            r = table->rectForRow({0, 20});
            cell = showRow(20, r.minY() - 200);
            expected = r.midY() - visible / 2;
            break;
        // The inset shortens the visible part until it ends 20 points above the cell's bottom
        // edge. The table has to uncover those 20 and add the room below: 20 + 41 = 61.
        case CellPlace::underKeyboardInset:
            r = table->rectForRow({0, 3});
            cell = showRow(3, 0);
            table->setContentInset({0, 0, visible - r.maxY() + 20, 0}); // 20 points of the cell under the inset
            expected = m + 20;
            break;
        }
        ASSERT_TRUE(cell);
        // Not animated, so the bounds can be read straight away.
        f.page->scrollCellVisible(cell, false);
        EXPECT_DOUBLE_EQ(table->bounds().origin.y, expected);
        EXPECT_GE(table->bounds().origin.y, 0);
    }
}

TEST(PLQTableContainerView, ScrollingAnimatesTheBoundsOverThreeTenthsOfASecondOnlyWhenAsked) {
    TableContainerFixture f(true, rowsOf(30, 100));
    f.showPage();
    auto table = f.page->tableView();
    f.page->scrollCellVisible(nullptr, true);
    EXPECT_EQ(table->bounds().origin.y, 0) << "nil does nothing";
    EXPECT_FALSE(table->layer()->animation("bounds"));

    auto cell = table->cellForRow({0, 2});
    // Cuts 50 points off the top of row 2, so there is something to scroll; the cell was fetched
    // before the move.
    table->setContentOffset({0, table->rectForRow({0, 2}).minY() + 50});
    f.page->scrollCellVisible(cell, true);
    auto animation = table->layer()->animation("bounds");
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->duration, 0.3);
    // The bounds hold the target from the start, and the animation only changes what is drawn.
    // Code that reads the position meanwhile gets the final one.
    EXPECT_DOUBLE_EQ(table->bounds().origin.y, table->rectForRow({0, 2}).minY()) << "the end state holds at once";
    // Moves the test clock just past the 0.3 seconds, after which the animation must have been
    // removed.
    f.clock.advance(dispatch::Seconds(0.31));
    EXPECT_FALSE(table->layer()->animation("bounds"));

    // The same kind of start position without animation, so the missing animation can't be
    // explained by there being nothing to scroll.
    table->setContentOffset({0, table->rectForRow({0, 1}).minY() + 50});
    f.page->scrollCellVisible(table->cellForRow({0, 1}), false);
    EXPECT_FALSE(table->layer()->animation("bounds"));
    EXPECT_DOUBLE_EQ(table->bounds().origin.y, table->rectForRow({0, 1}).minY());
}

TEST(PLQTableContainerView, MeasuresTheKeyboardOverTheContainer) {
    viewstest::PageWindow f(844, 390);
    auto page = PLQTableContainerView::create();
    // Turns the frame set below into constraints; without this the layout pass would not have to
    // keep it.
    page->setTranslatesAutoresizingMaskIntoConstraints(true);
    f.window->addSubview(page);
    // The page covers 100 to 700 in the window, so it is not at the origin and a missing
    // conversion of coordinates would show.
    page->setFrame({0, 100, 390, 600});
    f.settle();
    struct Case {
        const char* name;
        ui::Rect keyboard;
        ui::Size covered;
    };
    // Only the overlap counts. A keyboard from 500 to 650 lies inside and covers 150 points; one
    // from 500 to 844 is cut at 700 and covers 200; one starting at 750 misses the page, and then
    // the width is 0 too.
    const Case cases[] = {
        {"inside", {0, 500, 390, 150}, {390, 150}},
        {"partly outside", {0, 500, 390, 344}, {390, 200}},
        {"fully outside", {0, 750, 390, 94}, {0, 0}},
    };
    auto center = fnd::NotificationCenter::defaultCenter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ui::Size> size;
        // The size is taken inside the observer, while the notification is being delivered. It
        // stays empty if the observer never runs, which the later assertion catches.
        auto token = center->addObserver(ui::KeyboardNotifications::willShow, nullptr, [&](const fnd::Notification& n) {
            size = page->keyboardIntersectionSizeFromNotification(n);
        });
        ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {0, 844, 390, 0}, c.keyboard);
        // Removed in each round, because the observer refers to a local variable that ends with
        // the loop body.
        center->removeObserver(token);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, c.covered);
    }
}

TEST(PLQTableContainerView, PagesRenderAsTheReferences) {
    // Declared outside the two blocks, so it is destroyed after both pages and their windows.
    viewstest::ContentSizeRestorer restore;
    {
        TableContainerFixture f(false, rowsOf(3, 44));
        f.showPage();
        viewstest::expectMatchesLightAndDarkReferences(*f.window, "table-page-scrolling");
    }
    {
        // 30 rows of 44 points make 1320, more than the window holds, so the picture shows rows
        // cut off at the pinned footer.
        TableContainerFixture f(true, rowsOf(30, 44));
        f.showPage();
        viewstest::expectMatchesLightAndDarkReferences(*f.window, "table-page-pinned");
    }
}
