/*
 * Drives the step's network requests from URL template to decoded answer against a loopback
 * server, so the assertions can look at what was really sent. The fixture puts a counting token
 * store and a session holding one template value behind an upload step, and the tests call the
 * step's callback and publisher forms of perform. Another test sends a hand-written task straight
 * through the same services with a credential of its own. Completions are awaited by running the
 * main loop for up to 20 seconds. The closing test needs neither server nor step and checks how
 * raw strings become success actions.
 */
#include "Network/NetworkAsyncTaskService.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Session/TrustedOrigins.h"
#include "Steps/Network/BVNetworkUploadStep.h"
#include "Steps/Shared/RemoteContentStep.h"
#include "Steps/Shared/SuccessAction.h"
#include "Steps/StepsTestSupport.h"
#include "dispatch/MainLoop.h"
#include "foundation/Coding.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::HTTPMethod;

namespace {

// Holds one token (or none), or fails every read; counts the reads.
class CountingTokenStore final : public brivant::CredentialStoreProtocol {
public:
    std::optional<std::string> token;
    bool fails = false;
    int reads = 0;

    std::expected<void, brivant::CredentialError> updateCredential(const brivant::Credential&) override { return {}; }
    std::expected<std::optional<brivant::Credential>, brivant::CredentialError>
    retrieveCredential(brivant::CredentialType, bool) override {
        // Counted before the outcome is chosen, so a failing read and a read that finds nothing
        // each count as one.
        ++reads;
        if (fails) {
            return std::unexpected(brivant::CredentialError::unexpected);
        }
        if (!token) {
            // An empty store is a successful read without a credential, not an error: the request
            // still goes out, only without a token.
            return std::nullopt;
        }
        return brivant::Credential(brivant::CredentialType::token, *token, fnd::Date());
    }
    std::expected<void, brivant::CredentialError> removeCredential(brivant::CredentialType) override { return {}; }
    std::expected<void, brivant::CredentialError> wipeCredentials() override { return {}; }
    std::expected<void, fnd::Error> updateCredentials(const std::vector<brivant::Credential>&) override { return {}; }
};

struct Berth {
    std::string name;
    static constexpr auto codingKeys() { return std::tuple{fnd::field("name", &Berth::name)}; }
    bool operator==(const Berth&) const = default;
};

// The outer optional tells whether the completion has run, the inner expected whether it brought a
// value or an error. Hence the double dereference in the tests.
template <class T> using Answer = std::optional<std::expected<T, fnd::Error>>;

struct RemoteRequestFixture : ::testing::Test {
    // Outlives the services, so that their URL sessions close before it stops.
    testsupport::LoopbackServer server;
    // Declared before the services because their initializer takes this pointer. The tests keep
    // changing the store through it after the services are built.
    std::shared_ptr<CountingTokenStore> tokens = std::make_shared<CountingTokenStore>();
    std::shared_ptr<brivant::StepServices> services = std::make_shared<brivant::StepServices>(
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()), tokens, nullptr,
        brivant::LocalizationService{}, nullptr, nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
    std::shared_ptr<brivant::Session> session = stepstest::freshSession();
    std::shared_ptr<brivant::BVNetworkUploadStep> step = std::make_shared<brivant::BVNetworkUploadStep>(
        "upload", brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt}, session, services,
        brivant::BVNetworkUploadStep::Fields{});

    RemoteRequestFixture() {
        // Gives the templates their value: "/berths/{place.harbour}" resolves to "/berths/bergen",
        // the first route below.
        session->appendSessionValues({{"place", fnd::Any::Map{{"harbour", std::string("bergen")}}}});
        brivant::TrustedOrigins trusted;
        trusted.insert(*fnd::URL::parse(server.url("/")));
        session->setTrustedOrigins(trusted);
        server.route("GET", "/berths/bergen", testsupport::LoopbackResponse{200, {}, R"([{"name": "North"}])"});
        server.route("GET", "/berths/none", testsupport::LoopbackResponse{200, {}, "[]"});
        // Status 200 with no bytes, so that a failure can come only from decoding the body and not
        // from the status.
        server.route("GET", "/berths/empty", testsupport::LoopbackResponse{200, {}, ""});
    }

    // Sends one GET through the step and waits for its answer; none comes back if the wait runs
    // out. The flag is read before the main loop turns, so it is true only when the completion ran
    // inside perform itself.
    template <class T> Answer<T> request(const std::string& url, bool& answeredAtOnce) {
        Answer<T> answer;
        step->perform<T>(url, HTTPMethod::GET, [&](std::expected<T, fnd::Error> result) { answer = result; });
        answeredAtOnce = answer.has_value();
        dispatch::runMainUntil([&] { return answer.has_value(); }, std::chrono::seconds(20));
        return answer;
    }
};

} // namespace

using RemoteContentRequest = RemoteRequestFixture;

TEST_F(RemoteContentRequest, TheTemplateResolvesFirstAndTheTokenGoesOnlyWhenOneIsStored) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> token;
        bool storeFails;
        std::optional<long> errorCode; // none for success
        int reads;
        std::optional<std::string> authorization; // of the request the server saw, none when nothing was sent
    };
    // The read counts pin the order of work. A URL that fails gives 0 reads, so it is rejected
    // before the store is asked; a failing store gives 1 read and no request.
    const Case cases[] = {
        {"unresolvable", "{nowhere}/berths", "t", false, fnd::URLError::badURL, 0, std::nullopt},
        {"not a web address", "ftp://127.0.0.1/berths/{place.harbour}", "t", false, fnd::URLError::badURL, 0,
         std::nullopt},
        {"store fails", server.url("/berths/{place.harbour}"), std::nullopt, true,
         long(brivant::CredentialError::unexpected), 1, std::nullopt},
        {"with a token", server.url("/berths/{place.harbour}"), "tok-1", false, std::nullopt, 1, "Bearer tok-1"},
        {"without a token", server.url("/berths/{place.harbour}"), std::nullopt, false, std::nullopt, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tokens->reads = 0;
        tokens->token = c.token;
        tokens->fails = c.storeFails;
        // The server's count keeps growing from case to case, so each case compares with the count
        // at its own start.
        auto sentBefore = server.requestCount();
        bool atOnce = false;
        auto answer = request<std::vector<Berth>>(c.url, atOnce);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(tokens->reads, c.reads);
        if (c.errorCode) {
            ASSERT_FALSE(answer->has_value());
            EXPECT_EQ(answer->error().code(), *c.errorCode);
            // Failures found before sending are delivered within the call, whereas an answer from
            // the server arrives later through the main loop.
            EXPECT_TRUE(atOnce);
            EXPECT_EQ(server.requestCount(), sentBefore);
            continue;
        }
        ASSERT_TRUE(answer->has_value()) << answer->error().localizedDescription();
        EXPECT_FALSE(atOnce);
        EXPECT_EQ(**answer, (std::vector<Berth>{{"North"}}));
        ASSERT_EQ(server.requestCount(), sentBefore + 1);
        // The table's empty string means a request was sent without the header, while none means
        // that nothing was sent. Only cases that expect success get here, and those name a value.
        EXPECT_EQ(server.requests().back().header("Authorization"), *c.authorization);
    }
}

// Both routes answer 200. "[]" is valid JSON for a list of zero berths, while an empty body is no
// JSON at all and has to surface as the decoder's corrupt-data error.
TEST_F(RemoteContentRequest, AnEmptyListDecodesAndAnEmptyBodyFailsWithTheDecodersError) {
    bool atOnce = false;
    auto none = request<std::vector<Berth>>(server.url("/berths/none"), atOnce);
    ASSERT_TRUE(none && none->has_value());
    EXPECT_TRUE((*none)->empty());
    auto empty = request<std::vector<Berth>>(server.url("/berths/empty"), atOnce);
    ASSERT_TRUE(empty && !empty->has_value());
    EXPECT_EQ(empty->error().domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(empty->error().code(), fnd::CocoaError::coderReadCorrupt);
}

TEST_F(RemoteContentRequest, ThePublisherSendsWithoutSubscribersAndEverySubscriberGetsTheOneAnswer) {
    auto publisher = step->perform<std::vector<Berth>>(server.url("/berths/{place.harbour}"), HTTPMethod::GET);
    // No sink exists yet, so the request reaching the server here shows that perform starts the
    // work itself and does not wait for a subscriber.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return server.requestCount() == 1; }, std::chrono::seconds(20)));
    std::vector<std::vector<Berth>> received;
    int finished = 0;
    std::vector<rx::AnyCancellable> subscriptions;
    auto subscribe = [&] {
        // The cancellables are kept in the vector because dropping one would end its subscription
        // before the answer arrives.
        subscriptions.push_back(
            publisher.sink([&](const rx::Completion<fnd::Error>& end) { finished += end.failure ? 0 : 1; },
                           [&](const std::vector<Berth>& value) { received.push_back(value); }));
    };
    subscribe();
    ASSERT_TRUE(dispatch::runMainUntil([&] { return finished == 1; }, std::chrono::seconds(20)));
    // This subscriber comes after the publisher has finished. Its value and completion are
    // expected without another turn of the main loop, and the request count must stay at 1.
    subscribe();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(received, (std::vector<std::vector<Berth>>(2, {{"North"}})));
    EXPECT_EQ(server.requestCount(), 1u);
}

namespace {

// A credentialed task with a URL as input, converted the default way.
class BerthListTask final : public brivant::CredentializedAsyncTask, public brivant::URLAsyncTaskConvertible {
public:
    using Response = std::vector<Berth>;
    using Input = fnd::URL;

    BerthListTask(fnd::URL url, std::optional<brivant::Credential> credential)
        : url_(std::move(url)), credential_(std::move(credential)) {}
    const fnd::URL& input() const { return url_; }
    const std::optional<brivant::Credential>& credential() const override { return credential_; }
    // Hands the whole conversion to the library's default, which works from the input, credential
    // and response type declared here.
    std::shared_ptr<const brivant::AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<brivant::Session>& session) const override {
        return brivant::defaultURLAsyncTask(*this, session);
    }

private:
    fnd::URL url_;
    std::optional<brivant::Credential> credential_;
};

} // namespace

TEST_F(RemoteContentRequest, TheDefaultConversionIsAnAuthorisedGetOfTheTasksOwnResponseOnly) {
    BerthListTask task(*fnd::URL::parse(server.url("/berths/bergen")),
                       brivant::Credential(brivant::CredentialType::token, "tok-2", fnd::Date()));
    auto converted = brivant::convertToURLAsyncTask<brivant::URLAsyncTask<std::vector<Berth>>>(task, session);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->input().method, HTTPMethod::GET);
    EXPECT_FALSE(converted->input().body.has_value());
    // The task answers with a list of berths, so asking for a conversion to a single Berth gives
    // null instead of a task that would decode the wrong type.
    EXPECT_EQ(brivant::convertToURLAsyncTask<brivant::URLAsyncTask<Berth>>(task, session), nullptr);

    std::optional<brivant::TaskResult<std::vector<Berth>>> answer;
    // The fixture's store holds no token in this test, so the "tok-2" seen by the server can only
    // come from the task's own credential.
    services->perform(task, session, [&](brivant::TaskResult<std::vector<Berth>> result) { answer = result; });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return answer.has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (std::vector<Berth>{{"North"}}));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-2");
}

TEST(SuccessAction, OnlyTheExactLowerCaseRawValuesMakeOne) {
    using brivant::SuccessAction;
    const std::pair<const char*, std::optional<SuccessAction>> cases[] = {
        {"none", SuccessAction::none},       {"reload", SuccessAction::reload}, {"backward", SuccessAction::backward},
        {"forward", SuccessAction::forward}, {"Forward", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        // The type_identity argument carries no data; it selects the overload for SuccessAction,
        // since the raw string alone does not name a type.
        EXPECT_EQ(fromRawValue(std::type_identity<SuccessAction>{}, raw), expected) << raw;
        // Dumping the string as JSON adds the quotes, so forward is decoded from "forward" in
        // quotes. Decoding has to accept and refuse the same strings as the direct conversion
        // above.
        auto decoded = fnd::JSONDecoder().decode<SuccessAction>(fnd::dataFromString(fnd::Json(raw).dump()));
        EXPECT_EQ(decoded.has_value(), expected.has_value()) << raw;
        if (expected) {
            EXPECT_EQ(rawValue(*expected), raw);
        } else {
            EXPECT_EQ(decoded.error().kind, fnd::DecodingError::Kind::dataCorrupted);
        }
    }
}
