/*
 * Shows workflow screens in a real window and checks their layout, their table contents and the
 * results they record. The fixture's show() hosts a screen in a navigation controller and brings
 * it to a settled layout, and the checks on frames, cells or reference images rely on that having
 * run first. Taps are then simulated on rows or on the footer's button, and the outcome is read
 * back through bvResult(). The content tests follow constraints and the stored note text, while
 * the table tests compare the plain table screen with the pick screen built by the step itself.
 */
#include "Workflow/BVContentStepViewController.h"
#include "Workflow/BVTableStepViewController.h"

#include "Workflow/WorkflowTestSupport.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TestPlugin.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using brivant::NavigationFooterView;
using testsupport::PickItem;
using testsupport::PickStep;

namespace {

class ScreenFixture : public vctest::WindowFixture {
protected:
    std::shared_ptr<brivant::Theme> theme = brivant::Theme::current();

    // Call this before reading frames, cells or images. The screen becomes the root of a new
    // navigation controller, so a second call in the same test replaces the first screen in the
    // window.
    void show(const std::shared_ptr<ui::ViewController>& screen) {
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        settle();
        // Forces pending layout now, so that frames read right after show() are final.
        screen->view()->layoutIfNeeded();
    }

    // Compares the whole window, navigation controller included, and not just the screen's own
    // view. The name selects the reference inside tests/Workflow/reference.
    void expectLooksLikeReference(const std::string& name) {
        window->layoutIfNeeded();
        testsupport::expectMatchesReference(*window, testsupport::sourcePath("tests/Workflow/reference"), name);
    }
};

using ContentStepScreen = ScreenFixture;

TEST_F(ContentStepScreen, ReplacingTheContentKeepsSevenConstraintsBetweenSafeAreaAndFooter) {
    auto screen = std::make_shared<brivant::BVContentStepViewController>(workflowtest::makeStep("s"));
    show(screen);
    // Keeps the initial content view alive past its replacement, so that its superview can still
    // be checked afterwards.
    auto old = screen->contentView();
    ASSERT_EQ(old->superview(), screen->view());
    EXPECT_EQ(old->backgroundColor(), screen->view()->backgroundColor());

    auto replacement = std::make_shared<ui::View>();
    // The swap has to detach the old view, attach the new one and rebuild the constraints that
    // named the old view. A leftover constraint would make the count differ from seven, and an
    // inactive one would fail the check on all of them.
    screen->setContentView(replacement);
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(replacement->superview(), screen->view());
    ASSERT_EQ(screen->constraints().size(), 7u);
    EXPECT_TRUE(std::ranges::all_of(screen->constraints(), [](const auto& c) { return c->isActive(); }));

    auto footer = screen->navigationFooterView();
    const auto bounds = screen->view()->bounds();
    // Read from the live view instead of being written as a number, so the expectation holds for
    // whatever inset the window has.
    const auto safeTop = screen->view()->safeAreaInsets().top;
    // The content starts below the top inset and ends where the footer begins. With bounds 800
    // high, an inset of 50 and a footer of 100, it would be 650 high and end at 700, which is the
    // footer's y in the next check.
    EXPECT_EQ(replacement->frame(), ui::Rect(0, safeTop, bounds.size.width,
                                             bounds.size.height - NavigationFooterView::shownHeight - safeTop));
    EXPECT_EQ(footer->frame(), ui::Rect(0, bounds.size.height - NavigationFooterView::shownHeight, bounds.size.width,
                                        NavigationFooterView::shownHeight));

    // Hiding collapses the footer to height 0, and the content, still tied to it, grows down to
    // the bottom edge of the view. The frames change only after the layout pass that follows.
    screen->hideNavigationFooterView();
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(replacement->frame().maxY(), bounds.size.height);
    EXPECT_EQ(footer->frame().size.height, 0);
}

class TableStepScreen : public ScreenFixture {
protected:
    // Builds a step over the given items with a session of its own, so tests share no answers. The
    // footerInTable flag is what the step later reports when the screen decides where the
    // navigation footer goes.
    std::shared_ptr<PickStep> pick(std::vector<PickItem> items, bool footerInTable = false) {
        return std::make_shared<PickStep>("pick", theme, std::move(items), footerInTable, workflowtest::makeSession(),
                                          nullptr);
    }
    static std::vector<PickItem> fruit() { return {{"a", "Apple"}, {"b", "Banana"}, {"c", "Cherry"}}; }
};

TEST_F(TableStepScreen, AnEmptyStepShowsOneSectionWithoutRows) {
    auto screen = std::make_shared<brivant::BVTableStepViewController<PickStep>>(pick({}));
    show(screen);
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRows(0), 0);
    EXPECT_TRUE(table->visibleCells().empty());
    // Unlike the content screen, the table covers the full bounds, with no room taken off for a
    // safe area or a footer.
    EXPECT_EQ(table->frame(), screen->view()->bounds());
    EXPECT_TRUE(screen->extendedLayoutIncludesOpaqueBars());
    EXPECT_EQ(table->separatorStyle(), ui::TableViewSeparatorStyle::none);
    EXPECT_EQ(table->keyboardDismissMode(), ui::KeyboardDismissMode::interactive);
}

TEST_F(TableStepScreen, RowsAreDequeuedAndConfiguredByTheStepAndATapOnlyFlashes) {
    auto step = pick(fruit());
    auto screen = std::make_shared<brivant::BVTableStepViewController<PickStep>>(step);
    show(screen);
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRows(0), 3);
    // One registration serves all three rows, as the cells share a single reuse identifier.
    EXPECT_EQ(step->registrations, 1);
    std::vector<std::string> texts;
    for (long row = 0; row < 3; ++row) {
        auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->reuseIdentifier(), PickStep::cellIdentifier);
        texts.push_back(cell->textLabel()->text().value_or(""));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "Banana", "Cherry"}));
    // A lower bound, because a table may configure the same row more than once while it lays out.
    EXPECT_GE(step->configured, 3);

    // On the plain table screen a tap leaves neither a selection nor a result. Storing the tapped
    // row is left to the pick screen, tested further down.
    table->tapRow(ui::IndexPath::forRow(1, 0));
    settle();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(screen->bvResult(), nullptr);

    // Headers and footers of sections take no space.
    EXPECT_GT(table->rectForHeader(0).size.height, 0);
    // The height is positive yet far below anything that can be drawn, so the first row still
    // starts at the top for all practical purposes.
    EXPECT_LT(table->rectForHeader(0).size.height, 1e-300);
    EXPECT_LT(table->rectForFooter(0).size.height, 1e-300);
    EXPECT_LT(table->rectForRow(ui::IndexPath::forRow(0, 0)).origin.y, 1e-300);
}

TEST_F(TableStepScreen, TheFooterIsTheTablesFooterOnlyWhenTheStepAsks) {
    auto inTable = std::make_shared<brivant::BVTableStepViewController<PickStep>>(pick(fruit(), true));
    show(inTable);
    auto footer = inTable->navigationFooterView();
    EXPECT_EQ(inTable->tableView()->tableFooterView(), footer);
    EXPECT_EQ(footer->frame().size, ui::Size(390, NavigationFooterView::shownHeight));

    auto plain = std::make_shared<brivant::BVTableStepViewController<PickStep>>(pick(fruit(), false));
    show(plain);
    // A step that does not ask still gets a table footer view, but it is a separate one without
    // subviews, and the navigation footer is attached nowhere.
    auto empty = plain->tableView()->tableFooterView();
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, plain->navigationFooterView());
    EXPECT_TRUE(empty->subviews().empty());
    EXPECT_EQ(plain->navigationFooterView()->superview(), nullptr);
}

TEST_F(TableStepScreen, ThePickScreenStoresTheRowAndGoesForward) {
    auto step = pick(fruit());
    // The screen comes from the step here, so the cast also checks that the step makes its own
    // kind of screen.
    auto screen = std::dynamic_pointer_cast<testsupport::PickScreen>(step->instantiateViewController());
    ASSERT_NE(screen, nullptr);
    show(screen);
    expectLooksLikeReference("pick-step");
    // Row 2 counts from zero, so the third fruit, Cherry, must become the result key, under the
    // step's identifier "pick".
    screen->tableView()->tapRow(ui::IndexPath::forRow(2, 0));
    auto result = std::dynamic_pointer_cast<testsupport::PickResult>(screen->bvResult());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->identifier(), "pick");
    EXPECT_EQ(result->resultKey(), "Cherry");
}

} // namespace

namespace {

TEST_F(ContentStepScreen, TheNoteScreenShowsItsTextAndContinuingStoresIt) {
    auto step = std::make_shared<testsupport::NoteStep>("n", std::nullopt, "Bring a pen", std::nullopt, theme);
    auto screen = std::dynamic_pointer_cast<testsupport::NoteScreen>(step->instantiateViewController());
    ASSERT_NE(screen, nullptr);
    show(screen);
    EXPECT_EQ(screen->label()->text(), "Bring a pen");
    // The label has to sit inside the content view, which is the part that the constraints place
    // above the footer.
    EXPECT_EQ(screen->label()->superview(), screen->contentView());
    expectLooksLikeReference("note-step");
    // Continuing is what stores the text. The tap must be accepted by the button before the result
    // is worth reading.
    EXPECT_TRUE(ui::simulateTap(*screen->navigationFooterView()->primaryButton()));
    auto result = std::dynamic_pointer_cast<brivant::DictionaryResult>(screen->bvResult());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->identifier(), "n");
    EXPECT_EQ(result->fetchValue("text"), fnd::Any("Bring a pen"));
}

} // namespace
