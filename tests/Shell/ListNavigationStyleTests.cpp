/*
 * Drives the list-style root screen through a real window and main queue, from building its rows
 * to presenting and dismissing a workflow. A test turns JSON definitions into factories, shows the
 * list, settles the harness and then taps rows or a workflow's own buttons. The owner is both the
 * list's delegate and the source of its workflow screens, and its log of calls is what the tests
 * compare to see what was built, finished or refused. Showing the list runs nothing on the main
 * queue, so a test can look at the state before the first turn as well as after it.
 */
#include "Shell/ListNavigationController.h"
#include "Shell/ListNavigationStyleViewController.h"

#include "Components/NavigationBarHelpers.h"
#include "Session/DictionaryResult.h"
#include "support/SourceTree.h"
#include "support/WorkflowHarness.h"
#include "ui/Device.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::ListNavigationStyleViewController;
using brivant::WorkflowFinishReason;
using brivant::WorkflowPresentation;

namespace {

// The ids matter beyond the JSON: the owner logs them, so opening this one reads "built 1" and
// finishing it "finished 1".
const char* const listAlpha = R"({"id": "1", "identifier": "alpha", "name": "Alpha", "sfSymbolName": "photo",
    "steps": [{"type": "note", "identifier": "a1", "uuid": "u-a1", "text": "First of alpha"}]})";
// Has neither a name nor a symbol, so its row must cope with both being absent.
const char* const listUnnamed = R"({"id": "2", "identifier": "unnamed",
    "steps": [{"type": "note", "identifier": "u1", "uuid": "u-u1", "text": "Unnamed"}]})";
const char* const listGamma = R"({"id": "3", "identifier": "gamma", "name": "Gamma", "sfSymbolName": "no.such.symbol",
    "steps": [{"type": "note", "identifier": "g1", "uuid": "u-g1", "text": "Gamma"}]})";
// Builds while the definition is read, fails each time it is opened.
const char* const listBroken = R"({"id": "4", "identifier": "broken", "name": "Broken",
    "steps": [{"type": "note", "identifier": "x", "uuid": "u-x", "text": "One"}, {"type": "note", "identifier": "x", "uuid": "u-x", "text": "Two"}]})";

// Members are destroyed in reverse order, so the navigation controller, the list and the owner let
// go of their screens before the harness and its window go.
struct ListNavigationStyle : ::testing::Test {
    testsupport::WorkflowHarness harness;
    std::shared_ptr<testsupport::WorkflowScreenOwner> owner = std::make_shared<testsupport::WorkflowScreenOwner>();
    std::shared_ptr<ListNavigationStyleViewController> list;
    std::shared_ptr<brivant::ListNavigationController> navigation;

    // The list, the owner's screen factory and an initial presentation all get this one session,
    // which lets a test tell a workflow's child session from its parent.
    std::shared_ptr<brivant::Session> appSession() const { return harness.options().session; }

    // Keeps the order of the definitions, so a definition's position is its row number in section
    // 0. The owner is given the same factories as the list.
    brivant::WorkflowFactories factories(const std::vector<const char*>& definitions) {
        brivant::WorkflowFactories made;
        for (const char* definition : definitions) {
            made.push_back(harness.factory(definition));
        }
        owner->allWorkflows = made;
        return made;
    }

    // The coordinator's list root, shown in the window; nothing has run on the main queue yet.
    void show(brivant::WorkflowFactories workflows, std::optional<WorkflowPresentation> initial = std::nullopt) {
        // The theme is read here, at the moment the list is built. Both arguments are moved on, so
        // a test that needs the factories later keeps its own copy.
        list = std::make_shared<ListNavigationStyleViewController>(appSession(), std::move(workflows),
                                                                   std::move(initial), brivant::Theme::current(),
                                                                   owner->factory(appSession()));
        list->setTitle("Workflows");
        list->setDelegate(owner);
        // The list has its title and delegate before it is wrapped and put in the window, so they
        // are in place when it first appears.
        navigation = brivant::ListNavigationController::create(list);
        harness.window->setRootViewController(navigation);
        harness.window->makeKeyAndVisible();
    }

    // Fills in only the workflow and the session; a test that wants to hear of the dismissal sets
    // didDismiss on the result before passing it to show.
    WorkflowPresentation presentationOf(const std::shared_ptr<const brivant::WorkflowFactory>& workflow) const {
        WorkflowPresentation presentation;
        presentation.workflow = workflow;
        presentation.session = appSession();
        return presentation;
    }

    // Null when nothing is presented, and also when what is presented is some other kind of
    // screen.
    std::shared_ptr<brivant::PrimaryWorkflowStyleViewController> presented() const {
        return std::dynamic_pointer_cast<brivant::PrimaryWorkflowStyleViewController>(
            navigation->presentedViewController());
    }

    // Settles after the tap, so the caller sees the outcome of the presentation and not its
    // middle.
    void tapRow(long row) {
        list->tableView()->tapRow(ui::IndexPath::forRow(row, 0));
        harness.settle();
    }

    // The opacity on screen at this moment of an animation. The view's alpha already holds the end
    // value while the fade is running, so it can't show that a fade takes place.
    double navigationOpacity() const { return navigation->view()->layer()->presentation()->opacity(); }
};

// Without workflows the table keeps its single section, with no rows in it, and nothing is
// presented in the list's place.
TEST_F(ListNavigationStyle, AnEmptyListShowsAnInsetGroupedTableWithoutRows) {
    show({});
    harness.settle();
    auto table = list->tableView();
    EXPECT_EQ(table->style(), ui::TableViewStyle::insetGrouped);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRows(0), 0);
    EXPECT_TRUE(table->visibleCells().empty());
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(ListNavigationStyle, RowsShowTitleSymbolAndDisclosureOnTheGroupedColours) {
    show(factories({listAlpha, listUnnamed, listGamma}));
    harness.settle();
    harness.window->layoutIfNeeded();
    auto theme = brivant::Theme::current();
    auto table = list->tableView();
    EXPECT_EQ(list->view()->backgroundColor(), theme->groupedBackgroundColor());
    EXPECT_EQ(table->rectForHeader(0).size.height, 15);
    ASSERT_EQ(table->numberOfRows(0), 3);

    // What a row is expected to show; an absent text differs from an empty one, so an unnamed
    // workflow must leave the label's text unset.
    struct Row {
        std::optional<std::string> text;
        bool hasImage;
    };
    // A symbol name that names no symbol shows no image.
    const std::vector<Row> rows{{"Alpha", true}, {std::nullopt, false}, {"Gamma", false}};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE("row " + std::to_string(index));
        auto cell = table->cellForRow(ui::IndexPath::forRow(static_cast<long>(index), 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), ListNavigationStyleViewController::cellIdentifier);
        EXPECT_EQ(cell->textLabel()->text(), rows[index].text);
        EXPECT_EQ(cell->imageView()->image() != nullptr, rows[index].hasImage);
        EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);
        EXPECT_EQ(cell->backgroundColor(), theme->groupedCellBackgroundColor());
    }
    // An image being there doesn't show it is the right one, so its width is compared with that of
    // the symbol named in the definition.
    auto symbol = table->cellForRow(ui::IndexPath::forRow(0, 0))->imageView()->image();
    EXPECT_EQ(symbol->bitmap().width(), ui::Image::systemNamed("photo")->bitmap().width());
}

// The name is too long for one line, which puts the symbol, the text and the disclosure mark in
// competition for the row's width.
TEST_F(ListNavigationStyle, ALongNameKeepsItsSymbolAndStaysInsideTheRow) {
    const char* const listLong = R"({"id": "5", "identifier": "long", "sfSymbolName": "photo",
        "name": "Monthly inspection of every mooring bollard along the north and south quays",
        "steps": [{"type": "note", "identifier": "l1", "uuid": "u-l1", "text": "Long"}]})";
    show(factories({listLong}));
    harness.settle();
    harness.window->layoutIfNeeded();
    auto cell = list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    auto symbol = cell->imageView();
    auto label = cell->textLabel();
    // Symbol and label are both converted to the cell's coordinates, the ones the content view's
    // frame is in, so their edges can be compared directly.
    ui::Rect symbolFrame = symbol->convertTo(symbol->bounds(), cell);
    ui::Rect labelFrame = label->convertTo(label->bounds(), cell);
    ui::Rect content = cell->contentView()->frame();
    EXPECT_FALSE(symbol->isHidden());
    EXPECT_GT(symbolFrame.width(), 10) << "the symbol keeps its size";
    EXPECT_GE(symbolFrame.minX(), content.minX());
    EXPECT_GE(labelFrame.minX(), symbolFrame.maxX()) << "the text starts after the symbol";
    EXPECT_LE(labelFrame.maxX(), content.maxX()) << "the text ends inside the row, before the disclosure mark";
    EXPECT_GE(labelFrame.minY(), 0);
    EXPECT_LE(labelFrame.maxY(), cell->bounds().height()) << "the row is as tall as its text";
}

// Runs the same test once for each idiom, on top of the plain fixture.
struct ListNavigationStyleOnDevice : ListNavigationStyle, ::testing::WithParamInterface<ui::UserInterfaceIdiom> {};

TEST_P(ListNavigationStyleOnDevice, ARowTapPresentsItsWorkflowModallyOnTheListsSession) {
    // Set before the list is built and held to the end of the test, so the whole run sees one
    // idiom.
    ui::ScopedDeviceIdiom idiom(GetParam());
    // Put on the app's session only. Reading "app.mark" through the workflow's session later shows
    // that the child finds its parent's values.
    appSession()->appendProvider(
        std::make_shared<brivant::DictionaryResult>("app", fnd::Any::Map{{"mark", std::string("listed")}}));
    show(factories({listAlpha, listUnnamed}));
    harness.settle();

    // Row 1 is the second definition, whose id is 2, hence "built 2" in the log.
    tapRow(1);
    auto screen = presented();
    ASSERT_TRUE(screen);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 2"}));
    EXPECT_EQ(screen->workflow()->id(), "2");
    EXPECT_EQ(screen->modalPresentationStyle(), GetParam() == ui::UserInterfaceIdiom::pad
                                                    ? ui::ModalPresentationStyle::formSheet
                                                    : ui::ModalPresentationStyle::fullScreen);
    EXPECT_EQ(screen->modalTransitionStyle(), ui::ModalTransitionStyle::coverVertical);
    EXPECT_TRUE(screen->isDiscardable());
    EXPECT_TRUE(screen->shouldDismiss());
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow()) << "the row is deselected";
    auto session = screen->workflow()->session();
    EXPECT_NE(session, appSession()) << "a child of the list's session";
    EXPECT_EQ(session->fetchValue("app.mark").as<std::string>(), "listed");

    // The screen reports that it should dismiss and is discardable, yet the swipe is refused; the
    // same screen must still be there once everything has settled.
    EXPECT_FALSE(screen->simulateInteractiveDismissal()) << "a swipe does not dismiss it";
    harness.settle();
    EXPECT_EQ(presented(), screen);

    // Finishing it hands it back to its owner, which dismisses it.
    EXPECT_TRUE(harness.tapContinue(screen));
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 2", "finished 2"}));
}

INSTANTIATE_TEST_SUITE_P(Idioms, ListNavigationStyleOnDevice,
                         ::testing::Values(ui::UserInterfaceIdiom::phone, ui::UserInterfaceIdiom::pad),
                         [](const auto& info) {
                             // Googletest needs parameter names that are unique and made of
                             // letters, digits or underscores, as they become part of the test's
                             // name.
                             return info.param == ui::UserInterfaceIdiom::pad ? std::string("Pad")
                                                                              : std::string("Phone");
                         });

TEST_F(ListNavigationStyle, TheInitialWorkflowIsPresentedOnceAfterOneTurnBehindAnInvisibleList) {
    auto workflows = factories({listAlpha, listUnnamed});
    std::vector<std::string> dismissals;
    // Made by a factory of its own and not taken from the list's rows, so the initial workflow
    // need not be the same object as a row's.
    auto initial = presentationOf(harness.factory(listAlpha));
    // Records the list's alpha at the time of the call, which is how the test proves the order: a
    // value of 0 means the callback ran before the list was made visible again.
    initial.didDismiss = [&](const WorkflowFinishReason& reason) {
        EXPECT_EQ(reason, WorkflowFinishReason::completed());
        dismissals.push_back("didDismiss at alpha " + std::to_string(navigation->view()->alpha()));
    };
    show(workflows, initial);
    EXPECT_EQ(navigation->view()->alpha(), 0);
    EXPECT_TRUE(owner->calls.empty()) << "not before the next main-queue turn";
    EXPECT_FALSE(list->initialWorkflow()) << "cleared at once";

    // Runs the deferred turn by itself, so the build is seen to happen there and not in the
    // settling that follows.
    dispatch::drainMain();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1"}));
    harness.settle();
    auto screen = presented();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
    EXPECT_EQ(navigation->view()->alpha(), 0);

    // Completed: dismissed by the owner; the callback first, then the list fades in over 0.2 s.
    auto button = std::dynamic_pointer_cast<brivant::BVStepViewController>(screen->topViewController())
                      ->navigationFooterView()
                      ->primaryButton();
    // Taps the button directly and moves the clock by hand, because settling would run past the
    // fade that is to be caught halfway.
    ASSERT_TRUE(ui::simulateTap(*button));
    dispatch::drainMain();
    // Lets the dismissal's animation run out; the drain after it then runs what was waiting for
    // its end, the callback and the start of the fade.
    harness.clock.advance(std::chrono::milliseconds(350));
    dispatch::drainMain();
    EXPECT_EQ(dismissals, (std::vector<std::string>{"didDismiss at alpha " + std::to_string(0.0)}));
    EXPECT_EQ(navigation->view()->alpha(), 1);
    // 100 ms into a fade of 200 ms, so the opacity must lie strictly between its ends.
    harness.clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(navigationOpacity(), 0.0);
    EXPECT_LT(navigationOpacity(), 1.0);
    // Brings the fade to 210 ms, just past its end.
    harness.clock.advance(std::chrono::milliseconds(110));
    harness.settle();
    EXPECT_EQ(navigationOpacity(), 1.0);
    EXPECT_EQ(presented(), nullptr);

    // The list appears again after every dismissal; the initial workflow never comes back.
    tapRow(1);
    // Row 1 opens the unnamed workflow; the log below then holds "built 1" just once, although the
    // list has reappeared twice.
    ASSERT_TRUE(presented());
    EXPECT_TRUE(harness.tapContinue(presented()));
    harness.settle();
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1", "finished 1", "built 2", "finished 2"}));
    EXPECT_EQ(dismissals.size(), 1u);
    EXPECT_EQ(navigation->view()->alpha(), 1);
}

TEST_F(ListNavigationStyle, AListReleasedBeforeTheDeferredTurnPresentsNothing) {
    auto workflows = factories({listAlpha});
    show(workflows, presentationOf(workflows.front()));
    // Watches the list without keeping it alive. The window's root and the fixture's two pointers
    // must all be let go; the list expiring before the queue has run shows that the waiting turn
    // doesn't hold it either.
    std::weak_ptr<ListNavigationStyleViewController> weakList = list;
    harness.window->setRootViewController(nullptr);
    list.reset();
    navigation.reset();
    EXPECT_TRUE(weakList.expired());
    // Runs the turn that was queued for the list, which must now find nothing to present.
    harness.settle();
    EXPECT_TRUE(owner->calls.empty());
}

TEST_F(ListNavigationStyle, AShakeReachesTheDelegateOnceAndNothingWithoutOne) {
    show(factories({listAlpha}));
    harness.settle();
    harness.shake();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"list shake"}));

    list->setDelegate(nullptr);
    // With the delegate gone the second shake must leave the log as it was, still with its one
    // entry.
    harness.shake();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"list shake"}));
}

// The list starts invisible because an initial workflow is given, so a failed build must bring it
// back; otherwise the user would be left with an empty screen.
TEST_F(ListNavigationStyle, AWorkflowThatNoLongerBuildsPresentsNothingAndShowsTheListAgain) {
    auto workflows = factories({listAlpha, listBroken});
    int dismissed = 0;
    auto initial = presentationOf(workflows[1]);
    initial.didDismiss = [&](const WorkflowFinishReason&) { ++dismissed; };
    show(workflows, initial);
    EXPECT_EQ(navigation->view()->alpha(), 0);
    harness.settle();
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"not built 4"}));
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(navigation->view()->alpha(), 1);
    EXPECT_EQ(dismissed, 0) << "nothing was dismissed";

    // The same workflow is tried again from its row: a failure isn't remembered, and each attempt
    // logs its own "not built 4".
    tapRow(1);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"not built 4", "not built 4"}));
    EXPECT_EQ(presented(), nullptr);
    // The other rows still open.
    tapRow(0);
    EXPECT_TRUE(presented());
}

TEST_F(ListNavigationStyle, TheListIsPortraitOnlyAndDecidesTheStatusBar) {
    show(factories({listAlpha}));
    harness.settle();
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
    EXPECT_EQ(harness.window->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
    // The navigation controller leaves the status bar to the list, whose style follows from the
    // colour of the grouped bar behind it.
    EXPECT_EQ(navigation->childForStatusBarStyle(), list);
    EXPECT_EQ(harness.window->statusBarStyle(),
              brivant::statusBarStyleOverBar(brivant::Theme::current()->groupedNavBarBackgroundColor()));
    EXPECT_TRUE(list->isFirstResponder());
}

TEST_F(ListNavigationStyle, LooksLikeTheReferenceInLightAndDark) {
    show(factories({listAlpha, listUnnamed, listGamma}));
    harness.settle();
    auto directory = testsupport::sourcePath("tests/Shell/reference");
    harness.expectMatchesReference(directory, "list-navigation-light");

    // Changes just the style in a copy of the window's traits and hands it back, so size and scale
    // stay as in the first picture. The list isn't rebuilt: the one already on screen must take on
    // the dark colours, and settling lets it do so before the comparison.
    auto traits = harness.window->traitCollection();
    traits.userInterfaceStyle = ui::UserInterfaceStyle::dark;
    harness.window->setTraitCollection(traits);
    harness.settle();
    harness.expectMatchesReference(directory, "list-navigation-dark");
}

} // namespace
