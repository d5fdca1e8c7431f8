/*
 * Checks who answers a credential question and what the answer is. The ask helper turns the
 * callback interface into a returned Answer, which the tests compare for the default provider, for
 * a scripted one and for whichever is installed as the shared provider. The shared provider is
 * process-wide state, so a test that replaces it has to put the default back.
 */
#include "security/ScriptedCredentialStateProvider.h"

#include <gtest/gtest.h>

namespace {
struct Answer {
    int calls = 0;
    // Starts as a state the default provider does not give, so a callback that never ran cannot
    // pass for an authorized answer.
    sec::CredentialState state = sec::CredentialState::revoked;
    std::optional<fnd::Error> error;
};

// The callback writes into a local through a reference, so it has to run before credentialState
// returns. The call count lets a test see a missing or a repeated answer.
Answer ask(sec::CredentialStateProvider& provider, const std::string& user) {
    Answer answer;
    provider.credentialState(user, [&](sec::CredentialState state, std::optional<fnd::Error> error) {
        ++answer.calls;
        answer.state = state;
        answer.error = std::move(error);
    });
    return answer;
}
} // namespace

TEST(CredentialStateProvider, DefaultAnswersAuthorizedForAnyUserOnce) {
    sec::DefaultCredentialStateProvider provider;
    for (const char* user : {"001234.abcdef.0042", ""}) {
        Answer answer = ask(provider, user);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.state, sec::CredentialState::authorized);
        EXPECT_FALSE(answer.error);
    }
}

TEST(CredentialStateProvider, SharedIsReplaceableAndRestoredByNull) {
    auto scripted = std::make_shared<sec::ScriptedCredentialStateProvider>(sec::CredentialState::revoked);
    sec::CredentialStateProvider::setShared(scripted);
    EXPECT_EQ(sec::CredentialStateProvider::shared(), scripted);
    EXPECT_EQ(ask(*sec::CredentialStateProvider::shared(), "u").state, sec::CredentialState::revoked);
    // Null brings back the default provider. It also keeps the scripted one from leaking into
    // later tests.
    sec::CredentialStateProvider::setShared(nullptr);
    EXPECT_EQ(ask(*sec::CredentialStateProvider::shared(), "u").state, sec::CredentialState::authorized);
}

TEST(CredentialStateProvider, ScriptedAnswersPerUserWithFallbackAndErrorAndRecordsQuestions) {
    sec::ScriptedCredentialStateProvider provider(sec::CredentialState::notFound);
    provider.setState("kept", sec::CredentialState::authorized);
    provider.setState("moved", sec::CredentialState::transferred);
    EXPECT_EQ(ask(provider, "kept").state, sec::CredentialState::authorized);
    EXPECT_EQ(ask(provider, "moved").state, sec::CredentialState::transferred);
    EXPECT_EQ(ask(provider, "other").state, sec::CredentialState::notFound);
    // A scripted error accompanies the state and does not replace it: "kept" still answers
    // authorized, now together with code 1000.
    provider.setError(fnd::Error("AuthorizationError", 1000));
    Answer failed = ask(provider, "kept");
    EXPECT_EQ(failed.state, sec::CredentialState::authorized);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 1000);
    // Questions are recorded in the order asked, repeats included, so "kept" appears twice.
    EXPECT_EQ(provider.askedUserIDs(), (std::vector<std::string>{"kept", "moved", "other", "kept"}));
}
