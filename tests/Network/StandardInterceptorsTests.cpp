/*
 * Drives three interceptors, each of which takes a request task and a session and returns a task
 * with at most one header changed. A helper builds the request, the interceptor runs, and a second
 * helper compares everything but the named header before and after. Authentication depends on the
 * stored token and the session's trusted origins, language on the session's preference, and the
 * mock header on the request's host alone. Tokens are looked up on every call, so tests change the
 * store between calls and expect the next result to follow.
 */
#include "Network/AuthenticationTaskInterceptor.h"
#include "Network/CredentialStore.h"
#include "Network/LanguageTaskInterceptor.h"
#include "Network/PostmanTaskInterceptor.h"
#include "Network/SecurityStore.h"
#include "Session/Session.h"
#include "Session/SessionFakes.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::AsyncTaskInterceptor;
using brivant::Credential;
using brivant::CredentialType;
using brivant::HTTPMethod;
using brivant::TaskHeaders;
using brivant::TaskResult;
using brivant::URLAsyncTask;

namespace {

using URLTask = AsyncTaskInterceptor::URLTask;

// The parser returns the body's length, which gives the tests a result they can recognise after
// interception. The URL is dereferenced unchecked, so callers must pass text that parses.
URLTask task(const std::string& url, TaskHeaders headers = {}, bool shouldInterceptResponse = true) {
    return std::make_shared<const URLAsyncTask<int>>(URLAsyncTask<int>::build(
        *fnd::URL::parse(url), HTTPMethod::POST, fnd::dataFromString("body"), nullptr, std::nullopt, std::move(headers),
        shouldInterceptResponse,
        [](const fnd::Data& body) -> TaskResult<int> { return static_cast<int>(body.size()); }));
}

// The header's value, or "<none>".
std::string header(const URLTask& task, const std::string& name) {
    auto found = task->input().headers.find(name);
    return found == task->input().headers.end() ? "<none>" : found->second;
}

// Only the header may change: the kind, parser, method, body, other fields and the interception flag stay.
void expectOnlyHeaderChanged(const URLTask& before, const URLTask& after, const std::string& name) {
    // The cast proves that the result still has its concrete type and was not rebuilt as some
    // other kind of task. A failing ASSERT here leaves only this helper, and the calling test goes
    // on.
    ASSERT_NE(dynamic_cast<const URLAsyncTask<int>*>(after.get()), nullptr);
    EXPECT_EQ(after->input().url, before->input().url);
    EXPECT_EQ(after->input().method, before->input().method);
    EXPECT_EQ(after->input().body, before->input().body);
    EXPECT_EQ(after->input().shouldInterceptResponse, before->input().shouldInterceptResponse);
    // The named header is taken out of both copies, so this holds whether it was added, replaced
    // or left alone. Checking its value is up to the caller.
    auto others = after->input().headers;
    others.erase(name);
    auto original = before->input().headers;
    original.erase(name);
    EXPECT_EQ(others, original);
    // Five bytes in must give 5, which shows that the original parser came along.
    auto parsed = after->parseAny(fnd::dataFromString("12345"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(std::any_cast<int>(*parsed), 5);
}

class StandardInterceptors : public ::testing::Test {
protected:
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    std::shared_ptr<brivant::Session> session =
        testsupport::makeSession(files, testsupport::server("https://api.example.com/v1/"));
    // Kept as a member of its own so that a test can plant raw bytes beneath the credential store
    // and look at what the store left there.
    std::shared_ptr<sec::InMemoryKeychain> keychain = std::make_shared<sec::InMemoryKeychain>();
    std::shared_ptr<brivant::CredentialStore> store = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(keychain),
        std::make_shared<sec::ScriptedCredentialStateProvider>(sec::CredentialState::authorized));
    brivant::AuthenticationTaskInterceptor authentication{store};
};

TEST_F(StandardInterceptors, TheStoredTokenGoesToTrustedOriginsOnlyAndWinsOverTheBuildersToken) {
    // Only the additional origin is inserted; api.example.com is expected to be trusted as well,
    // being the session's own server address.
    brivant::TrustedOrigins trusted;
    trusted.insert(*fnd::URL::parse("https://files.example.com/"));
    session->setTrustedOrigins(trusted);
    // Expired long ago: expiry is not looked at.
    ASSERT_TRUE(store->updateCredential(Credential(CredentialType::token, "stored", fnd::Date(0))));

    struct Case {
        std::string url;
        TaskHeaders headers;
        std::string expected;
    };
    // An origin is scheme, host and port. API.example.com:443 counts as the server because host
    // case is ignored and 443 is the default port of https, while plain http or port 8443 makes a
    // different origin. The path plays no part, so /other gets the token just like /v1/upload.
    const Case cases[] = {
        {"https://api.example.com/v1/upload", {}, "Bearer stored"},
        {"https://API.example.com:443/other", {{"Authorization", "Bearer builder"}}, "Bearer stored"},
        {"https://files.example.com/x", {}, "Bearer stored"},
        {"http://api.example.com/v1/upload", {}, "<none>"},
        {"https://api.example.com:8443/v1/upload", {}, "<none>"},
        {"https://evil.example.net/collect", {}, "<none>"},
        // Not ours to add; the network service keeps it from untrusted origins.
        {"https://evil.example.net/collect", {{"Authorization", "Bearer builder"}}, "Bearer builder"},
    };
    for (const auto& c : cases) {
        auto before = task(c.url, c.headers);
        auto after = authentication.intercept(before, session);
        EXPECT_EQ(header(after, "Authorization"), c.expected) << c.url;
        expectOnlyHeaderChanged(before, after, "Authorization");
    }
    EXPECT_EQ(header(authentication.intercept(task("https://api.example.com/"), nullptr), "Authorization"), "<none>")
        << "without a session nothing is trusted";
}

TEST_F(StandardInterceptors, WithoutAReadableTokenTheTaskPassesUnchanged) {
    auto before = task("https://api.example.com/v1/upload", {{"Authorization", "Bearer builder"}, {"X-Other", "1"}});
    // These are shared pointers, so equality means that the very same task object came back, not
    // merely one with equal fields.
    EXPECT_EQ(authentication.intercept(before, session), before) << "no token stored";

    ASSERT_TRUE(store->updateCredential(Credential(CredentialType::refreshToken, "refresh", fnd::Date(0))));
    EXPECT_EQ(authentication.intercept(before, session), before) << "another type is no session token";

    // The bytes go in beneath the credential store, under the key where it keeps the session
    // token, because the store itself would only write a well-formed item.
    ASSERT_EQ(keychain->add(sec::KeychainItemID::genericPassword("sessionToken"), fnd::dataFromString("{not json")),
              sec::KeychainStatus::success);
    EXPECT_EQ(authentication.intercept(before, session), before) << "an item that does not decode";
    // Intercepting is not a pure read: the call above is what made the store delete the broken
    // item.
    EXPECT_FALSE(keychain->copy(sec::KeychainItemID::genericPassword("sessionToken")).has_value())
        << "the store removes it";

    // A token saved now counts from the next request on, and so does its removal.
    ASSERT_TRUE(store->updateCredential(Credential(CredentialType::token, "fresh", fnd::Date(0))));
    EXPECT_EQ(header(authentication.intercept(before, session), "Authorization"), "Bearer fresh");
    ASSERT_TRUE(store->removeCredential(CredentialType::token));
    // Each call starts from the same unmodified task, so once the token is gone the builder's own
    // header shows again.
    EXPECT_EQ(header(authentication.intercept(before, session), "Authorization"), "Bearer builder");
}

TEST_F(StandardInterceptors, ThePreferredLanguageIsSentAsItIs) {
    brivant::LanguageTaskInterceptor language;
    // Empty and absent are different cases: "" replaces "fr" with an empty header value, while
    // nullopt leaves "fr" in place.
    const std::optional<std::string> cases[] = {"de", "pt-BR", "", std::nullopt};
    for (const auto& preferred : cases) {
        session->setPreferredLanguage(preferred);
        // The host is neither the session's server nor an added origin: unlike the token, the
        // language goes to any host.
        auto before = task("https://elsewhere.example.org/", {{"Accept-Language", "fr"}, {"X-Other", "1"}});
        auto after = language.intercept(before, session);
        EXPECT_EQ(header(after, "Accept-Language"), preferred.value_or("fr")) << preferred.value_or("<absent>");
        expectOnlyHeaderChanged(before, after, "Accept-Language");
    }
    auto before = task("https://elsewhere.example.org/");
    // Without a session there is no preference to read, and the same task object is returned.
    EXPECT_EQ(language.intercept(before, nullptr), before);
}

TEST(PostmanTaskInterceptor, MockServerHostsGetTheMatchingHeader) {
    brivant::PostmanTaskInterceptor mock;
    struct Case {
        std::string url;
        bool matches;
    };
    // Only the host is searched, and letter case counts. The configured text may be followed by
    // more of the host, as in the second case, but finding it in the path is not enough, as the
    // last two cases show.
    const Case cases[] = {
        {"https://0a1b2c3d.mock.pstmn.io/upload", true},
        {"https://a.mock.pstmn.io.example.com/upload", true},
        {"https://A.MOCK.PSTMN.IO/upload", false},
        {"https://api.example.com/mock.pstmn.io", false},
        {"file:///tmp/mock.pstmn.io", false},
    };
    for (const auto& c : cases) {
        auto before = task(c.url);
        // A null session is fine here, since the decision rests on the URL alone.
        auto after = mock.intercept(before, nullptr);
        EXPECT_EQ(header(after, "x-mock-match-request-headers"), c.matches ? "authorization" : "<none>") << c.url;
        expectOnlyHeaderChanged(before, after, "x-mock-match-request-headers");
    }
    // The constructor argument takes the place of the built-in host text, so a local server can
    // stand for the mock service.
    EXPECT_EQ(header(brivant::PostmanTaskInterceptor("127.0.0.1").intercept(task("http://127.0.0.1:8080/"), nullptr),
                     "x-mock-match-request-headers"),
              "authorization")
        << "the suffix is a setting";
}

} // namespace
