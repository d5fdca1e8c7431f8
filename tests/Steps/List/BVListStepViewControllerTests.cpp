/*
 * Runs the list step's screen in a test window and checks what its rows show, what searching and
 * tapping do and how row pictures load. The tests over the shop fixture share one route: pictures
 * are routed on the app's server, the workflow is started, and the table is then read through its
 * displayed cells. Routes are set before the start, because laying out the first rows already asks
 * for their pictures. Tests about timing hold a picture's answer back and release it at a chosen
 * moment. The placeholder test builds its step directly and shows the screen without a workflow.
 */
#include "Steps/List/BVListStepViewController.h"
#include "Steps/List/ListStepResult.h"
#include "Steps/StepsTestSupport.h"

#include "Components/BVSubtitleTableViewCell.h"
#include "support/HeldAnswer.h"
#include "support/SourceTree.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/SearchTextField.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::BVListStepViewController;
using brivant::BVSubtitleTableViewCell;
using brivant::ListStepItem;

namespace {

// Holds the stored pictures that the end-to-end test's screens are compared with.
const std::filesystem::path referenceDirectory = testsupport::sourcePath("tests/Steps/reference");

// The size is the caller's choice because the tests read the crop from it: neither 60 by 40 nor 30
// by 50 is square, so a picture shown uncropped would fail the size checks.
testsupport::LoopbackResponse png(int width, int height) {
    return testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, stepstest::twoBandPng(width, height)};
}

// The shop workflow of fixtures/list.json: four colours, two of them with pictures from the server.
struct ShopRun {
    stepstest::FixtureApp app;
    // Refers into app, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    testsupport::WorkflowHarness& harness = app.harness;

    explicit ShopRun(stepstest::FixtureApp::Setup setup = {}) : app("list", std::move(setup)) {}

    // Runs the workflow and lays the window out, so that the rows on screen are displayed.
    bool start(const std::string& workflow) {
        if (!app.run(workflow)) {
            return false;
        }
        // Cells exist only for rows that have been laid out; without this the first look at a row
        // could find none.
        harness.window->layoutIfNeeded();
        return screen() != nullptr;
    }

    // Looked up afresh on each call, so it follows navigation. A test that still needs the list
    // after a tap keeps its own pointer.
    std::shared_ptr<BVListStepViewController> screen() const { return harness.top<BVListStepViewController>(); }
    // Of the table as laid out now.
    std::shared_ptr<BVSubtitleTableViewCell> cell(long row) const {
        auto table = screen()->tableView();
        // A reload or a scroll takes effect in the cells at the next layout, so a pending one is
        // carried out before the row is read.
        table->layoutIfNeeded();
        // Null when the row is off screen or its cell is of another class; callers check for it
        // wherever a row may be hidden.
        return std::dynamic_pointer_cast<BVSubtitleTableViewCell>(table->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        auto table = screen()->tableView();
        for (long row = 0; row < table->numberOfRows(0); ++row) {
            auto shown = cell(row);
            // A row without a displayed cell still adds an entry, "?", so the list is as long as
            // the table and a hidden row fails a comparison of texts instead of dropping out.
            texts.push_back(shown ? shown->textLabel()->text().value_or("") : "?");
        }
        return texts;
    }
    std::shared_ptr<ui::Image> image(long row) const {
        auto shown = cell(row);
        // Null means either that the row is not displayed or that its cell has no picture.
        return shown ? shown->imageView()->image() : nullptr;
    }
    // Touches the search field under the title, then types into it from empty.
    bool search(const std::string& text) {
        auto field = screen()->searchController()->searchBar()->searchTextField();
        // The touch is skipped when the field already has the keyboard, so a second search can
        // follow the first directly.
        if (!field->isFirstResponder() && !harness.touch(*field)) {
            return false;
        }
        // Typing adds to what the field holds. Without the clearing, "re" after an earlier "r"
        // would search for "rre".
        field->setText("");
        return harness.typeText(*field, text);
    }
};

} // namespace

// Follows one pick through the whole app: pictures load, a search narrows the rows, the tap stores
// the row under the step's identifier, and the next screen's text reads it from there.
TEST(ListEndToEnd, SearchingAndTappingARowStoresItAndTheNextScreenReadsIt) {
    ShopRun run;
    run.app.server().route("GET", "/pictures/sand.png", png(60, 40));
    run.app.server().route("GET", "/pictures/buoy.png", png(30, 50));
    ASSERT_TRUE(run.start("shop"));
    ASSERT_NE(run.screen(), nullptr);
    // Waiting for just any image would end too early, since a symbol can stand in a row until its
    // picture comes. Both rows must show something that is not a symbol.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        auto sand = run.image(1), buoy = run.image(2);
        return sand && !sand->isSymbolImage() && buoy && !buoy->isSymbolImage();
    }));
    run.harness.settle();
    // A picture is cut to a square of its shorter side: 60 by 40 gives 40 by 40, and 30 by 50
    // gives 30 by 30, which is not enlarged to match.
    EXPECT_EQ(run.image(1)->size(), ui::Size(40, 40));
    EXPECT_EQ(run.image(2)->size(), ui::Size(30, 30));
    ASSERT_NE(run.image(0), nullptr);
    EXPECT_TRUE(run.image(0)->isSymbolImage());
    // A symbol of the catalogue shows as it is.
    ASSERT_NE(run.image(3), nullptr);
    EXPECT_TRUE(run.image(3)->isSymbolImage());
    // A finished load must leave the collection, not just deliver its picture.
    EXPECT_TRUE(run.screen()->ongoingImageLoads().empty());
    run.harness.expectMatchesReference(referenceDirectory, "list-images");

    ASSERT_TRUE(run.search("re"));
    // The match ignores case: "re" finds "Red" as well as "Reed green".
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Red", "Reed green"}));
    // Shown again, the row's picture comes back from the cache.
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.image(0) && !run.image(0)->isSymbolImage(); }));
    run.harness.expectMatchesReference(referenceDirectory, "list-search");

    // Row 0 is now Red, while in the full list it is Blue. The id "3" checked below therefore
    // proves that the tap is resolved against the filtered rows.
    ASSERT_TRUE(run.harness.tapRow(0));
    ASSERT_EQ(run.harness.topIdentifier(), "after");
    auto stored = std::dynamic_pointer_cast<brivant::ListStepResult>(run.harness.session()->provider("pick"));
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->selected(), nullptr);
    EXPECT_EQ(stored->selected()->id(), "3");
    auto after = run.harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(after, nullptr);
    // The body text is filled in from the stored result, the row's text first and its id in
    // brackets.
    EXPECT_EQ(after->bodyLabel()->text(), "Red (3)");
}

TEST(ListScreen, SearchFiltersOnEachChangeAndCancelShowsEveryRow) {
    ShopRun run;
    ASSERT_TRUE(run.start("shop"));
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem().searchController(), screen->searchController());
    EXPECT_EQ(run.rowTexts(),
              (std::vector<std::string>{"Blue", "Sand", "Red", "Reed green", "Slate", "Teal", "White", "Yellow"}));

    ASSERT_TRUE(run.search("r"));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Red", "Reed green"}));
    // Typed on top of the "r" already there, so the search text becomes "ree", which Red no longer
    // contains.
    ASSERT_TRUE(run.harness.typeText(*screen->searchController()->searchBar()->searchTextField(), "ee"));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Reed green"}));

    // The same text again does not reload: rows the step gained since stay unshown.
    auto step = screen->tableStep();
    // A copy of the step's rows; the step changes only when it is handed back with setAllItems.
    auto rows = step->allItems();
    // Reef contains "ree" and would turn up if the filter ran again. Steering has only "eer" and
    // would not.
    rows.emplace_back("9", "Reef");
    rows.emplace_back("10", "Steering");
    step->setAllItems(rows);
    screen->updateSearchResults(*screen->searchController());
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Reed green"}));

    // The cancel button beside the field, where the workflow's own Cancel stands while nobody searches.
    ASSERT_TRUE(run.harness.touch(*screen->searchController()->searchBar()->cancelButton()));
    EXPECT_FALSE(screen->searchController()->isActive());
    EXPECT_FALSE(step->searchText().has_value());
    // The eight rows of the fixture and the two added above: cancelling does reload, and from the
    // step's current rows.
    EXPECT_EQ(run.rowTexts().size(), 10u);
    auto workflowCancel = run.harness.runner->navigationBar().viewForItem(screen->cancelButtonItem());
    ASSERT_NE(workflowCancel, nullptr);
    EXPECT_FALSE(workflowCancel->isHidden());
}

// Two workflows show the same kind of screen, one with a step after the list and one where the
// list is the last step. Selection and the disclosure arrow must agree in both.
TEST(ListScreen, RowsCanBePickedOnlyWhenAStepFollows) {
    ShopRun run;
    ASSERT_TRUE(run.start("shop"));
    EXPECT_TRUE(run.screen()->tableView()->allowsSelection());
    EXPECT_EQ(run.cell(0)->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);

    ShopRun last;
    ASSERT_TRUE(last.start("last"));
    auto screen = last.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->tableView()->allowsSelection());
    EXPECT_EQ(last.cell(0)->accessoryType(), ui::TableViewCellAccessoryType::none);
    EXPECT_EQ(screen->navigationItem().searchController(), nullptr);
    // The tap's own answer is left unread, since nothing should come of it; the missing result and
    // the unchanged top step are what count.
    last.harness.tapRow(1);
    EXPECT_EQ(screen->bvResult(), nullptr);
    EXPECT_EQ(last.harness.topIdentifier(), "only");
}

TEST(ListScreen, ASymbolShowsUntilThePictureArrivesAndRotationReloads) {
    ShopRun run;
    testsupport::HeldAnswer buoy(png(60, 40));
    run.app.server().route("GET", "/pictures/buoy.png", buoy.handler());
    ASSERT_TRUE(run.start("shop"));
    // Both rows with a picture ask for it at the first layout. Once two requests are in, Red's
    // load is known to be under way while its answer is still held.
    ASSERT_TRUE(run.app.pumpUntilRequests(2));
    const auto red = ui::IndexPath::forRow(2, 0);
    EXPECT_TRUE(run.screen()->ongoingImageLoads().contains(red));
    ASSERT_NE(run.image(2), nullptr);
    EXPECT_TRUE(run.image(2)->isSymbolImage());

    buoy.release();
    // Waits for the load to end, not for the picture, so that a load ending without one fails in
    // the checks below instead of running out the wait.
    ASSERT_TRUE(run.app.pumpUntil([&] { return !run.screen()->ongoingImageLoads().contains(red); }));
    ASSERT_NE(run.image(2), nullptr);
    EXPECT_FALSE(run.image(2)->isSymbolImage());
    EXPECT_EQ(run.image(2)->size(), ui::Size(40, 40));

    // Rotation reloads: a row the step gained shows at once.
    auto step = run.screen()->tableStep();
    auto rows = step->allItems();
    // The list already has a Teal. The second one is kept as a row of its own, so eight rows
    // become nine.
    rows.emplace_back("5", "Teal");
    step->setAllItems(rows);
    ui::ImmediateTransitionCoordinator coordinator;
    run.screen()->viewWillTransition(ui::Size(844, 390), coordinator);
    // Read without any waiting in between, so the reload has to have happened by the time the call
    // returns.
    EXPECT_EQ(run.screen()->tableView()->numberOfRows(0), 9);
}

TEST(ListScreen, ARowScrolledOutBeforeItsPictureArrivesNeverShowsIt) {
    stepstest::FixtureApp::Setup setup;
    // A low window, so that scrolling to the last row pushes the sand row off screen and its cell
    // can be used for another row.
    setup.harness.windowSize = ui::Size(390, 252);
    ShopRun run(std::move(setup));
    testsupport::HeldAnswer sand(png(60, 40));
    run.app.server().route("GET", "/pictures/sand.png", sand.handler());
    run.app.server().route("GET", "/pictures/buoy.png", png(60, 40));
    ASSERT_TRUE(run.start("shop"));
    const auto sandRow = ui::IndexPath::forRow(1, 0);
    auto table = run.screen()->tableView();
    // Checked before scrolling: had the sand row never been displayed, no load would have started
    // and the rest would prove nothing. The message tells how many rows were visible.
    ASSERT_TRUE(run.screen()->ongoingImageLoads().contains(sandRow)) << table->indexPathsForVisibleRows().size();
    table->scrollToRow(ui::IndexPath::forRow(7, 0), ui::TableViewScrollPosition::top, false);
    table->layoutIfNeeded();
    ASSERT_EQ(table->cellForRow(sandRow), nullptr) << "the row is still on screen";
    // Leaving the screen must take the row's load out of the collection even though its answer is
    // still held back.
    EXPECT_FALSE(run.screen()->ongoingImageLoads().contains(sandRow));

    // Released only now, when the row is off screen, so the answer to the first request finds no
    // row waiting for it.
    sand.release();
    table->scrollToRow(sandRow, ui::TableViewScrollPosition::top, false);
    table->layoutIfNeeded();
    // Shown again, the row loads its picture again; the first answer went nowhere.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        auto cell = table->cellForRow(sandRow);
        return cell && cell->imageView()->image();
    }));
    // The cells that the sand row's cell became meanwhile show no picture, at most their own symbol (the rows from
    // Slate on have none of their own; those above may still lie under the bar).
    table->scrollToRow(ui::IndexPath::forRow(7, 0), ui::TableViewScrollPosition::top, false);
    table->layoutIfNeeded();
    run.harness.settle();
    int plainRows = 0;
    for (const auto& cell : table->visibleCells()) {
        auto path = table->indexPathForCell(*cell);
        // Counts from zero, so 4 is Slate, the first row without a symbol of its own.
        if (path && path->row >= 4) {
            ++plainRows;
            auto image = cell->imageView()->image();
            EXPECT_TRUE(!image || image->isSymbolImage()) << cell->textLabel()->text().value_or("");
        }
    }
    // Keeps the loop from passing on nothing: at least two such rows must really have been looked
    // at.
    EXPECT_GT(plainRows, 1);
}

namespace {

// A list step with the placeholder option, which no "list" definition sets.
class PlaceholderListStep final : public brivant::ListStep {
public:
    // Only the rows and the placeholder option vary; the other contents stay fixed, so the two
    // runs of the test differ in nothing else.
    PlaceholderListStep(std::vector<ListStepItem> items, bool placeholder,
                        std::shared_ptr<brivant::StepServices> services)
        : ListStep("rows", brivant::Theme::current(), Contents{std::move(items), false, placeholder, {}},
                   stepstest::freshSession(), std::move(services)) {}

    std::shared_ptr<brivant::StepViewController> instantiateViewController() override {
        // shared_from_this needs the step to be owned by a shared_ptr already, which is why the
        // test creates it with make_shared.
        return std::make_shared<BVListStepViewController>(std::static_pointer_cast<ListStep>(shared_from_this()));
    }
};

} // namespace

TEST(ListScreen, WithoutASymbolThePlaceholderShowsOnTheThemesColourWhenTheStepAsks) {
    for (bool placeholder : {true, false}) {
        testsupport::WorkflowHarness harness;
        // No symbol name, and one that names no symbol.
        auto step = std::make_shared<PlaceholderListStep>(
            std::vector<ListStepItem>{ListStepItem("1", "Nameless", std::nullopt, std::nullopt),
                                      ListStepItem("2", "Checked", std::nullopt, "checkmark"),
                                      ListStepItem("3", "Unknown", std::nullopt, "no.such.symbol")},
            placeholder, stepstest::servicesWith({}));
        // The static cast holds because the override above creates exactly this class.
        auto screen = std::static_pointer_cast<BVListStepViewController>(step->instantiateViewController());
        harness.showRoot(screen);
        harness.settle();
        harness.window->layoutIfNeeded();
        // A missing symbol name and one that finds no symbol must end the same way.
        for (long row : {0, 2}) {
            auto cell = std::dynamic_pointer_cast<BVSubtitleTableViewCell>(
                screen->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
            ASSERT_NE(cell, nullptr);
            if (placeholder) {
                EXPECT_EQ(cell->imageView()->image(), cell->placeholderImage()) << row;
                EXPECT_EQ(cell->imageView()->backgroundColor(), step->theme()->imagePlaceholderBackgroundColor());
            } else {
                EXPECT_EQ(cell->imageView()->image(), nullptr) << row;
            }
        }
        // A row with a working symbol shows it whether or not the step asks for placeholders.
        auto checked = screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0));
        ASSERT_NE(checked->imageView()->image(), nullptr);
        EXPECT_TRUE(checked->imageView()->image()->isSymbolImage());
    }
}

// The cell moves a loaded picture 2 points in from its square slot on every side, pictures of every size alike; the
// row whose picture came first keeps that when the other row's picture comes.
TEST(ListScreen, LoadedPicturesSitInsetWhicheverArrivesFirst) {
    for (const bool sandFirst : {true, false}) {
        SCOPED_TRACE(sandFirst ? "sand first" : "buoy first");
        ShopRun run;
        // The cut pictures differ in size, 40 by 40 and 30 by 30, so a frame that followed the
        // picture would differ between the rows.
        testsupport::HeldAnswer sand(png(60, 40)), buoy(png(30, 50));
        run.app.server().route("GET", "/pictures/sand.png", sand.handler());
        run.app.server().route("GET", "/pictures/buoy.png", buoy.handler());
        ASSERT_TRUE(run.start("shop"));
        auto loaded = [&](long row) {
            auto image = run.image(row);
            return image && !image->isSymbolImage();
        };
        (sandFirst ? sand : buoy).release();
        // The second answer is let go only after the first picture is on screen, which fixes the
        // order of arrival.
        ASSERT_TRUE(run.app.pumpUntil([&] { return loaded(sandFirst ? 1 : 2); }));
        (sandFirst ? buoy : sand).release();
        ASSERT_TRUE(run.app.pumpUntil([&] { return loaded(1) && loaded(2); }));
        run.harness.settle();
        run.harness.window->layoutIfNeeded();
        const ui::Rect inset = run.cell(1)->imageView()->frame();
        // The slot is 40 points wide, and 2 points off each side leave 40 - 2 - 2 = 36.
        EXPECT_EQ(inset.size, ui::Size(36, 36));
        EXPECT_EQ(inset.minX(), 2);
        EXPECT_EQ(run.cell(2)->imageView()->frame(), inset);
    }
}
