/*
 * Drives the suggestions screen against a loopback server, from the text in the search field to
 * the rows of its table. Each test sets a route for /suggest, triggers a search and runs the main
 * loop until the counting service reports the answer as handled. Only then does it read the
 * sections, rows or callback results. The answer count runs on through a whole test, so each wait
 * names the total so far and not the number of new answers.
 */
#include "Steps/NetworkList/BVSearchSuggestionsViewController.h"
#include "Steps/StepsTestSupport.h"

#include "Network/NetworkAsyncTaskService.h"
#include "Session/TrustedOrigins.h"
#include "dispatch/MainLoop.h"
#include "foundation/URLComponents.h"
#include "net/URLSession.h"
#include "support/HeldAnswer.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/SearchTextField.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using brivant::BVSearchSuggestionsViewController;
using Suggestion = BVSearchSuggestionsViewController::Suggestion;

namespace {

// Five rows make four sections: "Shoes" comes twice with "Bags" between, and "Size 10" stands
// before "Size 2", so both grouping and sorting show. The symbol is given once, null once and left
// out elsewhere.
const char* const shopAnswer = R"([
    {"id": "1", "text": "Red shoes", "sfSymbolName": "checkmark", "sectionName": "Shoes"},
    {"id": "2", "text": "Red bag", "sectionName": "Bags"},
    {"id": "3", "text": "Blue shoes", "sfSymbolName": null, "sectionName": "Shoes"},
    {"id": "4", "text": "Small", "sectionName": "Size 10"},
    {"id": "5", "text": "Big", "sectionName": "Size 2"}])";

struct SuggestionsFixture : vctest::WindowFixture {
    // Outlives the services, so that their URL sessions close before it stops.
    testsupport::LoopbackServer server;
    std::shared_ptr<brivant::Session> session = stepstest::freshSession();
    // Hands every request to a network service and counts the answers the screen has handled.
    std::shared_ptr<stepstest::AnswerCountingService> answers = std::make_shared<stepstest::AnswerCountingService>();
    // The list holds the same object as `answers`, so the inner service set later in the
    // constructor body is the one that serves the requests.
    std::shared_ptr<brivant::StepServices> services = std::make_shared<brivant::StepServices>(
        nullptr, nullptr, nullptr, brivant::LocalizationService{}, nullptr, nullptr,
        std::vector<std::shared_ptr<brivant::AsyncTaskService>>{answers});
    // A list and not a single value, so that a callback that ran twice would show as two entries.
    std::vector<Suggestion> picked;
    std::shared_ptr<BVSearchSuggestionsViewController> screen;
    std::shared_ptr<ui::SearchController> search;

    SuggestionsFixture() {
        answers->inner = std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());
        // Matches the {shop.kind} placeholder in the URL template below.
        session->appendSessionValues({{"shop", fnd::Any::Map{{"kind", std::string("goods")}}}});
        screen = std::make_shared<BVSearchSuggestionsViewController>(
            server.url("/suggest?kind={shop.kind}&page=1"), session, services,
            [this](const Suggestion& suggestion) { picked.push_back(suggestion); });
        // The screen is both the results controller and the updater; without the second role,
        // activating the search would not reach updateSearchResults().
        search = ui::SearchController::create(screen);
        search->setSearchResultsUpdater(screen);
    }
    // Runs while the members still exist, so work finished by settle() meets a live server,
    // session and screen.
    ~SuggestionsFixture() override {
        window->setRootViewController(nullptr);
        settle();
    }

    // Types the text into an active search and waits until that many answers have been handled.
    void ask(const std::string& text, int handled) {
        // `handled` is the total since the fixture was made: 1 for a first call, 2 for the next. A
        // failed assertion here ends only this helper, and the calling test goes on.
        search->searchBar()->setText(text);
        if (search->isActive()) {
            screen->updateSearchResults(*search);
        } else {
            search->setActive(true); // which asks for results
        }
        ASSERT_TRUE(waitForAnswers(handled));
    }
    bool waitForAnswers(int handled) {
        // Returns as soon as the total is reached; the twenty seconds are only the limit after
        // which it gives false.
        return dispatch::runMainUntil([&] { return *answers->answered >= handled; }, std::chrono::seconds(20));
    }
    // Asks the screen's own data source methods, so no window or laid out table is needed. A label
    // without text counts as "".
    std::vector<std::string> texts(long section) {
        std::vector<std::string> shown;
        auto table = screen->tableView();
        for (long row = 0; row < screen->numberOfRows(*table, section); ++row) {
            shown.push_back(
                screen->cellForRow(*table, ui::IndexPath::forRow(row, section))->textLabel()->text().value_or(""));
        }
        return shown;
    }
    // Needs at least one received request, since back() has no meaning on an empty list. The "/?"
    // in front turns the bare query into a relative URL that can be parsed into decoded items.
    std::vector<fnd::URLQueryItem> lastQuery() {
        auto components = fnd::URLComponents::parse("/?" + server.requests().back().query);
        return components ? components->queryItems().value_or(std::vector<fnd::URLQueryItem>{})
                          : std::vector<fnd::URLQueryItem>{};
    }
};

} // namespace

using SuggestionsScreen = SuggestionsFixture;

TEST_F(SuggestionsScreen, SectionsFollowTheStandardOrderOfTheirNamesAndRowsTheAnswersOrder) {
    server.route("GET", "/suggest", testsupport::jsonResponse(shopAnswer));
    ask("red", 1);
    ASSERT_EQ(screen->sections().size(), 4u);
    auto table = screen->tableView();
    std::vector<std::string> headers;
    for (long section = 0; section < screen->numberOfSections(*table); ++section) {
        headers.push_back(screen->titleForHeader(*table, section).value_or(""));
    }
    // Digits compare as numbers: 2 comes before 10, while a plain character comparison would put
    // "Size 10" first because '1' is less than '2'.
    EXPECT_EQ(headers, (std::vector<std::string>{"Bags", "Shoes", "Size 2", "Size 10"}));
    EXPECT_EQ(texts(1), (std::vector<std::string>{"Red shoes", "Blue shoes"}));
    // Section 1 is "Shoes": its row 0 names a symbol and its row 1 has null. Row 0 of "Bags" lacks
    // the key, and both of these leave the image empty.
    EXPECT_NE(screen->cellForRow(*table, ui::IndexPath::forRow(0, 1))->imageView()->image(), nullptr);
    EXPECT_EQ(screen->cellForRow(*table, ui::IndexPath::forRow(0, 0))->imageView()->image(), nullptr);
    EXPECT_EQ(screen->cellForRow(*table, ui::IndexPath::forRow(1, 1))->imageView()->image(), nullptr);
    // The template's own query items are dropped: only "q" goes.
    EXPECT_EQ(lastQuery(), (std::vector<fnd::URLQueryItem>{{"q", "red"}}));

    // An empty array is a valid answer and clears the table, unlike a malformed one, which leaves
    // the rows alone.
    server.route("GET", "/suggest", testsupport::jsonResponse("[]"));
    ask("zz", 2);
    EXPECT_TRUE(screen->sections().empty());
}

TEST_F(SuggestionsScreen, TokensAndTypedTextMakeTheQueryWithoutASeparatorBetweenThem) {
    server.route("GET", "/suggest", testsupport::jsonResponse("[]"));
    auto field = search->searchBar()->searchTextField();
    // The middle token carries a number and not a string, so it adds nothing. The other two are
    // joined by a space to "Red Shoes", and the typed "si" follows directly, giving "Red Shoessi".
    field->setTokens({{nullptr, "Red", fnd::Any(std::string("Red"))},
                      {nullptr, "no text", fnd::Any(std::int64_t(4))},
                      {nullptr, "Shoes", fnd::Any(std::string("Shoes"))}});
    ask("si", 1);
    EXPECT_EQ(lastQuery(), (std::vector<fnd::URLQueryItem>{{"q", "Red Shoessi"}}));

    // An inactive search asks nothing.
    search->setActive(false);
    screen->updateSearchResults(*search);
    // Gives a wrongly started request time to arrive before the count is compared.
    settle();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SuggestionsScreen, OnlyTheAnswerToTheNewestTextIsShown) {
    testsupport::HeldAnswer first(testsupport::jsonResponse(R"([{"id": "1", "text": "Old", "sectionName": "Old"}])"));
    auto held = first.handler();
    server.route("GET", "/suggest", [&](const testsupport::LoopbackRequest& request) {
        return request.query == "q=r"
                   ? held(request)
                   : testsupport::jsonResponse(R"([{"id": "2", "text": "New", "sectionName": "New"}])");
    });
    search->searchBar()->setText("r");
    search->setActive(true);
    // The request for "r" must have reached the server before the text changes, or there would be
    // no older answer to arrive late.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return server.requestCount() == 1; }, std::chrono::seconds(20)));
    // The total is 1 because the answer to "r" is still held; the one handled here belongs to
    // "re".
    ask("re", 1);
    EXPECT_EQ(texts(0), (std::vector<std::string>{"New"}));
    first.release();
    // Waits until the late answer has been handled too; checking the rows earlier would pass
    // without testing anything.
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(texts(0), (std::vector<std::string>{"New"}));
}

TEST_F(SuggestionsScreen, AMalformedAnswerKeepsTheRowsAndWritesOneLine) {
    server.route("GET", "/suggest", testsupport::jsonResponse(shopAnswer));
    ask("red", 1);
    ASSERT_EQ(screen->sections().size(), 4u);
    int sent = 1;
    // In turn: a missing section name, an object in place of the array, text that is no JSON, and
    // an id that is a number.
    for (const char* body : {R"([{"id": "1", "text": "No section"}])", R"({"id": "1"})", "not json",
                             R"([{"id": 1, "text": "x", "sectionName": "s"}])"}) {
        SCOPED_TRACE(body);
        // Made anew for each body, so the count below covers that one answer and not the earlier
        // ones.
        testsupport::LogCapture log;
        auto errors = [&] {
            auto lines = log.lines();
            std::erase_if(lines, [](const auto& line) { return line.level != fnd::LogLevel::error; });
            return lines.size();
        };
        server.route("GET", "/suggest", testsupport::jsonResponse(body));
        // The valid answer was number 1, so the malformed ones wait for totals 2 to 5.
        ask("red", ++sent);
        EXPECT_EQ(errors(), 1u);
        EXPECT_EQ(screen->sections().size(), 4u);
    }
}

TEST_F(SuggestionsScreen, ATapHandsTheSuggestionOverOnceAndTheRowStaysSelected) {
    server.route("GET", "/suggest", testsupport::jsonResponse(shopAnswer));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
    ask("red", 1);
    ASSERT_EQ(screen->sections().size(), 4u);
    settle();
    // The tap goes through the real table, which is why this test, unlike the others, puts the
    // screen in a window and lays it out first.
    window->layoutIfNeeded();
    const auto path = ui::IndexPath::forRow(1, 1);
    screen->tableView()->tapRow(path);
    settle();
    ASSERT_EQ(picked.size(), 1u);
    // Row 1 of section 1 is the second "Shoes" entry, id 3, whose null symbol arrives as an empty
    // optional.
    EXPECT_EQ(picked.front(), (Suggestion{"3", "Blue shoes", std::nullopt, "Shoes"}));
    EXPECT_EQ(screen->tableView()->indexPathForSelectedRow(), path);
    EXPECT_EQ(window->rootViewController(), screen);
}
