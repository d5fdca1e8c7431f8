/*
 * Drives sign-ins through the authentication service: a provider starts a flow, the service
 * announces the flow's resumer to the app's redirector, and a redirect URL resumes it. Credentials
 * from a successful flow go into the store before the answer arrives on the main queue. The
 * service tracks one current flow, so a newer sign-in takes over from an older one, and a finished
 * flow leaves no resumer behind. The fixture uses an in-memory keychain with a token already
 * saved, which shows whether a failed sign-in disturbs what was there. The last test runs a full
 * code exchange against a local HTTP server.
 */
#include "Network/AuthenticationService.h"

#include "Network/PDFTasks.h"
#include "dispatch/MainLoop.h"
#include "foundation/Json.h"
#include "foundation/URLComponents.h"
#include "net/URLSession.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using brivant::AuthenticationService;
using brivant::AuthenticationServiceError;
using brivant::AuthenticationTask;
using brivant::AuthFlowResumer;
using brivant::AuthProvider;
using brivant::AuthProviderImplementation;
using brivant::AuthRedirector;
using brivant::Credential;
using brivant::CredentialError;
using brivant::CredentialType;

namespace {

// Limit for one wait on the main loop; it matters only when an answer fails to arrive.
constexpr dispatch::Seconds authenticationPatience{10};

// The app side of redirects: keeps the announced resumer as a plain field.
class Redirector : public AuthRedirector {
public:
    // The tests also read the field directly to see which flow was announced last, or that none is
    // left.
    std::shared_ptr<AuthFlowResumer> authFlowResumer() const override { return resumer; }
    void setAuthFlowResumer(std::shared_ptr<AuthFlowResumer> value) override { resumer = std::move(value); }

    std::shared_ptr<AuthFlowResumer> resumer;
};

// A sign-in that waits for the redirect carrying its state, and then ends with `outcome`.
class RedirectFlow : public AuthFlowResumer {
public:
    RedirectFlow(std::string state, AuthProvider::Result outcome) : state_(std::move(state)), outcome_(outcome) {}

    // Takes the flow's own shared pointer so that the provider's closure keeps the flow alive and
    // can return it as the resumer. The completion is stored first, so the flow is ready to be
    // resumed by the time the service receives it.
    std::shared_ptr<AuthProvider> provider(const std::shared_ptr<RedirectFlow>& self) {
        return std::make_shared<AuthProviderImplementation>([self](AuthProvider::Completion completion) {
            self->completion = std::move(completion);
            return self;
        });
    }
    bool resumeAuth(const fnd::URL& url) override {
        // The whole query must match: a flow with state "a" accepts "state=a" and refuses
        // "state=b". Returning false tells the caller that the redirect was not meant for this
        // flow.
        if (url.query() != "state=" + state_) {
            return false;
        }
        // Counted before completing and in an atomic, because a test sends redirects from several
        // threads.
        ++resumed;
        completion(outcome_);
        return true;
    }

    // Public so that a test can end the flow without a redirect, as when the user cancels.
    AuthProvider::Completion completion;
    std::atomic<int> resumed{0};

private:
    std::string state_;
    AuthProvider::Result outcome_;
};

fnd::URL redirect(const std::string& state) {
    return *fnd::URL::parse("brivant-test://signin?state=" + state);
}

using Answer = std::optional<brivant::TaskResult<std::monostate>>;

// Old and new token differ in both value and date, so comparing whole credentials shows which one
// the store holds.
const Credential oldToken(CredentialType::token, "token-old", fnd::Date(10));
const Credential newToken(CredentialType::token, "token-new", fnd::Date(20));
const Credential newRefresh(CredentialType::refreshToken, "refresh-new", fnd::Date(20));

// Each test gets its own store, redirector and service, and starts with oldToken saved. A test
// that stores nothing can therefore expect to find oldToken again.
class AuthenticationFlow : public testing::Test {
protected:
    AuthenticationFlow() { EXPECT_TRUE(store_->saveCredential(oldToken)); }

    // Performs a sign-in with the provider; its answer, on the main queue, lands in the returned slot.
    std::shared_ptr<Answer> signIn(std::shared_ptr<AuthProvider> provider) {
        // The slot is shared with the completion, so an answer that comes late still has a valid
        // place to go. An empty slot means not answered yet, which is distinct from an answer that
        // holds an error.
        auto answer = std::make_shared<Answer>();
        service_->perform(AuthenticationTask(std::move(provider)), nullptr, dispatch::Queue::main(),
                          [answer](brivant::TaskResult<std::monostate> result) {
                              EXPECT_TRUE(dispatch::isMainThread());
                              // Checked before the slot is overwritten; otherwise a second answer
                              // would silently replace the first.
                              EXPECT_FALSE(answer->has_value()) << "answered twice";
                              *answer = std::move(result);
                          });
        return answer;
    }
    static bool await(const std::shared_ptr<Answer>& answer) {
        // The answer is delivered on the main queue, so it can arrive only while this runs the
        // loop.
        return dispatch::runMainUntil([&] { return answer->has_value(); }, authenticationPatience);
    }
    // A read that fails is reported as a test failure, while a credential that is simply not there
    // comes back as an empty optional.
    std::optional<Credential> stored(CredentialType type) {
        auto credential = store_->retrieveCredential(type, false);
        EXPECT_TRUE(credential);
        return credential ? *credential : std::nullopt;
    }

    // Declared before the service on purpose: members are initialized in declaration order, and
    // creating the service uses both the store and the redirector.
    std::shared_ptr<brivant::CredentialStore> store_ = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()),
        std::make_shared<sec::ScriptedCredentialStateProvider>(sec::CredentialState::authorized));
    std::shared_ptr<Redirector> redirector_ = std::make_shared<Redirector>();
    std::shared_ptr<AuthenticationService> service_ =
        AuthenticationService::create(store_, AuthRedirector::authRedirectHandler(redirector_));
};

} // namespace

// Two sign-ins overlap, and the second takes over both the redirector and the service's current
// session. The first can still end and get its own answer, but redirects no longer reach it.
TEST_F(AuthenticationFlow, RedirectResumesOnlyTheLatestFlowAndOnlyOnce) {
    auto first = std::make_shared<RedirectFlow>("a", std::vector<Credential>{});
    auto second = std::make_shared<RedirectFlow>("b", std::vector<Credential>{newToken, newRefresh});
    auto firstAnswer = signIn(first->provider(first));
    EXPECT_EQ(redirector_->resumer, first);
    auto secondAnswer = signIn(second->provider(second));
    EXPECT_EQ(redirector_->resumer, second);
    EXPECT_EQ(service_->currentAuthorizationSession(), second);

    // The first flow ending by other means leaves the newer one waiting.
    first->completion(std::unexpected(fnd::URLError::make(fnd::URLError::userCancelledAuthentication)));
    ASSERT_TRUE(await(firstAnswer));
    EXPECT_EQ(firstAnswer->value().error().code(), fnd::URLError::userCancelledAuthentication);
    EXPECT_EQ(service_->currentAuthorizationSession(), second);

    // The refused redirect must leave the resumer in place, or the matching redirect on the next
    // step would find nothing to resume.
    EXPECT_FALSE(redirector_->handleAuthRedirect(redirect("a")));
    EXPECT_EQ(redirector_->resumer, second);
    EXPECT_TRUE(redirector_->handleAuthRedirect(redirect("b")));
    // The same redirect again is refused, since accepting it used up the resumer.
    EXPECT_FALSE(redirector_->handleAuthRedirect(redirect("b")));
    EXPECT_EQ(first->resumed, 0);
    EXPECT_EQ(second->resumed, 1);

    // The session and the store are examined after the answer, when the sign-in has fully ended.
    ASSERT_TRUE(await(secondAnswer));
    EXPECT_TRUE(secondAnswer->value());
    EXPECT_EQ(service_->currentAuthorizationSession(), nullptr);
    EXPECT_EQ(stored(CredentialType::token), newToken);
    EXPECT_EQ(stored(CredentialType::refreshToken), newRefresh);
}

// Eight threads deliver the same matching redirect. Checking and taking the resumer has to act as
// one step, or two threads could both resume the flow and complete it twice.
TEST_F(AuthenticationFlow, SimultaneousRedirectsResumeTheFlowOnce) {
    auto flow = std::make_shared<RedirectFlow>("a", std::vector<Credential>{newToken});
    auto answer = signIn(flow->provider(flow));
    std::atomic<int> accepted{0};
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { accepted += redirector_->handleAuthRedirect(redirect("a")) ? 1 : 0; });
    }
    // Destroying a jthread joins it, so after this line the counts are final.
    threads.clear();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(flow->resumed, 1);
    ASSERT_TRUE(await(answer));
    EXPECT_TRUE(answer->value());
}

// The provider calls its completion before returning a resumer. The service then receives a
// resumer for a flow that is already over and must not announce it or keep it as the current
// session.
TEST_F(AuthenticationFlow, FlowEndingBeforeTheProviderReturnsAnswersItsOutcome) {
    struct Case {
        const char* name;
        AuthProvider::Result outcome;
        // Empty when the sign-in is expected to succeed. A flow that delivers no credentials also
        // counts as success and leaves the stored token alone.
        std::optional<fnd::Error> error;
        // The token expected in the store afterwards, whether or not the sign-in succeeded.
        std::optional<Credential> token;
    };
    const fnd::Error cancelled = fnd::URLError::make(fnd::URLError::userCancelledAuthentication);
    const Case cases[] = {
        {"provider error", std::unexpected(cancelled), cancelled, oldToken},
        {"no credentials", std::vector<Credential>{}, std::nullopt, oldToken},
        {"credentials", std::vector<Credential>{newToken}, std::nullopt, newToken},
        // The store keeps what it held before: the failed sign-in does not sign the user out.
        {"unknown type", std::vector<Credential>{newToken, Credential("customType", "x", fnd::Date(0))},
         toError(CredentialError::invalidInputData), oldToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the store for each case, because the case that saves newToken would otherwise
        // leak into the one after it.
        ASSERT_TRUE(store_->wipeCredentials());
        ASSERT_TRUE(store_->saveCredential(oldToken));
        // No redirect is sent in this test; the flow exists so that the provider has something to
        // return.
        auto resumer = std::make_shared<RedirectFlow>("unused", c.outcome);
        auto answer = signIn(std::make_shared<AuthProviderImplementation>([&](AuthProvider::Completion completion) {
            completion(c.outcome);
            return resumer;
        }));
        ASSERT_TRUE(await(answer));
        if (c.error) {
            ASSERT_FALSE(answer->value());
            EXPECT_EQ(answer->value().error(), *c.error);
        } else {
            EXPECT_TRUE(answer->value());
        }
        // In the unknown type case a valid newToken comes first in the list, yet oldToken is still
        // found, so a rejected list is not saved in part.
        EXPECT_EQ(stored(CredentialType::token), c.token);
        EXPECT_EQ(stored(CredentialType::refreshToken), std::nullopt);
        // A finished flow has nothing to resume.
        EXPECT_EQ(redirector_->resumer, nullptr);
        EXPECT_EQ(service_->currentAuthorizationSession(), nullptr);
    }
}

TEST_F(AuthenticationFlow, OnlySignInTasksAreAccepted) {
    // Acceptance goes by the type of the task; the provider inside may even be null at this point.
    EXPECT_TRUE(service_->canPerform(AuthenticationTask(nullptr)));
    EXPECT_FALSE(service_->canPerform(brivant::PDFListAppsTask()));

    std::optional<brivant::TaskResult<brivant::PDFListAppsTask::Response>> answer;
    // Performing a task that canPerform refuses still gives an answer, an error through the
    // completion, so the caller is not left waiting.
    service_->perform(brivant::PDFListAppsTask(), nullptr, dispatch::Queue::main(),
                      [&](auto result) { answer = std::move(result); });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return answer.has_value(); }, authenticationPatience));
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error(), toError(AuthenticationServiceError::unsupportedTask));
}

// The service goes away between the start of the flow and its redirect. The redirector still holds
// the resumer, so the redirect is accepted and the flow delivers newToken, but the caller gets an
// error and the store keeps oldToken.
TEST_F(AuthenticationFlow, FlowEndingAfterTheServiceIsGoneAnswersOnceAndStoresNothing) {
    auto flow = std::make_shared<RedirectFlow>("a", std::vector<Credential>{newToken});
    auto answer = signIn(flow->provider(flow));
    // This drops the fixture's own reference; the pending flow must not keep the service alive, or
    // the sign-in would succeed.
    service_.reset();
    EXPECT_TRUE(redirector_->handleAuthRedirect(redirect("a")));
    ASSERT_TRUE(await(answer));
    ASSERT_FALSE(answer->value());
    EXPECT_EQ(answer->value().error(), toError(AuthenticationServiceError::serviceReleased));
    EXPECT_EQ(stored(CredentialType::token), oldToken);
}

TEST_F(AuthenticationFlow, RedirectHandlerOutlivingItsRedirectorDoesNothing) {
    auto handler = AuthRedirector::authRedirectHandler(redirector_);
    std::weak_ptr<Redirector> weak = redirector_;
    redirector_.reset();
    // Neither the handler made here nor the one given to the service owns the redirector, so the
    // app can release it while both still exist.
    EXPECT_TRUE(weak.expired());
    // Announcing a flow to a redirector that is gone must be harmless and must not bring it back.
    handler.handler(std::make_shared<RedirectFlow>("a", std::vector<Credential>{}));
    EXPECT_TRUE(weak.expired());
}

// A provider as a host would write one: the redirect carries a code that is exchanged for tokens over HTTP, and the
// flow ends on the session's queue, away from the caller.
TEST_F(AuthenticationFlow, CodeFromTheRedirectIsExchangedForTokensThatAreStored) {
    testsupport::LoopbackServer server;
    server.route("POST", "/token",
                 testsupport::LoopbackResponse{200,
                                               {{"Content-Type", "application/json"}},
                                               R"({"access":"token-http","refresh":"refresh-http"})"});

    // Outlives the flow, whose last owner lets it go inside the exchange's own completion.
    auto session = net::URLSession::create();

    // Refuses redirects that carry no code. An accepted one starts the token request and returns
    // at once, and the flow's outcome arrives later through the completion.
    class CodeExchange : public AuthFlowResumer {
    public:
        CodeExchange(net::URLRequest request, std::shared_ptr<net::URLSession> session,
                     AuthProvider::Completion completion)
            : request_(std::move(request)), session_(std::move(session)), completion_(std::move(completion)) {}

        bool resumeAuth(const fnd::URL& url) override {
            std::optional<std::string> code;
            for (const auto& item :
                 fnd::URLComponents::fromURL(url, true).queryItems().value_or(std::vector<fnd::URLQueryItem>{})) {
                // A later code item replaces an earlier one, and a code item without a value
                // clears it, which leads to the refusal below.
                code = item.name == "code" ? item.value : code;
            }
            // Returning false here sends no request and leaves the flow waiting for a better
            // redirect.
            if (url.scheme() != "brivant-test" || !code) {
                return false;
            }
            request_.setHTTPMethod("POST");
            request_.setHTTPBody(fnd::dataFromString("code=" + *code));
            // A local copy, so the network callback captures no pointer to this object, which may
            // be released before the response arrives.
            auto completion = completion_;
            session_
                ->dataTask(request_, dispatch::Queue::global(),
                           [completion](net::DataTaskResult result) {
                               if (!result) {
                                   // A transport error ends the sign-in with that error, so the
                                   // caller is answered on this path too.
                                   return completion(std::unexpected(result.error()));
                               }
                               auto json = fnd::Json::parse(fnd::stringFromData(result->data));
                               completion(std::vector<Credential>{
                                   Credential(CredentialType::token, json["access"].get<std::string>(), fnd::Date(50)),
                                   Credential(CredentialType::refreshToken, json["refresh"].get<std::string>(),
                                              fnd::Date(50))});
                           })
                ->resume();
            // True means that the redirect was taken, not that the sign-in succeeded.
            return true;
        }

    private:
        net::URLRequest request_;
        std::shared_ptr<net::URLSession> session_;
        AuthProvider::Completion completion_;
    };

    net::URLRequest tokenRequest(*fnd::URL::parse(server.url("/token")));
    auto answer = signIn(std::make_shared<AuthProviderImplementation>([&](AuthProvider::Completion completion) {
        return std::make_shared<CodeExchange>(tokenRequest, session, std::move(completion));
    }));
    // A redirect with an error item but no code is refused, and the next line shows that the same
    // flow can still be resumed.
    EXPECT_FALSE(redirector_->handleAuthRedirect(*fnd::URL::parse("brivant-test://signin?error=denied")));
    EXPECT_TRUE(redirector_->handleAuthRedirect(*fnd::URL::parse("brivant-test://signin?code=c-123")));

    ASSERT_TRUE(await(answer));
    EXPECT_TRUE(answer->value());
    // One request in total: the refused redirect did not reach the server.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(fnd::stringFromData(server.requests().front().body), "code=c-123");
    EXPECT_EQ(stored(CredentialType::token)->value, "token-http");
    EXPECT_EQ(stored(CredentialType::refreshToken)->value, "refresh-http");
}
