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

struct AhoyWorkerTest : ::testing::Test {
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    testsupport::LogCapture log;
    std::shared_ptr<fnd::UserDefaults> defaults = fnd::UserDefaults::standard();
    std::shared_ptr<net::URLSession> session = net::URLSession::create();

    AhoyWorkerTest() {
        server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 200, .headers = {}, .body = "{}"});
        server.route("POST", "/ahoy/events", LoopbackResponse{.status = 200, .headers = {}, .body = "{}"});
    }
    ~AhoyWorkerTest() override { dispatch::drainMain(); }

    std::shared_ptr<AhoyWorker> worker(std::optional<std::string> apiKey = std::nullopt,
                                       std::string base = std::string()) {
        return AhoyWorker::create(42, std::move(apiKey), *fnd::URL::parse(base.empty() ? server.url("/ahoy") : base),
                                  "iOS", "3.1", "17.4", brivant::URLFormatter(), session, defaults);
    }

    bool waitForRequests(std::size_t count) {
        return dispatch::runMainUntil([&] { return server.requestCount() >= count; }, std::chrono::seconds(10));
    }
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
    // Lets every answer on its way arrive and be handled.
    void settleAhoy(std::size_t requests) {
        ASSERT_TRUE(waitForRequests(requests));
        dispatch::runMainUntil([] { return false; }, std::chrono::milliseconds(200));
    }

    static fnd::Json bodyOf(const LoopbackRequest& request) {
        return fnd::Json::parse(fnd::stringFromData(request.body));
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& request : server.requests()) {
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
    settleAhoy(2);
    ASSERT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/events"}));
    auto visitToken = ahoy->visitToken().uuidString();
    auto visitorToken = *defaults->stringForKey(AhoyWorker::visitorTokenKey);

    auto visit = server.requests()[0];
    EXPECT_EQ(visit.method, "POST");
    EXPECT_EQ(bodyOf(visit), (fnd::Json{{"app_id", 42},
                                        {"visit_token", visitToken},
                                        {"visitor_token", visitorToken},
                                        {"platform", "iOS"},
                                        {"app_version", "3.1"},
                                        {"os_version", "17.4"}}));
    auto event = server.requests()[1];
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
    EXPECT_EQ(only["properties"], (fnd::Json{{"app_id", 42}}));
    EXPECT_FALSE(only.contains("id"));
    auto time = fnd::dateFromISO8601(only["time"].get<std::string>());
    ASSERT_TRUE(time);
    EXPECT_GE(time->timeIntervalSince1970() + 1, before.timeIntervalSince1970());
    EXPECT_TRUE(ahoy->visitLastUpdated().has_value());
}

TEST_F(AhoyWorkerTest, EventsWaitingForOneVisitPostAllFollowIt) {
    auto ahoy = worker("k3y");
    ahoy->logEvent("workflow_opened", fnd::Any::Map{{"workflow_id", fnd::Any("7")}});
    ahoy->logEvent("step_opened", fnd::Any::Map{{"stepIdentifier", fnd::Any("intro")},
                                                {"app_id", fnd::Any("not mine")},
                                                {"missing", fnd::Any()}});
    settleAhoy(3);
    ASSERT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/events", "/ahoy/events"}));
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer k3y");
    }
    std::vector<std::string> names;
    for (std::size_t i = 1; i < 3; ++i) {
        names.push_back(bodyOf(server.requests()[i])["events"][0]["name"].get<std::string>());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"step_opened", "workflow_opened"}));
    for (std::size_t i = 1; i < 3; ++i) {
        auto properties = bodyOf(server.requests()[i])["events"][0]["properties"];
        if (properties.contains("stepIdentifier")) {
            EXPECT_EQ(properties, (fnd::Json{{"app_id", 42}, {"missing", "nil"}, {"stepIdentifier", "intro"}}));
        }
    }
}

TEST_F(AhoyWorkerTest, AFailedVisitIsPrintedDropsItsEventsAndIsTriedAgain) {
    server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 500, .headers = {}, .body = "down"});
    auto ahoy = worker();
    ahoy->logEvent("app_opened", std::nullopt);
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy visit: "));
    settleAhoy(1);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits"}));
    EXPECT_FALSE(ahoy->visitLastUpdated().has_value());

    server.route("POST", "/ahoy/visits", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    ahoy->logEvent("app_opened", std::nullopt);
    settleAhoy(3);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/ahoy/visits", "/ahoy/visits", "/ahoy/events"}));
}

TEST_F(AhoyWorkerTest, VisitTokensAreNewPerWorkerAndTheVisitorTokenIsKept) {
    defaults->set(AhoyWorker::visitorTokenKey, fnd::Json("not a uuid"));
    auto first = worker();
    auto visitor = defaults->stringForKey(AhoyWorker::visitorTokenKey);
    ASSERT_TRUE(visitor && fnd::UUID::fromString(*visitor));
    auto second = worker();
    EXPECT_EQ(defaults->stringForKey(AhoyWorker::visitorTokenKey), visitor);
    EXPECT_NE(first->visitToken().uuidString(), second->visitToken().uuidString());
    first->logEvent("a", std::nullopt);
    second->logEvent("b", std::nullopt);
    settleAhoy(4);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Ahoy-Visitor"), *visitor);
        EXPECT_EQ(request.header("Ahoy-Visit"), bodyOf(request)["visit_token"].get<std::string>());
    }

    // Reset by the app: the visitor token is gone, and an existing worker drops its events.
    defaults->removeObjectForKey(AhoyWorker::visitorTokenKey);
    first->logEvent("dropped", std::nullopt);
    dispatch::runMainUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(AhoyWorkerTest, AnEventThatCannotBeEncodedIsAFailedPostAndSendsNothing) {
    auto ahoy = worker();
    ahoy->logEvent("first", std::nullopt);
    settleAhoy(2);
    ahoy->logEvent("broken", fnd::Any::Map{{"ratio", fnd::Any(std::numeric_limits<double>::infinity())}});
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy event: "));
    EXPECT_EQ(server.requestCount(), 2u);

    auto unreachable = worker(std::nullopt, "ftp://example.org/ahoy");
    unreachable->logEvent("lost", std::nullopt);
    ASSERT_TRUE(waitForLine("\"Error logging Ahoy visit: No analytics URL can be made of ftp://example.org/ahoy"));
    EXPECT_EQ(server.requestCount(), 2u);
}
