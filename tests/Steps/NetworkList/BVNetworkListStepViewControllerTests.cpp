/*
 * Drives the network list screen as a user would, inside a whole app flow that talks to a loopback
 * server on a test clock. Each test sets its routes first, runs a workflow, waits for answers and
 * then compares rows, alerts, requests and reference pictures. Typed searches wait for the clock,
 * so they go out only after it is moved on, and answers can be held back to look at a screen while
 * it loads. Answers are counted from the start of a run, so each wait names the running total. The
 * last tests bound the memory that very large answers take.
 */
#include "Steps/List/ListStepResult.h"
#include "Steps/NetworkList/BVNetworkListStepViewController.h"
#include "Steps/StepsTestSupport.h"

#include "Components/BVSubtitleTableViewCell.h"
#include "Components/StringHelpers.h"
#include "foundation/URLComponents.h"
#include "support/HeldAnswer.h"
#include "support/PeakMemory.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"
#include "ui/Device.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/RefreshControl.h"
#include "ui/SearchTextField.h"
#include "ui/TypingSimulation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVNetworkListStepViewController;
using brivant::SortField;

namespace {

const std::filesystem::path networkListReferences = testsupport::sourcePath("tests/Steps/reference");

// The content type is JSON whatever the body holds, so a test with a malformed body fails on the
// body alone and not on its header.
testsupport::LoopbackResponse listAnswer(std::string body, int status = 200) {
    return testsupport::LoopbackResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// One id is a number and the other a string, so the tests that load these rows cover both forms.
const char* const goods = R"([{"id": 1, "text": "Red boots", "detailText": "Size 42"},
                              {"id": "b2", "text": "Red bag", "detailText": "Leather"}])";

// Keeps each workflow it is asked to present with its did-dismiss callback.
class SignInPresenter final : public brivant::WorkflowPresentationDelegate {
public:
    // The two vectors grow together: presented[i] and didDismiss[i] come from the same call.
    std::vector<std::string> presented;
    std::vector<DismissCallback> didDismiss;

    void presentWorkflowWithName(const std::string&, bool, bool, DismissCallback, DismissCallback) override {}
    // Keeps the last callback without calling it, so a test decides when the presented workflow
    // ends. The callback before it is dropped.
    void presentWorkflowWithId(const std::string& id, bool, bool, DismissCallback, DismissCallback callback) override {
        presented.push_back(id);
        didDismiss.push_back(std::move(callback));
    }
};

// A workflow of fixtures/networklist.json against the loopback server, on the test clock.
struct ListRun {
    // Must stay declared ahead of harness, which is a reference into it; members are initialised
    // in the order of their declaration.
    stepstest::FixtureApp app;
    testsupport::WorkflowHarness& harness = app.harness;

    explicit ListRun(stepstest::FixtureApp::Setup setup = {}) : app("networklist", std::move(setup)) {
        // Gives the {pager.page} template a value before a workflow runs. It is where the page=2
        // in the expected queries comes from.
        app.seed({{"pager", fnd::Any::Map{{"page", std::int64_t(2)}}}});
    }

    // Looked up again on every call, so it follows the navigation. The helpers that reach through
    // it, such as step() and rowTexts(), need a network list on top.
    std::shared_ptr<BVNetworkListStepViewController> screen() const {
        return harness.top<BVNetworkListStepViewController>();
    }
    std::shared_ptr<brivant::BVNetworkListStep> step() const { return screen()->remoteContentStep(); }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        auto table = screen()->tableView();
        // Pending changes to the table take effect in a layout pass; without it the cells could
        // still be those of the rows before.
        table->layoutIfNeeded();
        for (long row = 0; row < table->numberOfRows(0); ++row) {
            auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
            // A row the table has no cell for becomes "?" instead of being skipped, so the size of
            // the result is the number of rows in the section.
            texts.push_back(cell ? cell->textLabel()->text().value_or("") : "?");
        }
        return texts;
    }
    // The query items of the last request to the path.
    std::map<std::string, std::string> lastQuery(const std::string& path) const {
        std::map<std::string, std::string> items;
        auto requests = app.harness.server->requests();
        // Walks from the newest request backwards and stops at the first match. A path that was
        // never asked for gives an empty map, just as a request without a query does, so callers
        // wait for the request first.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path != path) {
                continue;
            }
            // The server keeps the query apart from the path; "/?" in front makes it a URL that
            // can be parsed, so "page=2&q=red" gives page and q as decoded pairs.
            auto components = fnd::URLComponents::parse("/?" + it->query);
            for (const auto& item : components->queryItems().value_or(std::vector<fnd::URLQueryItem>{})) {
                items[item.name] = item.value.value_or("");
            }
            break;
        }
        return items;
    }
    // Unlike lastQuery, this keeps the order and the escaping of the items, and its "none" tells a
    // missing request from one with an empty query.
    std::string lastRawQuery(const std::string& path) const {
        auto requests = app.harness.server->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path) {
                return it->query;
            }
        }
        return "none";
    }
    std::size_t requestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : app.harness.server->requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }
    // The count is the total since the app started, not the number still to come: after one load a
    // second is awaited with 2. The comma expression settles the screen only when the wait
    // succeeded, and then yields true.
    bool answers(int count) { return app.pumpUntilAnswers(count) && (harness.settle(), true); }
    void advance(double seconds) {
        harness.clock.advance(dispatch::Seconds(seconds));
        // Moving the clock makes timers due; draining the main queue then runs what they put
        // there, so a caller sees the effect at once.
        dispatch::drainMain();
    }
    std::shared_ptr<ui::AlertController> alert() const {
        auto shown = screen() ? screen()->presentedViewController() : nullptr;
        // An alert may be presented by the list itself or by the runner around it, so the runner
        // is asked when the list presents nothing. Something presented that is no alert gives
        // null.
        if (!shown) {
            shown = harness.runner->presentedViewController();
        }
        return std::dynamic_pointer_cast<ui::AlertController>(shown);
    }
    bool overlayShown() const {
        // The box may exist without being on screen, so it counts as shown only while it has a
        // superview.
        const auto& box = screen()->filterProgressIndicator()->loadingView();
        return box && box->superview();
    }
    // The loading and empty displays are one view placed behind the rows, so its being the table's
    // background is what tells that it shows.
    bool showsState() const { return screen()->tableView()->backgroundView() == screen()->stateView(); }
    std::shared_ptr<ui::SearchTextField> field() {
        return screen()->searchController()->searchBar()->searchTextField();
    }
    // Types into the search field under the title as a user does: a touch on it first, unless it is editing.
    void type(const std::string& text) {
        auto shown = field();
        if (!shown->isFirstResponder()) {
            EXPECT_TRUE(harness.touch(*shown)) << "the search field is reachable";
        }
        ui::typeText(*shown, text);
        // Runs the work the change queued, but does not move the clock, so a search that waits for
        // a pause in typing is not sent yet.
        dispatch::drainMain();
    }
};

// A tablet's tab: the list beside a sidebar.
stepstest::FixtureApp::Setup besideASidebar() {
    stepstest::FixtureApp::Setup setup;
    // Sets only the window and the sidebar. The device idiom is separate, and tests that need a
    // tablet's behaviour hold a ScopedDeviceIdiom as well.
    setup.harness.windowSize = {768, 1024};
    setup.harness.besideSidebar = true;
    return setup;
}

// Where a view lies in the window.
ui::Rect inWindow(const ui::View& view) {
    // A null target asks for window coordinates, which makes views from different branches of the
    // hierarchy comparable.
    return view.convertTo(view.bounds(), nullptr);
}

} // namespace

TEST(NetworkListEndToEnd, SearchSuggestionAndSortReachTheServerAndThePickedRowTheNextStep) {
    ListRun run;
    // The first answer is held so that the loading state lasts until the checks and the picture
    // below are done; released at once, it could be gone before they look.
    testsupport::HeldAnswer first(listAnswer(goods));
    run.app.server().route("GET", "/goods", first.handler());
    ASSERT_TRUE(run.app.run("browse"));
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(run.showsState());
    EXPECT_TRUE(screen->stateView()->activityIndicator()->isAnimating());
    run.harness.expectMatchesReference(networkListReferences, "network-list-loading");
    first.release();
    ASSERT_TRUE(run.answers(1));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Red boots", "Red bag"}));
    EXPECT_FALSE(run.showsState());
    run.harness.expectMatchesReference(networkListReferences, "network-list-rows");

    // Only the shoes section holds one row.
    run.app.server().route("GET", "/goods", [](const testsupport::LoopbackRequest& request) {
        // Compares the raw query, so the order of the items matters too. The sorted request later
        // on has more items and gets both rows again, which the tap on row 1 near the end relies
        // on.
        return request.query == "page=2&q=red&sectionName=Shoes"
                   ? listAnswer(R"([{"id": 1, "text": "Red boots", "detailText": "Size 42"}])")
                   : listAnswer(goods);
    });
    run.app.server().route(
        "GET", "/suggest",
        listAnswer(R"([{"id": "s1", "text": "red", "sfSymbolName": "checkmark", "sectionName": "Shoes"}])"));
    run.type("r");
    auto suggestions = std::dynamic_pointer_cast<brivant::BVSearchSuggestionsViewController>(
        screen->searchController()->searchResultsController());
    ASSERT_NE(suggestions, nullptr);
    // The suggestions for the empty field may answer first; those for "r" follow. The typed text is searched once
    // the user pauses.
    ASSERT_TRUE(run.app.pumpUntil([&] { return suggestions->sections().size() == 1; }));
    // Lets the pause after typing pass. The query for "r" is not the shoes query, so both rows
    // come back.
    run.advance(0.2);
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.rowTexts().size() == 2; }));
    // The suggestions show under the search bar, where the user picks one.
    run.harness.settle();
    EXPECT_EQ(suggestions->view()->window(), run.harness.window);
    run.harness.expectMatchesReference(networkListReferences, "network-list-suggestions");
    ASSERT_NE(suggestions->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)), nullptr);
    suggestions->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
    // The picked suggestion brings two items, its text as q and its sectionName, and together they
    // select the answer with a single row.
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.rowTexts() == std::vector<std::string>{"Red boots"}; }));
    EXPECT_FALSE(screen->searchController()->isActive());
    EXPECT_EQ(suggestions->view()->window(), nullptr);
    ASSERT_EQ(run.field()->tokens().size(), 1u);
    // The search text now stands in the field as a token, which keeps the filter visible although
    // the search has closed.
    EXPECT_EQ(run.field()->tokens()[0].text, "red");

    ASSERT_TRUE(run.harness.touch(*screen->searchController()->searchBar()->bookmarkButton()))
        << "the sort button in the search field";
    ASSERT_NE(run.alert(), nullptr);
    run.harness.expectMatchesReference(networkListReferences, "network-list-sort-sheet");
    ASSERT_TRUE(run.alert()->simulateTap(
        brivant::localizedFormat("listSort.descendingFieldTitle", std::nullopt, {std::string("price")})));
    run.harness.settle();
    // Sent with the overlay up, which its answer takes down.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        // Waits for both facts together: the request proves that sort and order follow the earlier
        // items, and the missing overlay that its answer has been dealt with.
        return run.lastRawQuery("/goods") == "page=2&q=red&sectionName=Shoes&sort=price&order=desc" &&
               !run.overlayShown();
    })) << run.lastRawQuery("/goods");
    run.harness.settle();

    ASSERT_TRUE(run.harness.tapRow(1));
    ASSERT_EQ(run.harness.topIdentifier(), "after");
    auto after = run.harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(after, nullptr);
    // The next step's text holds both the title and the id of the tapped row, so the whole pick
    // was passed on and not just its position.
    EXPECT_EQ(after->bodyLabel()->text(), "Red bag (b2)");
    // The first request of the run, the list's own load, carries no value in its Authorization
    // header.
    EXPECT_EQ(run.app.server().requests().front().header("Authorization"), "");
}

TEST(NetworkListScreen, TypingSearchesTheTrimmedTextOnce200MillisecondsAfterTheLastChange) {
    ListRun run;
    run.app.server().route("GET", "/goods", listAnswer(goods));
    run.app.server().route("GET", "/suggest", listAnswer("[]"));
    ASSERT_TRUE(run.app.run("browse"));
    ASSERT_TRUE(run.answers(1));
    // Taken after the first answer, so the checks below count only what the typing adds. Requests
    // for suggestions go to another path and do not disturb the count.
    const auto loads = run.requestsTo("/goods");

    run.type(" red ");
    // The rows go at once.
    EXPECT_TRUE(run.rowTexts().empty());
    // One millisecond short of the limit: 0.199 s must send nothing, and the next 0.001 s
    // completes the 0.2 s and sends the search.
    run.advance(0.199);
    EXPECT_EQ(run.requestsTo("/goods"), loads);
    run.advance(0.001);
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.requestsTo("/goods") == loads + 1; }));
    EXPECT_EQ(run.lastQuery("/goods"), (std::map<std::string, std::string>{{"page", "2"}, {"q", "red"}}));
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.rowTexts().size() == 2; }));

    // The text the query already holds changes nothing.
    ui::deleteBackward(*run.field());
    dispatch::drainMain();
    EXPECT_EQ(run.rowTexts().size(), 2u);
    run.advance(1);
    EXPECT_EQ(run.requestsTo("/goods"), loads + 1);

    // Deleting every letter loads the list unfiltered.
    ui::deleteBackward(*run.field(), 4);
    run.advance(0.2);
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.requestsTo("/goods") == loads + 2; }));
    EXPECT_EQ(run.lastQuery("/goods"), (std::map<std::string, std::string>{{"page", "2"}}));

    // The search button sends the text as it is and closes the search.
    run.field()->setText(" blue ");
    run.screen()->searchController()->searchBar()->tapSearchButton();
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.requestsTo("/goods") == loads + 3; }));
    EXPECT_EQ(run.lastQuery("/goods").at("q"), " blue ");
    EXPECT_FALSE(run.screen()->searchController()->isActive());
}

// However a search ends, the field stops editing and the bar is at rest: no keyboard, no Cancel, the sort button
// back; a touch on the field starts a new search with its Cancel.
TEST(NetworkListScreen, EveryWayOfEndingASearchEndsEditingAndLeavesTheBarAtRest) {
    struct Path {
        const char* name;
        std::function<void(ListRun&)> end;
        // What the field holds at rest: a picked suggestion's token stays to show the search, Cancel empties it.
        std::size_t tokens = 0;
    };
    const std::vector<Path> paths{
        {"Cancel",
         [](ListRun& run) {
             EXPECT_TRUE(run.harness.touch(*run.screen()->searchController()->searchBar()->cancelButton()));
         }},
        {"a picked suggestion",
         [](ListRun& run) {
             auto suggestions = std::dynamic_pointer_cast<brivant::BVSearchSuggestionsViewController>(
                 run.screen()->searchController()->searchResultsController());
             // A failed ASSERT in here leaves only this lambda; the test body goes on, and its own
             // checks then fail as well.
             ASSERT_TRUE(run.app.pumpUntil([&] { return suggestions->sections().size() == 1; }));
             run.harness.settle();
             suggestions->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
         },
         1},
        {"the keyboard's Search key",
         [](ListRun& run) { run.screen()->searchController()->searchBar()->tapSearchButton(); }},
        {"the app", [](ListRun& run) { run.screen()->searchController()->setActive(false); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        // A fresh app for each way of ending, so that no token, query or focus is carried into the
        // next.
        ListRun run;
        run.app.server().route("GET", "/goods", listAnswer(goods));
        run.app.server().route(
            "GET", "/suggest",
            listAnswer(R"([{"id": "s1", "text": "red", "sfSymbolName": "checkmark", "sectionName": "Shoes"}])"));
        ASSERT_TRUE(run.app.run("browse"));
        ASSERT_TRUE(run.answers(1));
        run.type("r");
        auto controller = run.screen()->searchController();
        auto bar = controller->searchBar();
        ASSERT_TRUE(controller->isActive());
        ASSERT_TRUE(bar->showsCancelButton());

        // Tied to the name in the table above: if that entry is renamed, this setup silently stops
        // running. Without the token, the expected count of zero would hold even if Cancel left
        // tokens in place.
        if (std::string(path.name) == "Cancel") {
            // Cancel after a search that a picked suggestion began.
            run.field()->insertToken({nullptr, "red", fnd::Any(std::string("red"))}, 0);
        }
        path.end(run);
        run.harness.settle();
        EXPECT_EQ(run.field()->tokens().size(), path.tokens);
        EXPECT_FALSE(controller->isActive());
        EXPECT_FALSE(run.field()->isFirstResponder()) << "the keyboard stays";
        EXPECT_FALSE(bar->showsCancelButton());
        EXPECT_TRUE(bar->showsBookmarkButton());

        // The field must also work again afterwards: a search that ended only in part could leave
        // it unable to start the next one.
        ASSERT_TRUE(run.harness.touch(*run.field()));
        EXPECT_TRUE(controller->isActive());
        EXPECT_TRUE(bar->showsCancelButton());
        EXPECT_TRUE(run.field()->isFirstResponder());
    }
}

TEST(NetworkListScreen, TheSortButtonIsTheBookmarkWithSearchTheBarButtonWithoutAndAbsentWithoutFields) {
    ListRun run;
    // The three workflows used here differ in what they offer: "browse" has search and sort
    // fields, "sorted" has sort fields without search, and "plain" has search without sort fields
    // or suggestions.
    for (const char* path : {"/goods", "/ropes", "/nets"}) {
        run.app.server().route("GET", path, listAnswer(goods));
    }
    run.app.server().route("GET", "/suggest", listAnswer("[]"));
    ASSERT_TRUE(run.app.run("browse"));
    auto bar = run.screen()->searchController()->searchBar();
    EXPECT_TRUE(bar->showsBookmarkButton());
    ASSERT_NE(bar->bookmarkImage(), nullptr);
    // Compares the encoded pictures, since two lookups of the same symbol need not return the same
    // object.
    EXPECT_EQ(bar->bookmarkImage()->pngData(), ui::Image::systemNamed("arrow.up.arrow.down")->pngData());
    EXPECT_EQ(run.screen()->filterButtonItem(), nullptr);
    // While a search is active the sort button leaves the bar; it has to come back once the search
    // ends.
    run.screen()->searchController()->setActive(true);
    EXPECT_FALSE(bar->showsBookmarkButton());
    run.screen()->searchController()->setActive(false);
    EXPECT_TRUE(bar->showsBookmarkButton());

    ListRun sorted;
    sorted.app.server().route("GET", "/ropes", listAnswer(goods));
    ASSERT_TRUE(sorted.app.run("sorted"));
    EXPECT_EQ(sorted.screen()->searchController(), nullptr);
    ASSERT_NE(sorted.screen()->filterButtonItem(), nullptr);
    EXPECT_EQ(sorted.screen()->navigationItem().rightBarButtonItems().back(), sorted.screen()->filterButtonItem());

    ListRun plain;
    plain.app.server().route("GET", "/nets", listAnswer(goods));
    ASSERT_TRUE(plain.app.run("plain"));
    EXPECT_EQ(plain.screen()->filterButtonItem(), nullptr);
    EXPECT_FALSE(plain.screen()->searchController()->searchBar()->showsBookmarkButton());
    // Without suggestions there is nothing to show under the bar, so no results controller is made
    // although search itself is on.
    EXPECT_EQ(plain.screen()->searchController()->searchResultsController(), nullptr);
}

TEST(NetworkListScreen, TheSortSheetSortsAndResetsAndTheOverlayGoesWithEveryAnswer) {
    ListRun run;
    run.app.server().route("GET", "/ropes", listAnswer(goods));
    ASSERT_TRUE(run.app.run("sorted"));
    ASSERT_TRUE(run.answers(1));
    // Running total of answers, with the first load already in it. The three cases below wait for
    // 2, 3 and 4.
    int answered = 1;
    // Opens the sheet and taps the action with the title. It gives false when no sheet is up or
    // the tap finds no such action, so one ASSERT at the call covers both.
    auto choose = [&](const std::string& title) {
        run.screen()->openFilter();
        run.harness.settle();
        auto sheet = run.alert();
        return sheet && sheet->simulateTap(title);
    };
    // Reset with no sort set does nothing.
    ASSERT_TRUE(choose(brivant::localizations::listSort::resetTitle()));
    run.harness.settle();
    // Still the single request of the first load.
    EXPECT_EQ(run.requestsTo("/ropes"), 1u);

    struct Case {
        std::string action;
        std::map<std::string, std::string> query;
        testsupport::LoopbackResponse answer;
    };
    // The cases depend on their order: the second changes the direction of the sort set by the
    // first, and the reset needs a sort to remove. Their answers are rows, an empty list and a
    // server error, since the overlay has to go in all three outcomes.
    const std::vector<Case> cases{
        {brivant::localizedFormat("listSort.ascendingFieldTitle", std::nullopt, {std::string("length")}),
         {{"sort", "length"}, {"order", "asc"}},
         listAnswer(goods)},
        {brivant::localizedFormat("listSort.descendingFieldTitle", std::nullopt, {std::string("length")}),
         {{"sort", "length"}, {"order", "desc"}},
         listAnswer("[]")},
        {brivant::localizations::listSort::resetTitle(), {}, listAnswer("{}", 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Held so that the overlay can be seen; with an immediate answer it might already be gone
        // when checked.
        testsupport::HeldAnswer held(c.answer);
        run.app.server().route("GET", "/ropes", held.handler());
        ASSERT_TRUE(choose(c.action));
        run.harness.settle();
        EXPECT_TRUE(run.overlayShown());
        held.release();
        ASSERT_TRUE(run.answers(++answered));
        // This list's URL has no query of its own, so after the reset the map is empty.
        EXPECT_EQ(run.lastQuery("/ropes"), c.query);
        EXPECT_FALSE(run.overlayShown());
        // The failed load puts up an alert; it is closed so that it does not stay over the list.
        if (auto alert = run.alert()) {
            alert->simulateTap(0);
            run.harness.settle();
        }
    }
}

TEST(NetworkListScreen, OnlyTheNewestLoadAppliesAndPullToRefreshShowsNoStateView) {
    ListRun run;
    run.app.server().route("GET", "/nets", listAnswer(goods));
    ASSERT_TRUE(run.app.run("plain"));
    ASSERT_TRUE(run.answers(1));

    testsupport::HeldAnswer old(listAnswer(R"([{"id": 9, "text": "Old net"}])"));
    auto held = old.handler();
    run.app.server().route("GET", "/nets", [&](const testsupport::LoopbackRequest& request) {
        // The older search is answered only when the test releases it, while every other query is
        // answered at once. That lets the newer answer overtake the older one.
        return request.query == "q=old" ? held(request) : listAnswer(R"([{"id": 10, "text": "New net"}])");
    });
    // The query is set on the step and the load started by hand, which leaves out the search field
    // and its typing pause.
    run.step()->setSearchQuery(brivant::BVNetworkListStep::QueryItem{"q", "old"});
    run.screen()->loadContent();
    // Waits until the server has the old request, so that it is truly under way when the new one
    // is sent. The count of 2 includes the first load.
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.requestsTo("/nets") == 2; }));
    run.step()->setSearchQuery(brivant::BVNetworkListStep::QueryItem{"q", "new"});
    run.screen()->loadContent();
    ASSERT_TRUE(run.answers(2));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"New net"}));
    old.release();
    // The late answer is counted as the third, so the wait proves that it arrived and was then
    // ignored; the rows must still be the new ones.
    ASSERT_TRUE(run.answers(3));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"New net"}));

    testsupport::HeldAnswer refreshed(listAnswer(goods));
    run.app.server().route("GET", "/nets", refreshed.handler());
    const auto& refresh = run.screen()->tableView()->refreshControl();
    ASSERT_NE(refresh, nullptr);
    refresh->pullToRefresh();
    dispatch::drainMain();
    EXPECT_TRUE(refresh->isRefreshing());
    // During a refresh the spinner of the control is the only sign of loading; the state view,
    // which the first load shows, must stay away.
    EXPECT_FALSE(run.showsState());
    refreshed.release();
    ASSERT_TRUE(run.answers(4));
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_EQ(run.rowTexts().size(), 2u);
}

TEST(NetworkListScreen, AnEmptyAnswerShowsTheEmptyTextOrTheDefault) {
    ListRun run;
    run.app.server().route("GET", "/goods", listAnswer("[]"));
    ASSERT_TRUE(run.app.run("browse"));
    ASSERT_TRUE(run.answers(1));
    EXPECT_TRUE(run.showsState());
    EXPECT_EQ(run.screen()->stateView()->subtitleLabel()->text(), "Nothing in stock");
    // The same view shows loading and emptiness, so its spinner has to stop once the empty text is
    // up.
    EXPECT_FALSE(run.screen()->stateView()->activityIndicator()->isAnimating());
    run.harness.expectMatchesReference(networkListReferences, "network-list-empty");

    ListRun sorted;
    sorted.app.server().route("GET", "/ropes", listAnswer("[]"));
    ASSERT_TRUE(sorted.app.run("sorted"));
    ASSERT_TRUE(sorted.answers(1));
    // The step of this workflow brings no empty text, so the localized default takes its place.
    EXPECT_EQ(sorted.screen()->stateView()->subtitleLabel()->text(),
              brivant::localizations::listStep::defaultEmptyText());
}

TEST(NetworkListScreen, FailuresShowTheirAlertAndKeepTheRows) {
    ListRun run;
    run.app.server().route("GET", "/nets", listAnswer(goods));
    ASSERT_TRUE(run.app.run("plain"));
    ASSERT_TRUE(run.answers(1));
    int answered = 1;
    // The failures cover each stage of reading: the status, the JSON syntax, an object in place of
    // the array, a row without text, an id of the wrong type, and 5000 nested arrays that a reader
    // without a depth limit could overflow its stack on.
    for (const auto& answer :
         {listAnswer("{}", 404), listAnswer("not json"), listAnswer(R"({"id": 1, "text": "object"})"),
          listAnswer(R"([{"id": 1}])"), listAnswer(R"([{"id": {"n": 1}, "text": "x"}])"),
          listAnswer(std::string(5000, '[') + std::string(5000, ']'))}) {
        // Cut to 40 characters because the nested body alone is 10,000 long.
        SCOPED_TRACE(answer.body.substr(0, 40));
        run.app.server().route("GET", "/nets", answer);
        run.screen()->loadContent();
        ASSERT_TRUE(run.answers(++answered));
        auto alert = run.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_FALSE(alert->message().value_or("").empty());
        // A failed load must not empty the list: the rows of the first good answer stay through
        // all the failures.
        EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Red boots", "Red bag"}));
        // Closes the alert, so that the one found in the next round belongs to that round's
        // failure.
        alert->simulateTap(0);
        run.harness.settle();
    }
}

TEST(NetworkListScreen, ASignInAnswerOpensTheSignInWorkflowAndLoadsAgainOnceItCompletes) {
    ListRun run;
    run.app.server().route("GET", "/nets", listAnswer("{}", 401));
    ASSERT_TRUE(run.app.run("plain"));
    ASSERT_TRUE(run.answers(1));
    // Without a presentation delegate the error shows.
    ASSERT_NE(run.alert(), nullptr);
    run.alert()->simulateTap(0);
    run.harness.settle();

    auto presenter = std::make_shared<SignInPresenter>();
    run.screen()->setWorkflowPresentationDelegate(presenter);
    run.screen()->loadContent();
    ASSERT_TRUE(run.answers(2));
    // The same 401 now raises no alert, because there is a delegate to hand the sign-in workflow
    // to.
    EXPECT_EQ(run.alert(), nullptr);
    ASSERT_EQ(presenter->presented, (std::vector<std::string>{"sign-in"}));
    // The route has to change before the dismissal is reported, since the report itself starts the
    // next load.
    run.app.server().route("GET", "/nets", listAnswer(goods));
    // Reports the sign-in as completed. The test asks for no load itself, so the third answer can
    // only come from the screen.
    presenter->didDismiss.front()(brivant::WorkflowFinishReason::completed());
    ASSERT_TRUE(run.answers(3));
    EXPECT_EQ(run.rowTexts().size(), 2u);
}

TEST(NetworkListScreen, AStepWithoutAURLShowsNothingAndSendsNothing) {
    ListRun run;
    run.app.server().route("GET", "/nets", listAnswer(goods));
    ASSERT_TRUE(run.app.run("plain"));
    ASSERT_TRUE(run.answers(1));
    // The step after this list is another network list, one without a URL.
    ASSERT_TRUE(run.harness.tapRow(0));
    ASSERT_EQ(run.harness.topIdentifier(), "nowhere");
    run.harness.settle();
    EXPECT_EQ(run.alert(), nullptr);
    EXPECT_FALSE(run.showsState());
    // The single request is the first list's load. A step without a URL shows neither an alert nor
    // the loading state.
    EXPECT_EQ(run.app.server().requestCount(), 1u);
}

TEST(NetworkListScreen, ComingBackAfterTheTemplatesValuesChangedEmptiesTheRowsAndLoadsTheNewPage) {
    ListRun run;
    run.app.server().route("GET", "/goods", listAnswer(goods));
    ASSERT_TRUE(run.app.run("browse"));
    ASSERT_TRUE(run.answers(1));
    ASSERT_TRUE(run.harness.tapRow(0));
    ASSERT_EQ(run.harness.topIdentifier(), "after");

    // Held so that the list can be looked at between coming back and the new answer; that is when
    // the old page's rows have to be gone already.
    testsupport::HeldAnswer next(listAnswer(R"([{"id": 3, "text": "Page three"}])"));
    run.app.server().route("GET", "/goods", next.handler());
    // Changes the page from 2 to 3 while the list is covered by the next step. The template then
    // gives another address, so the rows on screen no longer belong to it.
    run.harness.session()->appendSessionValues({{"pager", fnd::Any::Map{{"page", std::int64_t(3)}}}});
    ASSERT_TRUE(run.harness.tapBack());
    ASSERT_EQ(run.harness.topIdentifier(), "goods");
    EXPECT_TRUE(run.rowTexts().empty());
    next.release();
    ASSERT_TRUE(run.answers(2));
    EXPECT_EQ(run.lastQuery("/goods"), (std::map<std::string, std::string>{{"page", "3"}}));
    EXPECT_EQ(run.rowTexts(), (std::vector<std::string>{"Page three"}));
}

// On a tablet the sort sheet is a card that points at the sort button that opened it, beside the sidebar rather than
// over it: the search bar's button, or the bar button without search.
TEST(NetworkListScreen, OnATabletTheSortSheetPointsAtItsSortButton) {
    // In force before any app is created and until the test ends, so both runs below are laid out
    // as on a tablet.
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    for (auto [style, look] :
         {std::pair{ui::UserInterfaceStyle::light, "light"}, std::pair{ui::UserInterfaceStyle::dark, "dark"}}) {
        SCOPED_TRACE(look);
        ListRun run(besideASidebar());
        run.app.server().route("GET", "/goods", listAnswer(goods));
        ASSERT_TRUE(run.app.run("browse"));
        ASSERT_TRUE(run.answers(1));
        // Set after the rows are there and settled again, so the whole screen has taken on the
        // style before the sheet opens.
        run.harness.setInterfaceStyle(style);
        run.harness.settle();
        const auto& button = run.screen()->searchController()->searchBar()->bookmarkButton();
        ASSERT_TRUE(run.harness.touch(*button));
        auto sheet = run.alert();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), button);
        auto card = inWindow(*sheet->view());
        // The runner's view begins where the sidebar ends, so a card whose left edge is not left
        // of it leaves the sidebar uncovered.
        EXPECT_GE(card.minX(), inWindow(*run.harness.runner->view()).minX()) << "beside the sidebar";
        EXPECT_GE(card.minY(), inWindow(*button).maxY()) << "under the button";
        run.harness.expectMatchesReference(networkListReferences, std::string("network-list-sort-tablet-") + look);
    }

    ListRun sorted(besideASidebar());
    sorted.app.server().route("GET", "/ropes", listAnswer(goods));
    ASSERT_TRUE(sorted.app.run("sorted"));
    ASSERT_TRUE(sorted.answers(1));
    sorted.harness.window->layoutIfNeeded();
    sorted.screen()->openFilter();
    sorted.harness.settle();
    auto sheet = sorted.alert();
    ASSERT_NE(sheet, nullptr);
    // Without search the button is a bar item and not a view in the search bar, so the popover is
    // anchored through barButtonItem instead of sourceView.
    EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), sorted.screen()->filterButtonItem());
    EXPECT_GE(inWindow(*sheet->view()).minX(), inWindow(*sorted.harness.runner->view()).minX());
}

namespace {

// Where a view lies in a row.
ui::Rect inRow(const ui::View& view, const std::shared_ptr<ui::TableViewCell>& cell) {
    // Measured from the cell's own corner, so rows at different heights in the table can be
    // compared directly.
    return view.convertTo(view.bounds(), cell);
}

testsupport::LoopbackResponse picture(int width, int height) {
    return testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, stepstest::twoBandPng(width, height)};
}

} // namespace

// A served list with a picture row, a symbol row, a row whose picture is missing (the placeholder stays) and a row
// with nothing but its title: one square slot for every image, the texts beside it at one x and of one width.
TEST(NetworkListScreen, PicturesSymbolsAndPlaceholdersShareOneSquareSlot) {
    const char* const rows = R"([
        {"id": 1, "text": "Quay crane", "detailText": "Photographed at the north quay", "imageURL": "pictures/crane.png"},
        {"id": 2, "text": "Tree line", "detailText": "Along the dyke", "sfSymbolName": "tree"},
        {"id": 3, "text": "Harbour office", "detailText": "No picture yet", "imageURL": "pictures/missing.png"},
        {"id": 4, "text": "Bollard"}])";
    struct Look {
        const char* name;
        ui::UserInterfaceStyle style;
        bool tablet;
    };
    for (const Look& look : {Look{"network-list-pictures", ui::UserInterfaceStyle::light, false},
                             Look{"network-list-pictures-dark", ui::UserInterfaceStyle::dark, false},
                             Look{"network-list-pictures-tablet", ui::UserInterfaceStyle::light, true}}) {
        SCOPED_TRACE(look.name);
        // An optional, so the tablet idiom is set for one look only. It is declared before the run
        // and therefore outlives it.
        std::optional<ui::ScopedDeviceIdiom> pad;
        if (look.tablet) {
            pad.emplace(ui::UserInterfaceIdiom::pad);
        }
        ListRun run(look.tablet ? besideASidebar() : stepstest::FixtureApp::Setup{});
        run.app.server().route("GET", "/harbour", listAnswer(rows));
        // Three to two on purpose: a slot that took its shape from the picture would not come out
        // square.
        run.app.server().route("GET", "/pictures/crane.png", picture(300, 200));
        run.app.server().route("GET", "/pictures/missing.png", listAnswer("", 404));
        ASSERT_TRUE(run.app.run("pictures"));
        ASSERT_TRUE(run.answers(1));
        run.harness.setInterfaceStyle(look.style);
        auto table = run.screen()->tableView();
        // Lays out and looks the cell up anew each time, because a row may get another cell or
        // another frame when a picture arrives.
        auto cell = [&](long row) {
            table->layoutIfNeeded();
            return std::dynamic_pointer_cast<brivant::BVSubtitleTableViewCell>(
                table->cellForRow(ui::IndexPath::forRow(row, 0)));
        };
        // The first row must show something other than its placeholder, and no load may be left.
        // The second condition also waits for the missing picture to fail, so the placeholder
        // checked below is final.
        ASSERT_TRUE(run.app.pumpUntil([&] {
            auto crane = cell(0);
            auto image = crane ? crane->imageView()->image() : nullptr;
            return image && image != crane->placeholderImage() && run.screen()->ongoingImageLoads().empty();
        }));
        run.harness.settle();
        ASSERT_EQ(cell(2)->imageView()->image(), cell(2)->placeholderImage());
        ASSERT_TRUE(cell(1)->imageView()->image()->isSymbolImage());

        // The picture and the placeholders fill squares of one side; the symbol sits in a slot of that width.
        const ui::Rect photo = inRow(*cell(0)->imageView(), cell(0));
        EXPECT_EQ(photo.width(), photo.height());
        EXPECT_GE(photo.width(), 30);
        EXPECT_EQ(inRow(*cell(2)->imageView(), cell(2)).size, photo.size);
        EXPECT_EQ(inRow(*cell(3)->imageView(), cell(3)).size, photo.size);
        const ui::Rect title = inRow(*cell(0)->textLabel(), cell(0));
        // The symbol row is compared by its texts and not by its image frame: a slot of another
        // width would move or narrow the title.
        for (long row : {1, 2, 3}) {
            SCOPED_TRACE(row);
            const ui::Rect other = inRow(*cell(row)->textLabel(), cell(row));
            EXPECT_DOUBLE_EQ(other.minX(), title.minX());
            EXPECT_DOUBLE_EQ(other.width(), title.width());
        }
        // The title is not cut.
        EXPECT_GE(title.width(), cell(0)->textLabel()->intrinsicContentSize().width);
        run.harness.expectMatchesReference(networkListReferences, look.name);
    }
}

// However its detail wraps, a row shows its title above the detail: with a symbol, with a picture (one line each,
// as a row whose picture loads keeps them) and with the placeholder of a row without either.
TEST(NetworkListScreen, AWrappedDetailStaysUnderItsTitleInEveryRowKind) {
    // The first detail is long enough to wrap over many lines, so a row with too little height
    // would show up in the checks below.
    const char* const rows = R"([
        {"id": 1, "text": "Harbour rules", "sfSymbolName": "doc.text",
         "detailText": "Moor only at the berth you were given. Keep the quay clear of lines and gear. Report any spill to the harbour office at once. Engines stay off after ten at night. Pay the daily fee before you leave."},
        {"id": 2, "text": "Crane hours", "imageURL": "pictures/crane.png",
         "detailText": "The quay crane lifts from seven in the morning until six in the evening, Sundays excepted."},
        {"id": 3, "text": "Tide notes",
         "detailText": "Spring tides this week: the berths by the dyke dry out at low water, so leave them before it turns."}])";
    ListRun run;
    run.app.server().route("GET", "/notices", listAnswer(rows));
    run.app.server().route("GET", "/pictures/crane.png", picture(300, 300));
    ASSERT_TRUE(run.app.run("notes"));
    ASSERT_TRUE(run.answers(1));
    auto table = run.screen()->tableView();
    // The picture has arrived when the second row holds an image that is no symbol and no load is
    // left. Measuring earlier would test the layout from before the picture.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        table->layoutIfNeeded();
        auto crane = table->cellForRow(ui::IndexPath::forRow(1, 0));
        auto image = crane ? crane->imageView()->image() : nullptr;
        return image && !image->isSymbolImage() && run.screen()->ongoingImageLoads().empty();
    }));
    run.harness.settle();
    table->layoutIfNeeded();
    for (long row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        const ui::Rect title = inRow(*cell->textLabel(), cell), detail = inRow(*cell->detailTextLabel(), cell);
        EXPECT_LE(title.maxY(), detail.minY());
        // The detail's frame holds every line it draws, inside the row.
        EXPECT_GE(detail.height() + 0.5, cell->detailTextLabel()->sizeThatFits({detail.width(), 1e6}).height);
        EXPECT_LE(detail.maxY(), cell->bounds().height());
    }
    auto symbolRow = table->cellForRow(ui::IndexPath::forRow(0, 0));
    // Frame height divided by line height gives the number of lines drawn; anything from 5.5 to
    // 6.5 passes as six.
    const double lines =
        symbolRow->detailTextLabel()->frame().height() / symbolRow->detailTextLabel()->font().lineHeight();
    EXPECT_NEAR(lines, 6, 0.5);
    run.harness.expectMatchesReference(networkListReferences, "network-list-wrapped-detail");
}

// A served row or suggestion of megabytes shows its first pages, laid out at once; the answer itself is kept whole.
TEST(NetworkListLargeAnswers, ATextADetailAndASuggestionOfMegabytesShowTheirFirstPages) {
    ListRun run;
    std::string text;
    // The phrase is 36 bytes long, so the loop ends after 277,778 rounds with 10,000,008 bytes.
    // The list's answer holds the text twice, once as a title and once as a detail, and the
    // suggestion holds it once more.
    while (text.size() < 10'000'000) {
        text += "Red boots in every size and colour. ";
    }
    run.app.server().route("GET", "/goods",
                           testsupport::largeJsonResponse(R"([{"id": 1, "text": ")" + text +
                                                          R"(", "detailText": "Size 42"},
                                          {"id": 2, "text": "Red bag", "detailText": ")" +
                                                          text + R"("}])"));
    run.app.server().route(
        "GET", "/suggest",
        testsupport::largeJsonResponse(R"([{"id": "s1", "text": ")" + text + R"(", "sectionName": "Shoes"}])"));
    // Reset only after the texts and answers are built, so that they are part of the starting
    // level and the growth measured at the end comes from the app's work.
    ASSERT_TRUE(testsupport::PeakMemory::reset());
    const double before = testsupport::PeakMemory::residentMegabytes();
    ASSERT_TRUE(run.app.run("browse"));
    ASSERT_TRUE(run.answers(1));
    auto table = run.screen()->tableView();
    table->layoutIfNeeded();
    auto first = table->cellForRow(ui::IndexPath::forRow(0, 0));
    ASSERT_NE(first, nullptr);
    // Brings the second row into view, as it may have no cell while it lies below the visible
    // part.
    table->scrollToRow(ui::IndexPath::forRow(1, 0), ui::TableViewScrollPosition::bottom, false);
    table->layoutIfNeeded();
    auto second = table->cellForRow(ui::IndexPath::forRow(1, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->textLabel()->text(), "Red bag");
    ASSERT_EQ(run.step()->items().size(), 2u);
    // Only the display is shortened. The row's text is passed on as the result of the step, so it
    // must be complete.
    EXPECT_EQ(run.step()->items().front().text(), text) << "the row's text, its result, is kept whole";

    run.type("r");
    auto suggestions = std::dynamic_pointer_cast<brivant::BVSearchSuggestionsViewController>(
        run.screen()->searchController()->searchResultsController());
    ASSERT_NE(suggestions, nullptr);
    ASSERT_TRUE(run.app.pumpUntil([&] { return suggestions->sections().size() == 1; }));
    // The search for "r" goes out as well, so the big list is loaded once more and counts towards
    // the peak.
    run.advance(0.2);
    run.harness.settle();
    EXPECT_EQ(suggestions->view()->window(), run.harness.window);
    suggestions->tableView()->layoutIfNeeded();
    auto suggested = suggestions->tableView()->cellForRow(ui::IndexPath::forRow(0, 0));
    ASSERT_NE(suggested, nullptr);
    ASSERT_EQ(suggestions->sections().size(), 1u);
    EXPECT_EQ(suggestions->sections()[0][0].text, text) << "the suggestion, the token it makes, is kept whole";

    for (const auto& shown :
         {first->textLabel()->text(), second->detailTextLabel()->text(), suggested->textLabel()->text()}) {
        ASSERT_TRUE(shown);
        // The 3 is the size of the closing ellipsis, which takes three bytes in UTF-8. The cut
        // text itself stays within maximumRowTextBytes.
        EXPECT_LE(shown->size(), brivant::maximumRowTextBytes + 3);
        EXPECT_TRUE(shown->starts_with("Red boots in every size")) << shown->substr(0, 40);
        EXPECT_TRUE(shown->ends_with("\u2026"));
    }
    const double grown = testsupport::PeakMemory::peakMegabytes() - before;
    RecordProperty("peakMegabytes", static_cast<int>(grown));
    // The peak is compared, not the final level, so copies that live only for a moment count too.
    // The allowance scales the limit for builds with sanitizers.
    EXPECT_LT(grown, 300 * testsupport::PeakMemory::sanitizerAllowance) << grown << " MB";
}

// The largest answer the reader takes, a million values: 333 333 rows of 12 MB.
TEST(NetworkListLargeAnswers, AnAnswerAtTheBoundOfValuesStaysUnderHalfAGigabyte) {
    ListRun run;
    std::string body = "[";
    // Each row counts as three values, the object, its id and its text: 333,333 times 3 is
    // 999,999, and the array around them makes the full million. One more row would exceed it.
    for (int row = 0; row < 333'333; ++row) {
        // Doubled braces are literal ones in a format string. The number is padded to six digits,
        // so row 7 reads "Net 000007".
        body += (row ? "," : "") + fmt::format(R"({{"id":{},"text":"Net {:06}"}})", row, row);
    }
    body += "]";
    run.app.server().route("GET", "/nets", testsupport::largeJsonResponse(body));
    ASSERT_TRUE(testsupport::PeakMemory::reset());
    const double before = testsupport::PeakMemory::residentMegabytes();
    ASSERT_TRUE(run.app.run("plain"));
    // Reading a million values takes its time under the sanitizers on a busy machine.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return *run.app.answers->answered >= 1; }, std::chrono::minutes(3)));
    run.harness.settle();
    auto table = run.screen()->tableView();
    EXPECT_EQ(table->numberOfRows(0), 333'333);
    // Row indices start at zero, so the last of the 333,333 rows is 333,332. Reaching it shows
    // that the far end of the list can be displayed as well.
    table->scrollToRow(ui::IndexPath::forRow(333'332, 0), ui::TableViewScrollPosition::bottom, false);
    table->layoutIfNeeded();
    auto last = table->cellForRow(ui::IndexPath::forRow(333'332, 0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->textLabel()->text(), "Net 333332");
    const double grown = testsupport::PeakMemory::peakMegabytes() - before;
    RecordProperty("peakMegabytes", static_cast<int>(grown));
    EXPECT_LT(grown, 512 * testsupport::PeakMemory::sanitizerAllowance) << grown << " MB";
}
