/*
 * Puts a table view controller inside a navigation controller in a 320 by 480 window and checks
 * how the two work with their table. The test controller serves its rows from a nested vector and
 * records tapped paths, so a test can compare what the table shows and reports with plain data.
 * Further tests drive a refresh control by hand and compare a rendering of the whole window with a
 * stored PNG.
 */
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewTestSupport.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/TableViewController.h"
#include "ui/ViewRenderer.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace ui;

namespace {

// Lies in the source tree, so a run that updates the references changes the files there directly.
const std::filesystem::path tableReferenceDirectory = testsupport::sourcePath("tests/platform/ui/reference");

// A settings-like screen: two sections of standard cells with titles.
class SettingsController : public TableViewController {
public:
    using TableViewController::TableViewController;
    // One inner vector per section, one title and detail pair per row: 3 rows, then 2.
    std::vector<std::vector<std::pair<std::string, std::string>>> sections{
        {{"Wi-Fi", "Home"}, {"Bluetooth", "On"}, {"Mobile Data", ""}},
        {{"Notifications", ""}, {"Sounds", ""}},
    };
    std::vector<IndexPath> selected;

    void viewDidLoad() override {
        TableViewController::viewDidLoad();
        setTitle("Settings");
        // Has to happen before the table asks for its first row, since cellForRow dequeues by this
        // identifier and an unregistered one throws.
        tableView()->registerCell("value", [](const std::string& identifier) {
            return TableViewCell::create(TableViewCellStyle::value1, identifier);
        });
    }
    long numberOfSections(TableView&) override { return static_cast<long>(sections.size()); }
    long numberOfRows(TableView&, long section) override { return static_cast<long>(sections[section].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCell("value", path);
        auto& [text, detail] = sections[path.section][path.row];
        cell->textLabel()->setText(text);
        // An empty detail is handed over as no text, which is what makes the label hide in the
        // first test.
        cell->detailTextLabel()->setText(detail.empty() ? std::nullopt : std::optional(detail));
        cell->setAccessoryType(TableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, long section) override {
        return section == 0 ? "Connections" : "Alerts";
    }
    void didSelectRow(TableView&, const IndexPath& path) override { selected.push_back(path); }
};

// Lays the window out before returning, so callers can ask for cells and frames at once.
std::shared_ptr<Window> showInNavigation(const std::shared_ptr<ViewController>& controller) {
    auto window = Window::create(Rect(0, 0, 320, 480));
    window->setRootViewController(NavigationController::create(controller));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

} // namespace

TEST(TableViewController, ItsViewIsATableItServes) {
    auto controller = std::make_shared<SettingsController>(TableViewStyle::insetGrouped);
    auto window = showInNavigation(controller);
    auto table = controller->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(controller->view(), table);
    EXPECT_EQ(table->style(), TableViewStyle::insetGrouped);
    // The cast selects the controller's data source base, so that both sides are pointers of the
    // same type.
    EXPECT_EQ(table->dataSource().get(), static_cast<TableViewDataSource*>(controller.get()));
    EXPECT_EQ(table->numberOfRows(0), 3);
    auto cell = table->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().height(), ListContentView::minimumHeight) << "a standard row is at least 44 high";
    EXPECT_EQ(cell->textLabel()->text(), "Wi-Fi");
    EXPECT_FALSE(cell->detailTextLabel()->isHidden());
    EXPECT_TRUE(table->cellForRow({0, 2})->detailTextLabel()->isHidden()) << "an empty detail takes no space";
    // 17.5 is what a grouped header takes without a title, so a greater height shows that the text
    // was measured.
    EXPECT_GT(table->rectForHeader(0).height(), 17.5) << "a titled header is as tall as its text";
    EXPECT_GT(cell->textLabel()->frame().width(), 0);

    table->tapRow({1, 1});
    EXPECT_EQ(controller->selected, (std::vector<IndexPath>{{1, 1}}));
    // Called directly to stand for the screen coming back; it clears the selection that the tap on
    // [1, 1] left.
    controller->viewWillAppear(false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty()) << "cleared when the screen appears again";

    // Editing set on the controller must reach the table and also the cell that was already on
    // screen.
    controller->setEditing(true, false);
    EXPECT_TRUE(table->isEditing());
    EXPECT_TRUE(cell->isEditing());
}

TEST(TableViewController, RefreshControlPullsOnceUntilRefreshingEnds) {
    auto controller = std::make_shared<SettingsController>();
    auto window = showInNavigation(controller);
    auto refresh = RefreshControl::create();
    controller->setRefreshControl(refresh);
    int pulls = 0;
    refresh->addAction(Action("refresh", [&] { ++pulls; }), ControlEvents::valueChanged);
    refresh->pullToRefresh();
    // Comes while the first refresh is still running, so it sends no action: two pulls count 1,
    // and the next one after endRefreshing makes 2.
    refresh->pullToRefresh();
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    refresh->endRefreshing();
    refresh->pullToRefresh();
    EXPECT_EQ(pulls, 2);
    EXPECT_EQ(controller->tableView()->refreshControl(), refresh);
    EXPECT_EQ(refresh->superview(), controller->tableView());
}

TEST(TableViewController, NavigationWithATableRendersAsTheReference) {
    auto controller = std::make_shared<SettingsController>(TableViewStyle::insetGrouped);
    auto window = showInNavigation(controller);
    testsupport::TempDirectory directory;
    auto rendered = directory.path() / "navigation-table.png";
    auto reference = tableReferenceDirectory / "navigation-table.png";
    // One pixel per point, which is why the image must measure 320 by 480 like the window.
    ASSERT_TRUE(renderToPNG(*window, rendered, 1).has_value());
    // It is enough that the variable exists, whatever its value. The reference is replaced before
    // the comparison, which then runs against the new copy.
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        std::filesystem::copy_file(rendered, reference, std::filesystem::copy_options::overwrite_existing);
    }
    auto image = Image::fromFile(rendered);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bitmap().width(), 320);
    ASSERT_EQ(image->bitmap().height(), 480);
    // Holds no count when the reference is missing or has another size, so the assertion has to
    // come before the value is used.
    auto differing = testsupport::differingPixels(rendered, reference);
    ASSERT_TRUE(differing) << "missing or differently sized " << reference;
    auto kept = std::filesystem::temp_directory_path() / "navigation-table-actual.png";
    // The limit is half a percent of the pixels: 153600 / 200 = 768. An expectation rather than an
    // assertion, so that the test goes on and keeps the differing picture below.
    EXPECT_LE(*differing, 320 * 480 / 200) << "the rendering differs; see " << kept << "\n" << describeTree(*window);
    if (*differing > 320 * 480 / 200) {
        std::filesystem::copy_file(rendered, kept, std::filesystem::copy_options::overwrite_existing);
    }
}
