/*
 * Follows a location batch through LocationUploadService: the location script delivers it, the
 * service builds an HTTP request from it, and a loopback server receives that request. The service
 * reports its outcome as log lines, so the tests wait for a given line and then compare the
 * requests the server recorded. Nothing is delivered to a service until startListening() has run.
 * The fixture owns the session, credentials, event service and network that the services under
 * test share.
 */
#include "Shell/LocationUploadService.h"

#include "Network/CredentialStore.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/SecurityStore.h"
#include "Session/SessionFakes.h"
#include "dispatch/MainLoop.h"
#include "geo/LocationError.h"
#include "geo/LocationScript.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryContainer.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using brivant::LocationUploadService;
using brivant::LocationUploadServiceConfiguration;
using testsupport::LoopbackResponse;

namespace {

// Takes seconds since 1970 so that a test can state the exact timestamp it expects: 1709296205 is
// 2024-03-01T12:30:05Z.
fnd::Location uploadFix(double latitude, double longitude, double secondsSince1970) {
    return {{latitude, longitude}, 0, 5, -1, fnd::Date::fromTimeIntervalSince1970(secondsSince1970)};
}

struct LocationUploadTest : ::testing::Test {
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    testsupport::LogCapture log;
    // Built from the container and the server, so both must stay declared above it; members are
    // initialised in declaration order.
    std::shared_ptr<brivant::Session> session =
        testsupport::makeSession(container.manager(), testsupport::server(server.url("/")));
    // The keychain lives in memory and belongs to this fixture, so a token stored by one test is
    // gone in the next.
    std::shared_ptr<brivant::CredentialStore> credentials = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()),
        std::make_shared<sec::ScriptedCredentialStateProvider>());
    // The location stream comes from this object through locationService(). A test that wants an
    // unused stream replaces it before creating its service.
    std::shared_ptr<brivant::EventServiceImplementation> events = std::make_shared<brivant::EventServiceImplementation>(
        fnd::NotificationCenter::create(),
        std::make_shared<brivant::ApplicationAPNSRegister>(ui::Application::shared()));
    std::shared_ptr<brivant::NetworkAsyncTaskService> network =
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());

    LocationUploadTest() {
        geo::LocationScript::reset();
        // The HTTP method alone picks the outcome: POST is answered with 201, PUT on the same path
        // with 500.
        server.route("POST", "/locations", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
        server.route("PUT", "/locations", LoopbackResponse{.status = 500, .headers = {}, .body = "down"});
    }
    ~LocationUploadTest() override {
        // Queued work runs first, while the server and log still exist, and only then is the
        // script cleared.
        dispatch::drainMain();
        geo::LocationScript::reset();
    }

    // Uses the members as they are at the time of the call, so a replaced `events` takes effect
    // for the next service. The caller keeps the returned pointer for as long as the service
    // should listen.
    std::shared_ptr<LocationUploadService> listening(const std::string& url, const std::string& method) {
        auto service = std::make_shared<LocationUploadService>(LocationUploadServiceConfiguration{"geo", url, method},
                                                               session, network, credentials, events);
        service->startListening();
        return service;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> messages;
        for (const auto& line : log.lines()) {
            // Messages that begin with "curl" are left out, so tests can compare the remaining log
            // exactly.
            if (line.message.find("curl") != 0) {
                messages.push_back(line.message);
            }
        }
        return messages;
    }

    std::size_t countOf(const std::string& line) const {
        // lines() returns a new vector on each call, so it is kept in a local; begin() and end()
        // must come from the same one.
        auto seen = lines();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), line));
    }

    // Delivers a batch and waits for one more of the line that ends its upload.
    bool deliverAndWait(std::vector<fnd::Location> batch, const std::string& line) {
        // The same line can be logged by an earlier upload, so its mere presence proves nothing.
        // When a second upload follows a first success, the count before is 1 and the wait ends at
        // 2.
        auto before = countOf(line);
        geo::LocationScript::deliverLocations(std::move(batch));
        return dispatch::runMainUntil([&] { return countOf(line) > before; }, std::chrono::seconds(10));
    }
};

} // namespace

TEST_F(LocationUploadTest, SendsTheFirstLocationOfABatchWithTheStoredToken) {
    ASSERT_TRUE(credentials->updateCredential(
        brivant::Credential(brivant::CredentialType::token, "s3cret", fnd::Date::fromTimeIntervalSince1970(0))));
    // The method is given in lower case and must still go out as POST.
    auto service = listening(server.url("/locations"), "post");
    ASSERT_TRUE(
        deliverAndWait({uploadFix(52.5, 13.25, 1709296205), uploadFix(1, 1, 1709296300), uploadFix(2, 2, 1709296400)},
                       "Successfully uploaded locations"));
    // Three locations were delivered in one batch, and they cause one request, not three.
    ASSERT_EQ(server.requestCount(), 1u);
    auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/locations");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer s3cret");
    // Both sides are parsed, so key order and white space do not matter. The values are those of
    // the first location, and its time is written in UTC.
    EXPECT_EQ(fnd::Json::parse(fnd::stringFromData(request.body)),
              fnd::Json::parse(R"({"location": {"latitude": 52.5, "longitude": 13.25,
                                                "timestamp": "2024-03-01T12:30:05Z"}})"));

    // Signed out: the next upload goes without a token. An empty batch sends nothing.
    ASSERT_TRUE(credentials->removeCredential(brivant::CredentialType::token));
    // The empty batch gets its own drain, so it is handled before the next one. A request caused
    // by it would make the count below 3 instead of 2.
    geo::LocationScript::deliverLocations({});
    dispatch::drainMain();
    ASSERT_TRUE(deliverAndWait({uploadFix(1, 2, 3)}, "Successfully uploaded locations"));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_FALSE(server.requests()[1].hasHeader("Authorization"));
}

TEST_F(LocationUploadTest, BadMethodsAndURLsAndServerFailuresArePrinted) {
    // What to configure, and the one log line that the configuration must lead to.
    struct Case {
        std::string url;
        std::string method;
        std::string line;
    };
    // The cases stop at different stages: an unknown method, a URL that does not resolve, and a
    // request that is sent but answered with 500. The last one writes "put" in lower case, so
    // reaching the server also shows that case is ignored.
    const std::vector<Case> cases = {
        {server.url("/locations"), "fetch", "Could not resolve location upload method"},
        // A complete URL of another scheme resolves to none.
        {"ftp://example.org/locations", "POST", "Could not resolve location upload url"},
        {server.url("/locations"), "put",
         "Failed to upload locations: " + fnd::URLError::make(500).localizedDescription()},
    };
    for (const auto& c : cases) {
        // Adds the expected line to any failure message, which tells the cases of the loop apart.
        SCOPED_TRACE(c.line);
        // A stream of its own each time, so that no case sees the list of the one before.
        events = std::make_shared<brivant::EventServiceImplementation>(
            fnd::NotificationCenter::create(),
            std::make_shared<brivant::ApplicationAPNSRegister>(ui::Application::shared()));
        auto service = listening(c.url, c.method);
        EXPECT_TRUE(deliverAndWait({uploadFix(1, 2, 3)}, c.line));
    }
    EXPECT_EQ(server.requestCount(), 1u); // only the PUT went out
}

TEST_F(LocationUploadTest, NothingHappensBeforeListeningAndAFailedStreamStopsIt) {
    auto service = std::make_shared<LocationUploadService>(
        LocationUploadServiceConfiguration{"geo", server.url("/locations"), "POST"}, session, network, credentials,
        events);
    // Constructing the service does not subscribe, so monitoring is still off.
    EXPECT_FALSE(events->locationService()->locationManager()->isMonitoringSignificantLocationChanges());
    // This batch comes too early and is not kept for later: the request count at the end is still
    // 0 although listening starts afterwards.
    geo::LocationScript::deliverLocations({uploadFix(1, 2, 3)});
    dispatch::drainMain();
    EXPECT_TRUE(lines().empty());

    service->startListening();
    EXPECT_TRUE(events->locationService()->locationManager()->isMonitoringSignificantLocationChanges());
    geo::LocationScript::deliverFailure(geo::LocationError::make(geo::LocationError::network));
    dispatch::drainMain();
    // The failure has ended the stream, so this batch adds neither a log line nor a request.
    geo::LocationScript::deliverLocations({uploadFix(4, 5, 6)});
    dispatch::drainMain();
    // The whole log is compared, so the stop must be reported exactly once.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Stopped updating locations"}));
    EXPECT_EQ(server.requestCount(), 0u);
}
