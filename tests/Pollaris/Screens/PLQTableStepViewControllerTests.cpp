/*
 * Shows the table step screen in a test window and checks what its table, header and footer do for
 * a given step. Most tests use TableStepScreen, which edits a JSON fixture, runs it as a workflow
 * and lays out the window. The section and reuse identifier tests hand a step subclass straight to
 * the screen instead, because they need answers that only the step's own overrides can give.
 * Cells, frames and the footer's opacity come out of layout, so both helpers lay out or settle
 * before they return, and a test that scrolls has to lay out again.
 */
#include "Pollaris/Common/Model/PLQTableStep.h"
#include "Pollaris/Common/Screens/PLQTableStepViewController.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "foundation/Exception.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <string>

using pollaris::PLQTableStepViewController;

namespace {

// The table step of the fixture workflow with some of its keys changed, running in the harness.
struct TableStepScreen {
    screenstest::StepScreenHarness harness;
    // Declared after the harness, so this reference is released before the harness is destroyed.
    std::shared_ptr<PLQTableStepViewController> screen;

    // The list is padded before `change` runs, so a change sees the final items and its edits win.
    // `items` is a minimum: a fixture that already has more keeps them. With three items present,
    // the next one added is "Fruit number 4".
    explicit TableStepScreen(const std::function<void(fnd::Json&)>& change = {}, int items = 3) {
        auto json = screenstest::readFixture("table-step");
        auto& step = json["steps"][0];
        while (int(step["items"].size()) < items) {
            step["items"].push_back("Fruit number " + std::to_string(step["items"].size() + 1));
        }
        if (change) {
            change(step);
        }
        // A constructor cannot use the ASSERT macros, so a failed start is reported and
        // construction goes on. The first test therefore checks `screen` before using it.
        EXPECT_TRUE(harness.start(json.dump()));
        harness.window->layoutIfNeeded();
        screen = harness.top<PLQTableStepViewController>();
    }
};

// A table step that counts its own sections and names its rows' identifiers.
class TableStepWithSections : public pollaris::PLQStepSubclass<TableStepWithSections, pollaris::PLQTableStep> {
public:
    static void describe(fnd::ClassBuilder<TableStepWithSections>& builder) {
        builder.name("ScreensTableStepWithSections");
    }
    using PLQStepSubclass::PLQStepSubclass;

    // Tests set this before the screen is made, so the table is built from the final count.
    std::int64_t sections = 1;
    // When true, the rows name no identifier, which the screen has to answer with an exception.
    bool namesNoIdentifier = false;

    std::int64_t numberOfSections() const override { return sections; }
    std::int64_t numberOfRowsInSection(std::int64_t) const override { return 2; }
    void configureCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView&) override {
        cell.textLabel()->setText("Row " + std::to_string(indexPath.row));
    }
    std::optional<std::string> reuseIdentifierForRowAtIndexPath(const ui::IndexPath&) const override {
        // The second arm spells out the optional type because nullopt and the constant have no
        // common type of their own.
        return namesNoIdentifier ? std::nullopt : std::optional<std::string>(pollaris::PLQBasicCellReuseIdentifier);
    }
    // No custom style, so the screen itself has to pick plain or grouped from the number of
    // sections.
    std::optional<ui::TableViewStyle> customTableViewStyle() const override { return std::nullopt; }
};

// Shows a step without a workflow around it, inside a navigation controller as its root. Settling
// before the return lets the table load its sections, so callers can read counts and style at
// once.
std::shared_ptr<PLQTableStepViewController> showTableScreen(screenstest::StepScreenHarness& harness,
                                                            const std::shared_ptr<pollaris::PLQStep>& step) {
    auto screen = pollaris::PLQStepViewController::make<PLQTableStepViewController>(step);
    harness.showRoot(ui::NavigationController::create(screen));
    harness.window->makeKeyAndVisible();
    harness.settle();
    return screen;
}

} // namespace

TEST(PLQTableStepViewController, ThreeItemsMakeOnePlainSectionOfBasicClearRowsWithoutAHeader) {
    TableStepScreen f;
    ASSERT_TRUE(f.screen);
    auto table = f.screen->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->style(), ui::TableViewStyle::plain);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRows(0), 3);
    EXPECT_EQ(table->estimatedSectionHeaderHeight(), 0);
    EXPECT_EQ(table->estimatedRowHeight(), 60);
    // Fatal, because the loop below would check nothing and still pass if no cell were visible.
    ASSERT_EQ(table->visibleCells().size(), 3u);
    for (const auto& cell : table->visibleCells()) {
        EXPECT_EQ(cell->reuseIdentifier(), pollaris::PLQBasicCellReuseIdentifier);
        EXPECT_EQ(cell->backgroundColor(), ui::Color::clear());
    }
    EXPECT_FALSE(table->headerView(0));
    EXPECT_EQ(f.screen->headerView()->titleLabel()->text(), "What we grow");
    // The title belongs to the table's own header view, so it is separate from the section header,
    // which must be missing.
    EXPECT_EQ(table->tableHeaderView(), f.screen->headerView());
    EXPECT_TRUE(table->allowsSelection());
    EXPECT_NE(table->separatorColor(), std::optional<ui::Color>(ui::Color::clear())) << "bullets keep separators";
    EXPECT_TRUE(f.screen->navigationFooterView()->continueButton()->isEnabled());
}

TEST(PLQTableStepViewController, AScrollingFooterFollowsTheLastRowWithoutItsBackground) {
    TableStepScreen f;
    auto footer = f.screen->navigationFooterView();
    EXPECT_EQ(footer->superview(), f.screen->tableContainer()->footerView());
    // Either form passes: no effect view at all, or one that exists but is not in the view tree.
    EXPECT_TRUE(!footer->effectView() || !footer->effectView()->superview()) << "no blurred background";
    EXPECT_GE(f.screen->tableContainer()->footerView()->frame().minY(),
              f.screen->tableView()->rectForSection(0).maxY());
    // One tap ends the workflow as completed, which shows that the footer still takes taps when it
    // sits inside the scrolling content.
    EXPECT_TRUE(f.harness.tapContinue());
    EXPECT_EQ(f.harness.finishReason(), brivant::WorkflowFinishReason::completed());
}

TEST(PLQTableStepViewController, APinnedFooterFadesItsBackgroundAtTheEndAndShowsItAtOnceWhenRowsRunUnder) {
    // Forty rows at the estimated height of 60 come to about 2400 points, so the content is long
    // enough to run under the pinned footer.
    TableStepScreen f([](fnd::Json& step) { step["pinNavigationContainer"] = true; }, 40);
    auto table = f.screen->tableView();
    auto footer = f.screen->navigationFooterView();
    EXPECT_EQ(footer->superview(), f.screen->tableContainer());
    EXPECT_FALSE(f.screen->tableContainer()->footerView());
    EXPECT_EQ(footer->effectViewOpacity(), pollaris::PLQEffectViewOpacityVisible) << "rows run under the footer";

    // Content height less visible height is the offset that brings the end of the content to the
    // bottom of the table: 2400 points of content in an 800 point table would give 1600.
    table->setContentOffset({0, table->contentSize().height - table->bounds().height()});
    f.harness.window->layoutIfNeeded();
    EXPECT_EQ(footer->effectViewOpacity(), pollaris::PLQEffectViewOpacityHidden)
        << "the last row ends above the footer";
    EXPECT_TRUE(footer->effectView()->layer()->animation("opacity")) << "fading out is animated";
    // The fade out has to be over before the next scroll. A leftover animation would make the last
    // check fail for the wrong reason, so its absence is asserted fatally.
    f.harness.settle();
    ASSERT_FALSE(footer->effectView()->layer()->animation("opacity"));

    table->setContentOffset({0, 0});
    f.harness.window->layoutIfNeeded();
    EXPECT_EQ(footer->effectViewOpacity(), pollaris::PLQEffectViewOpacityVisible);
    EXPECT_FALSE(footer->effectView()->layer()->animation("opacity")) << "coming back is immediate";
}

TEST(PLQTableStepViewController, BulletTypeZeroHidesSeparatorsAndSelectionCanBeTurnedOff) {
    TableStepScreen f([](fnd::Json& step) {
        step["bulletType"] = 0;
        step["allowsSelection"] = false;
    });
    EXPECT_EQ(f.screen->tableView()->separatorColor(), std::optional<ui::Color>(ui::Color::clear()));
    EXPECT_FALSE(f.screen->tableView()->allowsSelection());
}

TEST(PLQTableStepViewController, TheSourcesSectionCountChoosesStyleAndHeaderEstimates) {
    struct Case {
        std::int64_t sections;
        long shown;
        ui::TableViewStyle style;
        double headerEstimate;
    };
    // A source that reports 0 sections still gets one plain section with no header estimate, while
    // 3 sections give a grouped table with an estimate of 30. Both the screen's own count and the
    // table's must show the corrected number.
    for (Case c : {Case{0, 1, ui::TableViewStyle::plain, 0}, Case{3, 3, ui::TableViewStyle::grouped, 30}}) {
        SCOPED_TRACE(c.sections);
        screenstest::StepScreenHarness harness;
        auto step = TableStepWithSections::create("sections");
        step->sections = c.sections;
        auto screen = showTableScreen(harness, step);
        EXPECT_EQ(screen->numSections(), c.shown);
        EXPECT_EQ(screen->tableView()->numberOfSections(), c.shown);
        EXPECT_EQ(screen->tableView()->style(), c.style);
        EXPECT_EQ(screen->tableView()->estimatedSectionHeaderHeight(), c.headerEstimate);
    }
}

TEST(PLQTableStepViewController, ASourceNamingNoReuseIdentifierRaises) {
    screenstest::StepScreenHarness harness;
    auto step = TableStepWithSections::create("sections");
    step->namesNoIdentifier = true;
    // The screen is never put in a window. The cell is asked for directly, so the exception
    // arrives in the try block below and not somewhere inside a layout pass.
    auto screen = pollaris::PLQStepViewController::make<PLQTableStepViewController>(step);
    auto table = screen->tableView();
    ASSERT_TRUE(table);
    // Only fnd::Exception is caught. An exception of another type leaves the test body and fails
    // the test by itself.
    try {
        screen->cellForRow(*table, ui::IndexPath::forRow(0, 0));
        ADD_FAILURE() << "nothing raised";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
        EXPECT_EQ(exception.reason(), "reuseIdentifier cannot be nil.");
    }
}

TEST(PLQTableStepViewController, RendersAsTheReference) {
    // Declared first so that it is destroyed last, after the screen and its harness are gone.
    viewstest::ContentSizeRestorer restore;
    TableStepScreen f;
    f.harness.expectMatchesLightAndDarkReferences("table-step");
}
