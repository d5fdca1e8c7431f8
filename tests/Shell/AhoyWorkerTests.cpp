/*
 * Runs an AhoyWorker against a local HTTP server and checks what it posts, in which order, and
 * what it prints when a post fails. The worker has a visit token of its own and shares a visitor
 * token through the user defaults. Its first event makes it post a visit, and events wait for that
 * visit before they are posted. The tests log events, run the main loop until a marker event or a
 * printed line shows up, and only then look at the recorded requests.
 */
#include "Shell/AhoyWorker.h"

#include "dispatch/MainLoop.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using brivant::AhoyWorker;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;

namespace {

// Members are built in the order written, so the container and the server exist before the
// defaults and the session are made, and they are destroyed after them. Keep that order when
// adding members.
struct AhoyWorkerTest : ::testing::Test {
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    testsupport::LogCapture log;
    std::shared_ptr<fnd::UserDefaults> defaults = fnd::UserDefaults::standard();
    // One connection: a worker's requests reach the server one after another, in the order it sent them.
    std::shared_ptr<net::URLSession> session = [] {
        net::URLSessionConfiguration configuration;
        configuration.httpMaximumConnectionsPerHost = 1;
        return net::URLSession::create(configuration);
    }();
    // Numbers the marker events, so that a second settleAhoy in one test cannot be satisfied by
    // the marker of the first.
    int settled = 0;

    // Both routes succeed unless a test sets a route again, as the failed visit test does with
    // status 500.
    AhoyWorkerTest() {
        server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 200, .headers = {}, .body = "{}"});
        server.route("POST", "/ahoy/events", LoopbackResponse{.status = 200, .headers = {}, .body = "{}"});
    }
    // The destructor body runs before the members are destroyed, so work still queued on the main
    // loop finds the server and the log in place.
    ~AhoyWorkerTest() override { dispatch::drainMain(); }

    // Without a base the worker posts to the local server. The app id 42 and the three platform
    // texts come back in the expected request bodies. A base must parse as a URL, since the result
    // is dereferenced unchecked.
    std::shared_ptr<AhoyWorker> worker(std::optional<std::string> apiKey = std::nullopt,
                                       std::string base = std::string()) {
        return AhoyWorker::create(42, std::move(apiKey), *fnd::URL::parse(base.empty() ? server.url("/ahoy") : base),
                                  "iOS", "3.1", "17.4", brivant::URLFormatter(), session, defaults);
    }

    // Looks through all lines captured so far, so a matching line from earlier in the test counts
    // too. Prefixes start with a quote because the printed line is itself quoted. Gives false
    // after ten seconds.
    bool waitForLine(const std::string& prefix) {
        return dispatch::runMainUntil(
            [&] {
                for (const auto& line : log.lines()) {
                    if (line.message.rfind(prefix, 0) == 0) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(10));
    }
    // Until the worker has sent all it is going to send for what it was given: one more event of its own reaches
    // the server after every request it sent earlier. The worker needs its visitor token for that.
    void settleAhoy(AhoyWorker& worker) {
        const std::string name = "settled-" + std::to_string(++settled);
        worker.logEvent(name, std::nullopt);
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on with its next line.
        ASSERT_TRUE(dispatch::runMainUntil(
            [&] {
                auto requests = server.requests();
                return std::ranges::any_of(requests, [&](const auto& request) { return eventName(request) == name; });
            },
            std::chrono::seconds(10)));
    }

    static fnd::Json bodyOf(const LoopbackRequest& request) {
        return fnd::Json::parse(fnd::stringFromData(request.body));
    }
    // Reads the first event only. A visit post has no "events" and gives an empty name, which lets
    // sent() keep it.
    static std::string eventName(const LoopbackRequest& request) {
        auto body = fnd::Json::parse(fnd::stringFromData(request.body), nullptr, false);
        return body.contains("events") ? body["events"][0].value("name", "") : std::string();
    }
    // What the worker sent for the tests, in order: the requests without settleAhoy's own.
    std::vector<LoopbackRequest> sent() const {
        // Only marker events are filtered out. A visit that a marker sets off would still be
        // listed, so the counts in the tests also show that no extra visit was made.
        std::vector<LoopbackRequest> list;
        for (const auto& request : server.requests()) {
            if (!eventName(request).starts_with("settled-")) {
                list.push_back(request);
            }
        }
        return list;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& request : sent()) {
            list.push_back(request.path);
        }
        return list;
    }
};

} // namespace

TEST_F(AhoyWorkerTest, TheFirstEventPostsTheVisitThenTheEvent) {
    auto ahoy = worker();
    auto before = fnd::Date::now();
    ahoy->logEvent("app_opened", std::nullopt);
    settleAhoy(*ahoy);
    // Stops the test unless both requests are there, because sent()[0] and sent()[1] are read
    // below.
    ASSERT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/events"}));
    auto visitToken = ahoy->visitToken().uuidString();
    auto visitorToken = *defaults->stringForKey(AhoyWorker::visitorTokenKey);

    auto visit = sent()[0];
    EXPECT_EQ(visit.method, "POST");
    EXPECT_EQ(bodyOf(visit), (fnd::Json{{"app_id", 42},
                                        {"visit_token", visitToken},
                                        {"visitor_token", visitorToken},
                                        {"platform", "iOS"},
                                        {"app_version", "3.1"},
                                        {"os_version", "17.4"}}));
    auto event = sent()[1];
    for (const auto& request : {visit, event}) {
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Ahoy-Visit"), visitToken);
        EXPECT_EQ(request.header("Ahoy-Visitor"), visitorToken);
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
    auto sent = bodyOf(event);
    EXPECT_EQ(sent["visit_token"], visitToken);
    EXPECT_EQ(sent["visitor_token"], visitorToken);
    ASSERT_EQ(sent["events"].size(), 1u);
    const auto& only = sent["events"][0];
    EXPECT_EQ(only["name"], "app_opened");
    // The event was logged without parameters, yet the worker adds its app id to the properties.
    EXPECT_EQ(only["properties"], (fnd::Json{{"app_id", 42}}));
    EXPECT_FALSE(only.contains("id"));
    auto time = fnd::dateFromISO8601(only["time"].get<std::string>());
    ASSERT_TRUE(time);
    // One second of slack, since the written time may have lost its fraction: an event at 10.7
    // written as 10 still passes, because 10 + 1 is not less than 10.7.
    EXPECT_GE(time->timeIntervalSince1970() + 1, before.timeIntervalSince1970());
    // Set once a visit has succeeded; after a failed one it stays empty, as the failed visit test
    // checks.
    EXPECT_TRUE(ahoy->visitLastUpdated().has_value());
}

TEST_F(AhoyWorkerTest, EventsWaitingForOneVisitPostAllFollowIt) {
    auto ahoy = worker("k3y");
    // Both events are logged before the main loop runs again. They share one visit post, then each
    // goes out in a post of its own.
    ahoy->logEvent("workflow_opened", fnd::Any::Map{{"workflow_id", fnd::Any("7")}});
    ahoy->logEvent("step_opened", fnd::Any::Map{{"stepIdentifier", fnd::Any("intro")},
                                                {"app_id", fnd::Any("not mine")},
                                                {"missing", fnd::Any()}});
    settleAhoy(*ahoy);
    auto requests = sent();
    ASSERT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/events", "/ahoy/events"}));
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("Authorization"), "Bearer k3y");
    }
    std::vector<std::string> names;
    for (std::size_t i = 1; i < 3; ++i) {
        names.push_back(eventName(requests[i]));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"workflow_opened", "step_opened"})) << "in the order logged";
    for (std::size_t i = 1; i < 3; ++i) {
        auto properties = bodyOf(requests[i])["events"][0]["properties"];
        if (properties.contains("stepIdentifier")) {
            // The worker's own app id wins over the caller's "not mine", and an empty value is
            // written as the text "nil" instead of being left out.
            EXPECT_EQ(properties, (fnd::Json{{"app_id", 42}, {"missing", "nil"}, {"stepIdentifier", "intro"}}));
        }
    }
}

TEST_F(AhoyWorkerTest, AFailedVisitIsPrintedDropsItsEventsAndIsTriedAgain) {
    server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 500, .headers = {}, .body = "down"});
    auto ahoy = worker();
    ahoy->logEvent("app_opened", std::nullopt);
    // The route may change only after this line is printed; otherwise the first visit could get
    // the later 201 and not fail.
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy visit: "));
    EXPECT_FALSE(ahoy->visitLastUpdated().has_value());

    // An event sent for the failed visit would reach the server before the second visit.
    server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    ahoy->logEvent("app_opened", std::nullopt);
    settleAhoy(*ahoy);
    // One event post, not two: the event that waited for the failed visit is gone, and the second
    // event started a new visit. Status 201 counts as success.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/visits", "/ahoy/events"}));
}

TEST_F(AhoyWorkerTest, VisitTokensAreNewPerWorkerAndTheVisitorTokenIsKept) {
    // A stored token that is no UUID is replaced as soon as a worker is created, before any event
    // is logged.
    defaults->set(AhoyWorker::visitorTokenKey, fnd::Json("not a uuid"));
    auto first = worker();
    auto visitor = defaults->stringForKey(AhoyWorker::visitorTokenKey);
    ASSERT_TRUE(visitor && fnd::UUID::fromString(*visitor));
    auto second = worker();
    EXPECT_EQ(defaults->stringForKey(AhoyWorker::visitorTokenKey), visitor);
    EXPECT_NE(first->visitToken().uuidString(), second->visitToken().uuidString());
    first->logEvent("a", std::nullopt);
    second->logEvent("b", std::nullopt);
    settleAhoy(*first);
    settleAhoy(*second);
    // Each worker posts its own visit and one event, two times two, as they share the visitor
    // token but not the visit.
    ASSERT_EQ(sent().size(), 4u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Ahoy-Visitor"), *visitor);
        EXPECT_EQ(request.header("Ahoy-Visit"), bodyOf(request)["visit_token"].get<std::string>());
    }

    // Reset by the app: the visitor token is gone, and an existing worker drops its events.
    defaults->removeObjectForKey(AhoyWorker::visitorTokenKey);
    first->logEvent("dropped", std::nullopt);
    // The token has to be back before settling, because the marker event needs it. The count stays
    // at 4, so "dropped" was not kept for later and the marker needed no new visit.
    defaults->set(AhoyWorker::visitorTokenKey, fnd::Json(*visitor));
    settleAhoy(*first);
    EXPECT_EQ(sent().size(), 4u);
}

TEST_F(AhoyWorkerTest, AnEventThatCannotBeEncodedIsAFailedPostAndSendsNothing) {
    auto ahoy = worker();
    ahoy->logEvent("first", std::nullopt);
    // Settling first gets the visit done, so the failure that follows belongs to the event post
    // and not to the visit.
    settleAhoy(*ahoy);
    // JSON has no infinity, so the body cannot be written and no request leaves the worker.
    ahoy->logEvent("broken", fnd::Any::Map{{"ratio", fnd::Any(std::numeric_limits<double>::infinity())}});
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy event: "));
    settleAhoy(*ahoy);
    EXPECT_EQ(sent().size(), 2u);

    // An ftp base parses as a URL but is refused when the visit is to be posted. The count of 2 is
    // still the visit and event of "first".
    auto unreachable = worker(std::nullopt, "ftp://example.org/ahoy");
    unreachable->logEvent("lost", std::nullopt);
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy visit: No analytics URL can be made of ftp://example.org/ahoy"));
    EXPECT_EQ(sent().size(), 2u);
}
