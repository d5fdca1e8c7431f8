/*
 * Drives a network-loaded list screen against a loopback server and checks what it shows: loading
 * and reloading, error and sign-in answers, PUT and DELETE buttons, and very large lists. The
 * tests work through BoardRun, which holds the app fixture, its workflow harness and a running
 * count of answers waited for. A test sets its routes before the request that needs them, opens
 * the board, then waits for further answers before it looks at rows, alerts or the top screen.
 * Setting a route again for the same method and path stands for content that has changed on the
 * server. Held answers keep a response back until released, so that the state between request and
 * answer can be checked.
 */
#include "Components/BVButtonTableViewCell.h"
#include "Components/BVImageTableViewCell.h"
#include "Components/StringHelpers.h"
#include "Configuration/Localizations.h"
#include "Steps/Display/BVStackTextTableViewCell.h"
#include "Steps/NetworkDisplay/BVNetworkStackStep.h"
#include "Steps/StepsTestSupport.h"
#include "support/HeldAnswer.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using brivant::BVNetworkStackStepViewController;
using brivant::WorkflowFinishReason;

namespace {

// Two notices and a button, as the board's server answers.
std::string board(const std::string& button) {
    // The button is pasted in as raw JSON, so it must be one complete object. It becomes row 2,
    // after the two notices, which is why the tests tap row 2.
    return R"([{"type": "text", "label": "Berth 4", "text": "Closed for repairs"},
               {"type": "text", "label": "Ferry", "text": "Runs every hour"}, )" +
           button + "]";
}

// Presents nothing: it records the id asked for and the callback, so that a test can play the end
// of the presented workflow itself and choose the finish reason.
class RecordingPresenter final : public brivant::WorkflowPresentationDelegate {
public:
    std::vector<std::pair<std::string, DismissCallback>> presented;
    void presentWorkflowWithName(const std::string&, bool, bool, DismissCallback, DismissCallback) override {}
    void presentWorkflowWithId(const std::string& id, bool, bool, DismissCallback,
                               DismissCallback didDismiss) override {
        // Of the two callbacks the last one is kept; calling it later tells the screen how the
        // workflow ended.
        presented.emplace_back(id, std::move(didDismiss));
    }
};

// The board workflow of fixtures/network-display.json for the harbour area, signed in.
struct BoardRun {
    // Must stay declared before the harness reference, which is bound to a member of it; members
    // are initialised in the order of their declaration.
    stepstest::FixtureApp app{"network-display"};
    testsupport::WorkflowHarness& harness = app.harness;

    BoardRun() {
        // Token and filter have to be in place before the workflow runs, since the first load
        // already uses both: the area "harbour" leads to a request for /board/harbour with the
        // bearer token.
        app.setToken("board-token");
        app.seed({{"filter", fnd::Any::Map{{"area", std::string("harbour")}}}});
    }

    // Shows the board once its first answer has been handled.
    bool open(const std::string& workflow = "board") {
        // Routes must be set by now, as the load starts in here. Use it only when the first answer
        // can arrive by itself; with a held answer the wait could not succeed before the release.
        if (!app.run(workflow)) {
            return false;
        }
        // The "board" workflow begins one screen ahead of the list and has to be moved forward
        // once; other workflows passed here are taken to begin on the list itself.
        if (workflow == "board") {
            harness.top()->goForward();
            harness.settle();
        }
        // Waits for the running total, not for one more from now: with answered at 0 it waits for
        // the first answer. Only if that arrives does the comma expression settle the harness,
        // raise the count to 1 and yield true.
        return app.pumpUntilAnswers(answered + 1) && (harness.settle(), ++answered, true);
    }
    // Lets the next answer of the step arrive.
    bool nextAnswer() {
        // Answers are counted whatever their method, so a DELETE followed by a reload takes two
        // calls. After open the count is 1, so the first call waits for a total of 2. The count
        // goes up even when the wait fails.
        bool arrived = app.pumpUntilAnswers(answered + 1);
        ++answered;
        harness.settle();
        return arrived;
    }
    // The board screen, also while another screen is on top of it.
    std::shared_ptr<BVNetworkStackStepViewController> screen() const {
        // Remembers the board whenever it is on top, so that its rows can still be read after a
        // button has moved the workflow forward. It is null until the board has been seen once,
        // and the helpers below use the result without checking it.
        if (auto top = harness.top<BVNetworkStackStepViewController>()) {
            lastBoard = top;
        }
        return lastBoard;
    }
    std::shared_ptr<ui::TableView> table() const { return screen()->tableView(); }
    // Reads the step's items rather than the cells, so rows scrolled out of view are included. An
    // item without a label gives an empty string, which keeps positions in step with the rows.
    std::vector<std::string> rowLabels() const {
        std::vector<std::string> labels;
        for (const auto& item : screen()->tableStep()->itemList()) {
            labels.push_back(item.label().value_or(""));
        }
        return labels;
    }
    bool tapButton(long row) {
        // Scrolling and laying out first gives the row a cell to find, even if it was off screen.
        table()->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::none, false);
        table()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<brivant::BVButtonTableViewCell>(
            table()->cellForRow(ui::IndexPath::forRow(row, 0)));
        // A row that is missing or is not a button row fails the caller's assertion instead of
        // being tapped.
        if (!cell) {
            return false;
        }
        // Fires the button's action directly, without hit testing; the long display test uses a
        // real touch instead.
        cell->button()->sendActions(ui::ControlEvents::touchUpInside);
        harness.settle();
        return true;
    }
    // Null both when nothing is presented and when what is presented is not an alert.
    std::shared_ptr<ui::AlertController> alert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(screen()->presentedViewController());
    }
    bool overlayShown() const {
        const auto& box = screen()->progressIndicator()->loadingView();
        // The loading view may exist while detached, so it counts as shown only when it has a
        // superview.
        return box && box->superview();
    }
    // Counts exact matches of method and path on the app's own server; requests to another server
    // are not included. Each comparison adds 0 or 1.
    std::size_t requestsTo(const std::string& method, const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : app.server().requests()) {
            count += request.method == method && request.path == path;
        }
        return count;
    }

    // Total of answers the test has waited for so far, and the base for the next wait. A test that
    // waits by other means leaves it behind.
    int answered = 0;
    mutable std::shared_ptr<BVNetworkStackStepViewController> lastBoard;
};

// The labels that board() yields, with the button's label last.
std::vector<std::string> noticeLabels(std::string last) {
    return {"Berth 4", "Ferry", std::move(last)};
}

} // namespace

TEST(NetworkDisplayLoading, TheFirstLoadSpinsInTheBackgroundAndLaterLoadsKeepTheRowsUnderTheRefreshControl) {
    BoardRun run;
    testsupport::HeldAnswer first(
        testsupport::jsonResponse(board(R"({"type": "button", "label": "Refresh", "onSuccess": "reload"})")));
    run.app.server().route("GET", "/board/harbour", first.handler());
    // The opening steps are written out because open would wait for an answer that is still held,
    // and the loading state could not be seen.
    ASSERT_TRUE(run.app.run("board"));
    run.harness.top()->goForward();
    run.harness.settle();
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(run.table()->backgroundView(), screen->stateView());
    EXPECT_TRUE(screen->stateView()->activityIndicator()->isAnimating());
    // The refresh control is attached only once a first load has finished; until then the state
    // view's spinner is the one sign of loading.
    EXPECT_EQ(run.table()->refreshControl(), nullptr);
    first.release();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.table()->backgroundView(), nullptr);
    EXPECT_EQ(run.table()->refreshControl(), screen->refreshControl());
    EXPECT_EQ(run.rowLabels(), noticeLabels("Refresh"));

    // A pull keeps the rows until the new answer replaces them, with no spinner of its own.
    testsupport::HeldAnswer second(testsupport::jsonResponse(R"([{"type": "text", "label": "Only one"}])"));
    // The new route has to be in place before the pull, which sends its request at once.
    run.app.server().route("GET", "/board/harbour", second.handler());
    screen->refreshControl()->pullToRefresh();
    run.harness.settle();
    EXPECT_TRUE(screen->refreshControl()->isRefreshing());
    EXPECT_EQ(run.table()->backgroundView(), nullptr);
    EXPECT_EQ(run.rowLabels(), noticeLabels("Refresh"));
    second.release();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    EXPECT_EQ(run.rowLabels(), std::vector<std::string>{"Only one"});

    // An empty answer shows the empty text.
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse("[]"));
    screen->refreshControl()->pullToRefresh();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.table()->numberOfRows(0), 0);
    // An empty list brings back the same state view that showed the spinner, now with text and a
    // still indicator.
    EXPECT_EQ(run.table()->backgroundView(), screen->stateView());
    EXPECT_EQ(screen->stateView()->subtitleLabel()->text(), brivant::localizations::listStep::defaultEmptyText());
    EXPECT_FALSE(screen->stateView()->activityIndicator()->isAnimating());
}

TEST(NetworkDisplayLoading, EachAppearanceLoadsAgainAndAChangedURLClearsTheRowsFirst) {
    BoardRun run;
    run.app.server().route(
        "GET", "/board/harbour",
        testsupport::jsonResponse(board(R"({"type": "button", "label": "On", "onSuccess": "forward"})")));
    // Held, so that the cleared screen is seen before the new address answers: a settle can take in a quick answer.
    testsupport::HeldAnswer quay(testsupport::jsonResponse(R"([{"type": "text", "label": "Quay"}])"));
    run.app.server().route("GET", "/board/quay", quay.handler());
    ASSERT_TRUE(run.open());
    auto screen = run.screen();
    ASSERT_TRUE(run.tapButton(2));
    // The board is now covered but still alive, so its rows can be compared after going back.
    ASSERT_EQ(run.harness.topIdentifier(), "after-board");
    EXPECT_EQ(screen->bvResult(), nullptr);

    // Same URL: the rows stay while the new load runs.
    ASSERT_TRUE(run.harness.tapBack());
    EXPECT_EQ(run.rowLabels(), noticeLabels("On"));
    ASSERT_TRUE(run.nextAnswer());
    // One request from opening and one from coming back; going forward itself sent none.
    EXPECT_EQ(run.requestsTo("GET", "/board/harbour"), 2u);

    // Another URL: cleared at once, then loaded.
    ASSERT_TRUE(run.tapButton(2));
    // Changed while the board is covered, so the new address is first met when the board appears
    // again: the path goes from /board/harbour to /board/quay.
    run.harness.session()->appendSessionValues({{"filter", fnd::Any::Map{{"area", std::string("quay")}}}});
    ASSERT_TRUE(run.harness.tapBack());
    EXPECT_TRUE(run.rowLabels().empty());
    quay.release();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.rowLabels(), std::vector<std::string>{"Quay"});
}

TEST(NetworkDisplayLoading, WithoutAURLTheTableStaysEmptyWithoutAMessage) {
    BoardRun run;
    // Runs the workflow directly, as no request is sent and open would wait in vain for an answer.
    ASSERT_TRUE(run.app.run("nowhere"));
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(run.table()->numberOfRows(0), 0);
    EXPECT_EQ(run.table()->backgroundView(), nullptr);
    EXPECT_EQ(run.alert(), nullptr);
    EXPECT_EQ(run.app.server().requestCount(), 0u);
}

TEST(NetworkDisplayLoading, FailedLoadsShowTheirErrorAndKeepTheRows) {
    struct Case {
        std::string name;
        testsupport::LoopbackResponse answer;
    };
    // The answers fail at different stages: the status code, the JSON syntax, a top level that is
    // not an array, a string where a Boolean is needed, and an item without a type. All of them
    // must end in the same way, with an alert over the old rows.
    const Case cases[] = {
        {"not found", testsupport::jsonResponse("{}", 404)},
        {"not JSON", testsupport::jsonResponse("<html>")},
        {"an object", testsupport::jsonResponse(R"({"type": "text"})")},
        {"a Boolean as text", testsupport::jsonResponse(R"([{"type": "image", "fullScreenImageOnTap": "true"}])")},
        {"no type", testsupport::jsonResponse(R"([{"label": "x"}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run for each case, so that neither an open alert nor the answer count carries
        // over.
        BoardRun run;
        run.app.server().route("GET", "/board/harbour",
                               testsupport::jsonResponse(board(R"({"type": "button", "label": "Keep"})")));
        ASSERT_TRUE(run.open());
        run.app.server().route("GET", "/board/harbour", c.answer);
        run.screen()->refreshControl()->pullToRefresh();
        ASSERT_TRUE(run.nextAnswer());
        ASSERT_NE(run.alert(), nullptr);
        // Only a non-empty message is required, so the wording may change without touching this
        // test.
        EXPECT_FALSE(run.alert()->message().value_or("").empty());
        EXPECT_EQ(run.rowLabels(), noticeLabels("Keep"));
    }
}

TEST(NetworkDisplayLoading, ASignInRequestOpensTheSignInWorkflowAndLoadsAgainOnlyWhenItCompleted) {
    BoardRun run;
    // Held so that the presenter can be set between the screen's creation and the 401; otherwise
    // the answer might be handled with no presenter in place.
    testsupport::HeldAnswer unauthorized(testsupport::jsonResponse("{}", 401));
    run.app.server().route("GET", "/board/harbour", unauthorized.handler());
    ASSERT_TRUE(run.app.run("board"));
    auto presenter = std::make_shared<RecordingPresenter>();
    run.harness.top()->goForward();
    run.harness.settle();
    auto screen = run.screen();
    screen->setWorkflowPresentationDelegate(presenter);
    unauthorized.release();
    ASSERT_TRUE(run.nextAnswer());
    ASSERT_EQ(presenter->presented.size(), 1u);
    EXPECT_EQ(presenter->presented[0].first, "sign-in");

    // A discarded sign-in must not load again by itself; it leaves an alert with two choices,
    // which is cancelled here so that the screen is free for the next part.
    presenter->presented[0].second(WorkflowFinishReason::discarded());
    run.harness.settle();
    ASSERT_NE(run.alert(), nullptr);
    EXPECT_EQ(run.alert()->actions().size(), 2u);
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::cancelTitle()));

    run.app.server().route("GET", "/board/harbour",
                           testsupport::jsonResponse(board(R"({"type": "button", "label": "In"})")));
    // The same recorded callback is called a second time with the other reason. Completion starts
    // the reload, so the good answer had to be routed before this line.
    presenter->presented[0].second(WorkflowFinishReason::completed());
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.rowLabels(), noticeLabels("In"));

    // Without a presenter the sign-in request is an alert.
    screen->setWorkflowPresentationDelegate(nullptr);
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse("{}", 401));
    screen->refreshControl()->pullToRefresh();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_NE(run.alert(), nullptr);
}

TEST(NetworkDisplayActions, APutReplacesTheListWithItsAnswerThenAppliesItsSuccessAction) {
    BoardRun run;
    run.app.server().route(
        "GET", "/board/harbour",
        testsupport::jsonResponse(board(
            R"({"type": "button", "label": "Mark read", "method": "PUT", "url": "board/read", "onSuccess": "forward"})")));
    testsupport::HeldAnswer put(
        testsupport::jsonResponse(R"([{"type": "text", "label": "Read 1"}, {"type": "text", "label": "Read 2"}])"));
    run.app.server().route("PUT", "/board/read", put.handler());
    ASSERT_TRUE(run.open());
    ASSERT_TRUE(run.tapButton(2));
    // Visible only because the PUT is still held; the overlay has to go once its answer is
    // handled.
    EXPECT_TRUE(run.overlayShown());
    put.release();
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_FALSE(run.overlayShown());
    // The PUT is the last request the server saw, since the rows come from its own answer and no
    // new GET follows.
    auto request = run.app.server().requests().back();
    EXPECT_EQ(request.header("Authorization"), "Bearer board-token");
    // The next screen is already on top here, so the rows are read through the remembered board.
    EXPECT_EQ(run.rowLabels(), (std::vector<std::string>{"Read 1", "Read 2"}));
    EXPECT_EQ(run.harness.topIdentifier(), "after-board");
}

TEST(NetworkDisplayActions, AMalformedPutAnswerIsAnErrorAndTheListStays) {
    // An object instead of an array, a button with a method that is not accepted, and an unknown
    // item type. The PUT's answer is read as a list just as a load is, so one bad item rejects the
    // whole answer and no row is replaced.
    for (const char* answer :
         {R"({"type": "text"})", R"([{"type": "button", "method": "POST"}])", R"([{"type": "carousel"}])"}) {
        SCOPED_TRACE(answer);
        BoardRun run;
        run.app.server().route("GET", "/board/harbour",
                               testsupport::jsonResponse(board(
                                   R"({"type": "button", "label": "Put", "method": "put", "url": "board/read"})")));
        run.app.server().route("PUT", "/board/read", testsupport::jsonResponse(answer));
        ASSERT_TRUE(run.open());
        ASSERT_TRUE(run.tapButton(2));
        ASSERT_TRUE(run.nextAnswer());
        EXPECT_FALSE(run.overlayShown());
        EXPECT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.rowLabels(), noticeLabels("Put"));
    }
}

TEST(NetworkDisplayActions, TheSessionTokenGoesOnlyToTheAppsServer) {
    BoardRun run;
    // A second loopback server has an address of its own, so the absolute URL in the button leads
    // away from the app's server.
    testsupport::LoopbackServer foreign;
    foreign.route("PUT", "/steal", testsupport::jsonResponse("[]"));
    run.app.server().route(
        "GET", "/board/harbour",
        testsupport::jsonResponse(board(R"({"type": "button", "label": "Elsewhere", "method": "PUT", "url": ")" +
                                        foreign.url("/steal") + R"("})")));
    ASSERT_TRUE(run.open());
    ASSERT_TRUE(run.tapButton(2));
    // The other server's answer counts towards the total too, as it is the app that handles it.
    ASSERT_TRUE(run.nextAnswer());
    ASSERT_EQ(foreign.requestCount(), 1u);
    EXPECT_EQ(foreign.requests()[0].header("Authorization"), "");
    // The counterpart to the empty header above: the token was set and did go out with the board's
    // own load, so its absence there means something.
    EXPECT_EQ(run.app.server().requests()[0].header("Authorization"), "Bearer board-token");
}

TEST(NetworkDisplayActions, ADeleteIsConfirmedWithTheStepsNameAndAnySuccessfulAnswerCounts) {
    struct Case {
        std::string name;
        testsupport::LoopbackResponse answer;
        bool succeeds;
    };
    // The body of a successful DELETE does not matter: none at all, an object and an array all
    // count, and only the status decides. Unlike a PUT, the answer is not read as a new list.
    const Case cases[] = {
        {"no content", {204, {}, ""}, true},
        {"an object", testsupport::jsonResponse("{}"), true},
        {"an array", testsupport::jsonResponse("[]"), true},
        {"a server error", testsupport::jsonResponse("{}", 500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        run.app.server().route("GET", "/board/harbour",
                               testsupport::jsonResponse(
                                   board(R"({"type": "button", "label": "Remove", "method": "DELETE", "url": "board/1",
                "confirmTitle": "Remove the notice?", "onSuccess": "forward"})")));
        run.app.server().route("DELETE", "/board/1", c.answer);
        ASSERT_TRUE(run.open());
        ASSERT_TRUE(run.tapButton(2));
        // First the item's own confirmation, then the delete confirmation.
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title(), "Remove the notice?");
        // The item's confirmTitle serves as the alert's title and also as the title of the action
        // that accepts it.
        ASSERT_TRUE(run.harness.answerAlert("Remove the notice?"));
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title(),
                  brivant::localizedFormat("alert.deleteConfirmationTitle", std::nullopt, {"Notice board"}));
        EXPECT_EQ(run.alert()->message(),
                  brivant::localizedFormat("alert.deleteConfirmationMessage", std::nullopt, {"Notice board"}));
        EXPECT_EQ(run.alert()->actions().back()->style(), ui::AlertAction::Style::destructive);
        // Two confirmations are asked, and nothing may reach the server before the second one is
        // accepted.
        EXPECT_EQ(run.requestsTo("DELETE", "/board/1"), 0u);
        ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::confirmTitle()));
        ASSERT_TRUE(run.nextAnswer());
        EXPECT_EQ(run.requestsTo("DELETE", "/board/1"), 1u);
        EXPECT_FALSE(run.overlayShown());
        // Success applies the "forward" action and leaves the board without an alert; failure
        // stays on the board and shows one.
        EXPECT_EQ(run.harness.topIdentifier(), c.succeeds ? "after-board" : "board-page");
        EXPECT_EQ(run.alert() != nullptr, !c.succeeds);
    }
}

TEST(NetworkDisplayActions, CancellingADeleteSendsNothingAndAnUntitledStepNamesTheItem) {
    BoardRun run;
    run.app.server().route("GET", "/board/harbour",
                           testsupport::jsonResponse(board(
                               R"({"type": "button", "label": "Remove", "method": "delete", "url": "board/1"})")));
    // This workflow's step has no title, so the confirmation falls back to the generic item name.
    ASSERT_TRUE(run.open("untitled"));
    ASSERT_TRUE(run.tapButton(2));
    ASSERT_NE(run.alert(), nullptr);
    EXPECT_EQ(run.alert()->title(), brivant::localizedFormat("alert.deleteConfirmationTitle", std::nullopt,
                                                             {brivant::localizations::alert::genericItemName()}));
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::cancelTitle()));
    EXPECT_EQ(run.requestsTo("DELETE", "/board/1"), 0u);

    // A title with format characters is shown as written.
    run.screen()->tableStep()->setTitle("Notices %@ %n");
    ASSERT_TRUE(run.tapButton(2));
    ASSERT_NE(run.alert(), nullptr);
    EXPECT_NE(run.alert()->title().value_or("").find("Notices %@ %n"), std::string::npos);
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::cancelTitle()));

    // Another method is refused before anything is sent.
    testsupport::LogCapture log;
    // Called directly because a served button with POST is rejected when the list is read, as the
    // malformed PUT answers show, so no tap could get this far. The log capture must already exist
    // to catch the line.
    run.screen()->performRemoteAction(brivant::RemoteAction{brivant::HTTPMethod::POST, "board/1", std::nullopt});
    EXPECT_EQ(run.alert(), nullptr);
    bool logged = false;
    for (const auto& line : log.lines()) {
        logged = logged || line.message == "Unsupported http method: POST";
    }
    EXPECT_TRUE(logged);
    // The one request is the opening GET: neither the cancelled deletes nor the refused POST sent
    // anything.
    EXPECT_EQ(run.app.server().requestCount(), 1u);
}

TEST(NetworkDisplayEndToEnd, ADeleteThatReloadsShowsTheListWithoutTheItem) {
    BoardRun run;
    const std::string remove =
        R"({"type": "button", "label": "Remove the ferry notice", "style": "danger", "method": "DELETE",
            "url": "board/ferry", "onSuccess": "reload"})";
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse(board(remove)));
    run.app.server().route("DELETE", "/board/ferry", {204, {}, ""});
    ASSERT_TRUE(run.open());
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "network-display-loaded");

    // Routed before the tap, because the reload follows the DELETE's answer without a further step
    // by the test.
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse("[]"));
    ASSERT_TRUE(run.tapButton(2));
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::confirmTitle()));
    // The first wait takes in the DELETE's answer, the second one below the reload that its
    // success action starts.
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.requestsTo("DELETE", "/board/ferry"), 1u);
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.requestsTo("GET", "/board/harbour"), 2u);
    EXPECT_TRUE(run.rowLabels().empty());
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "network-display-empty");
    // The board leaves no result behind, neither in the session nor on the screen.
    EXPECT_EQ(run.harness.session()->provider("board-page"), nullptr);
    EXPECT_EQ(run.screen()->bvResult(), nullptr);
}

namespace {

// Nine served items, as a long notice: a text of many lines, pictures of odd shapes, a date and three buttons, the
// last a delete that loads the notices again.
std::string longBoard(bool withCrane) {
    std::string items = R"([)";
    if (withCrane) {
        // This item brings its own trailing comma and the last one its own leading comma, so the
        // array stays valid JSON when both are left out.
        items += R"({"type": "text", "name": "crane", "label": "Crane", "text": ")" + std::string(600, 'x') + R"("},)";
    }
    items += R"({"type": "image", "label": "Quay", "previewURL": "pictures/wide.png"},
               {"type": "image", "label": "Mast", "previewURL": "pictures/tall.png"},
               {"type": "image", "label": "Buoy", "previewURL": "pictures/dot.png"},
               {"type": "dateTime", "label": "Posted", "text": "2024-06-01T09:30:00Z", "dateType": "date"},
               {"type": "button", "label": "Done", "onSuccess": "forward"},
               {"type": "button", "label": "Refresh", "onSuccess": "reload"})";
    if (withCrane) {
        items += R"(, {"type": "button", "name": "crane", "label": "Crane notice read", "method": "DELETE",
                     "url": "board/crane", "onSuccess": "reload"})";
    }
    return items + "]";
}

// The rows a user passes scrolling the table from its top to its end a page at a time; the end is read again after
// every page, as rows measured on the way move it.
std::vector<long> rowsScrolledThrough(ui::TableView& table) {
    std::set<long> seen;
    const auto inset = table.adjustedContentInset();
    // The topmost offset is minus the top inset, not 0. The loop has no condition here because the
    // end can move after each layout; it stops inside, after the rows at the end have been read.
    for (double y = -inset.top;;) {
        table.setContentOffset({0, y});
        table.layoutIfNeeded();
        for (const auto& path : table.indexPathsForVisibleRows()) {
            seen.insert(path.row);
        }
        // With no insets, a content height of 1500 and bounds of 600, the end is 900 and the
        // offsets read are 0, 480 and 900. Content shorter than the bounds gives an end equal to
        // the start, so one pass is enough.
        const double end = std::max(-inset.top, table.contentSize().height + inset.bottom - table.bounds().height());
        if (y >= end) {
            break;
        }
        // Steps of four fifths of a page make neighbouring pages overlap, and the minimum keeps
        // the last step from passing the end.
        y = std::min(end, y + table.bounds().height() * 0.8);
    }
    // The set has dropped rows seen on two pages and sorted the rest, so the result compares
    // directly with a plain list of rows. The table is left scrolled to its end.
    return {seen.begin(), seen.end()};
}

} // namespace

TEST(NetworkDisplayEndToEnd, EveryRowOfALongDisplayIsReachedBeforeAndAfterItsPicturesLoadAndItsLastButtonReloads) {
    BoardRun run;
    auto picture = [](int width, int height) {
        return testsupport::LoopbackResponse{
            200, {{"Content-Type", "image/png"}}, stepstest::twoBandPng(width, height)};
    };
    // Very wide, very tall and tiny pictures, all held, so that the first scroll measures the rows
    // without them and the second with the heights they bring.
    testsupport::HeldAnswer wide(picture(2400, 60)), tall(picture(50, 1800)), dot(picture(3, 3));
    run.app.server().route("GET", "/pictures/wide.png", wide.handler());
    run.app.server().route("GET", "/pictures/tall.png", tall.handler());
    run.app.server().route("GET", "/pictures/dot.png", dot.handler());
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse(longBoard(true)));
    run.app.server().route("DELETE", "/board/crane", {204, {}, ""});
    ASSERT_TRUE(run.open());
    auto table = run.table();
    run.harness.window->layoutIfNeeded();
    const std::vector<long> everyRow{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_GT(table->contentSize().height, table->bounds().height()) << "the notices run past one screen";
    EXPECT_EQ(rowsScrolledThrough(*table), everyRow) << "with the pictures still loading";

    wide.release(), tall.release(), dot.release();
    // Looks only at cells now visible and passes over those that are not image rows; a single
    // image row without its picture makes it false.
    auto pictureShown = [&] {
        for (const auto& cell : table->visibleCells()) {
            auto image = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(cell);
            if (image && !image->backgroundImage()) {
                return false;
            }
        }
        return true;
    };
    // The first scroll ended at the bottom, so the table goes back to the top, where the picture
    // rows are, before waiting for them.
    table->setContentOffset({0, -table->adjustedContentInset().top});
    table->layoutIfNeeded();
    ASSERT_TRUE(run.app.pumpUntil(pictureShown));
    run.harness.settle();
    EXPECT_EQ(rowsScrolledThrough(*table), everyRow) << "with the pictures shown";

    // The last button, at the end of the scrolled table, takes a finger's tap; the notices load again without the
    // crane's rows, and the table shows them rather than the empty space past their end.
    auto last =
        std::dynamic_pointer_cast<brivant::BVButtonTableViewCell>(table->cellForRow(ui::IndexPath::forRow(7, 0)));
    ASSERT_NE(last, nullptr);
    run.app.server().route("GET", "/board/harbour", testsupport::jsonResponse(longBoard(false)));
    ASSERT_TRUE(run.harness.touch(*last->button()));
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::confirmTitle()));
    // Two answers again: the DELETE, then the reload with the shorter list.
    ASSERT_TRUE(run.nextAnswer());
    ASSERT_TRUE(run.nextAnswer());
    EXPECT_EQ(run.requestsTo("DELETE", "/board/crane"), 1u);
    EXPECT_EQ(run.rowLabels(), (std::vector<std::string>{"Quay", "Mast", "Buoy", "Posted", "Done", "Refresh"}));
    table->layoutIfNeeded();
    EXPECT_FALSE(table->visibleCells().empty());
    // An offset kept from the longer list would lie beyond the new content; it has to be pulled
    // back to the new end, or to 0 when the content fits the bounds.
    EXPECT_LE(
        table->contentOffset().y,
        std::max(0.0, table->contentSize().height + table->adjustedContentInset().bottom - table->bounds().height()));
    EXPECT_EQ(rowsScrolledThrough(*table), (std::vector<long>{0, 1, 2, 3, 4, 5}));
}

namespace {

// A served text of some 10 MB: words, so that it wraps as prose does.
std::string tenMegabytesOfText() {
    std::string text;
    // The sentence is 38 bytes long, so the loop stops at 10,000,004 bytes, within the reserve,
    // and the string never has to grow by copying.
    text.reserve(10'500'000);
    while (text.size() < 10'000'000) {
        text += "Quay four closes for repairs at dawn. ";
    }
    return text;
}

} // namespace

// A row's label lays out what the row shows: a text of megabytes is cut to some pages before layout, whatever the
// label and the text of the row.
TEST(NetworkDisplayLargeAnswers, ATextRowOfMegabytesShowsItsFirstPages) {
    BoardRun run;
    const std::string text = tenMegabytesOfText();
    // The text has no quotes or backslashes, so it can go into the JSON unescaped. It is sent
    // twice, as label and as text, which makes the answer about 20 MB.
    run.app.server().route("GET", "/board/harbour",
                           testsupport::largeJsonResponse(R"([{"type": "text", "label": ")" + text + R"(", "text": ")" +
                                                          text + R"("}, {"type": "text", "label": "Ferry"}])"));
    // Measured after the text and the answer have been built, so that the test's own strings are
    // not counted as growth.
    ASSERT_TRUE(testsupport::PeakMemory::reset());
    const double before = testsupport::PeakMemory::residentMegabytes();
    ASSERT_TRUE(run.open());
    run.table()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<brivant::BVStackTextTableViewCell>(
        run.table()->cellForRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    for (const auto& label : {cell->titleLabel(), cell->subtitleLabel()}) {
        ASSERT_NE(label, nullptr);
        auto shown = label->text().value_or("");
        // The three extra bytes are the ellipsis, U+2026, in UTF-8.
        EXPECT_LE(shown.size(), brivant::maximumRowTextBytes + 3);
        EXPECT_TRUE(shown.starts_with("Quay four closes")) << shown.substr(0, 40);
        EXPECT_TRUE(shown.ends_with("\u2026"));
    }
    EXPECT_GT(cell->frame().height(), 1000) << "the row shows its pages";
    EXPECT_EQ(run.screen()->tableStep()->itemList().front().text(), text) << "the answer itself is kept whole";
    // Scrolled to the row below, as the user would.
    run.table()->scrollToRow(ui::IndexPath::forRow(1, 0), ui::TableViewScrollPosition::bottom, false);
    run.table()->layoutIfNeeded();
    EXPECT_NE(run.table()->cellForRow(ui::IndexPath::forRow(1, 0)), nullptr);
    const double grown = testsupport::PeakMemory::peakMegabytes() - before;
    RecordProperty("peakMegabytes", static_cast<int>(grown));
    // The limit is on the peak above the starting size, not on what remains at the end, and is
    // scaled by an allowance for sanitizer builds.
    EXPECT_LT(grown, 300 * testsupport::PeakMemory::sanitizerAllowance) << grown << " MB";
}

// The largest answer the reader takes, a million values: 333 333 text rows of 12 MB.
TEST(NetworkDisplayLargeAnswers, AnAnswerAtTheBoundOfValuesStaysUnderHalfAGigabyte) {
    BoardRun run;
    std::string body = "[";
    // Each row is three values, the object and its two strings, so 333,333 rows make 999,999 and
    // the enclosing array is the millionth.
    for (int row = 0; row < 333'333; ++row) {
        // The comma goes before each row but the first. Doubled braces are literal ones for fmt,
        // and the number is padded to six digits, so all rows have the same length.
        body += (row ? "," : "") + fmt::format(R"({{"type":"text","text":"Notice {:06}"}})", row);
    }
    body += "]";
    run.app.server().route("GET", "/board/harbour", testsupport::largeJsonResponse(body));
    ASSERT_TRUE(testsupport::PeakMemory::reset());
    const double before = testsupport::PeakMemory::residentMegabytes();
    ASSERT_TRUE(run.app.run("board"));
    run.harness.top()->goForward();
    run.harness.settle();
    // Reading a million values takes its time under the sanitizers on a busy machine.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return *run.app.answers->answered >= 1; }, std::chrono::minutes(3)));
    run.harness.settle();
    EXPECT_EQ(run.screen()->tableStep()->itemList().size(), 333'333u);
    EXPECT_EQ(run.table()->numberOfRows(0), 333'333);
    // Jumps straight to the last row, index 333,332, to show that the end of the list can be
    // reached and has the right content.
    run.table()->scrollToRow(ui::IndexPath::forRow(333'332, 0), ui::TableViewScrollPosition::bottom, false);
    run.table()->layoutIfNeeded();
    auto last = std::dynamic_pointer_cast<brivant::BVStackTextTableViewCell>(
        run.table()->cellForRow(ui::IndexPath::forRow(333'332, 0)));
    ASSERT_NE(last, nullptr);
    // These rows have no label, so their text is looked for in the subtitle.
    ASSERT_NE(last->subtitleLabel(), nullptr);
    EXPECT_EQ(last->subtitleLabel()->text(), "Notice 333332");
    const double grown = testsupport::PeakMemory::peakMegabytes() - before;
    RecordProperty("peakMegabytes", static_cast<int>(grown));
    EXPECT_LT(grown, 512 * testsupport::PeakMemory::sanitizerAllowance) << grown << " MB";
}
