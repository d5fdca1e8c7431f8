/*
 * Checks the credential store over two keychains, one in memory and one in files, wrapped so that
 * a chosen write or removal can be made to fail. Tests act through the store, then read back
 * through it or straight from the keychain, which shows both the answers and the stored form. Much
 * of it pins what remains after a failure: a failed update, batch or sign-in must leave the
 * earlier state. The sign-in check runs once per process while a store is constructed, so tests of
 * it rearm it first and build a new store around a provider that answers at once or holds its
 * answers.
 */
#include "Network/CredentialStore.h"

#include "Network/AccountIdentity.h"

#include "foundation/Coding.h"
#include "security/FileKeychain.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using brivant::Credential;
using brivant::CredentialError;
using brivant::CredentialStore;
using brivant::CredentialType;
using sec::CredentialState;

namespace {

// A keychain that passes every call to a real one, except the value write (add or update) it is told to fail.
class FaultyKeychain : public sec::Keychain {
public:
    explicit FaultyKeychain(std::shared_ptr<sec::Keychain> inner) : inner_(std::move(inner)) {}

    // The value write after `skipped` more succeed fails once with an I/O status and changes nothing.
    void failValueWrite(int skipped = 0) { countdown_ = skipped; }
    // The next removal fails once and removes nothing.
    void failNextRemoval() { failRemoval_ = true; }

    // An injected failure returns before the inner keychain is touched. Add and update draw on the
    // same countdown, so a test need not know which of the two the store picks for a write.
    sec::OSStatus add(const sec::KeychainItemID& id, const fnd::Data& value) override {
        return failing() ? sec::KeychainStatus::io : inner_->add(id, value);
    }
    std::expected<fnd::Data, sec::OSStatus> copy(const sec::KeychainItemID& id) const override {
        return inner_->copy(id);
    }
    sec::OSStatus update(const sec::KeychainItemID& id, const fnd::Data& value) override {
        return failing() ? sec::KeychainStatus::io : inner_->update(id, value);
    }
    sec::OSStatus remove(const sec::KeychainItemID& id) override {
        // The exchange reads the flag and clears it in one step, so just one removal fails and the
        // next goes through.
        return std::exchange(failRemoval_, false) ? sec::KeychainStatus::io : inner_->remove(id);
    }

private:
    // Counts calls to add and update, whatever the inner keychain answers. With a countdown of 1
    // the first call sees 1, passes and leaves 0; the second sees 0, fails and leaves -1. From
    // then on the first test is false, so the decrement is skipped and the keychain stays
    // disarmed.
    bool failing() { return countdown_ >= 0 && countdown_-- == 0; }

    std::shared_ptr<sec::Keychain> inner_;
    // Negative means that no failure is armed.
    int countdown_ = -1;
    bool failRemoval_ = false;
};

// Keeps the state questions until the test answers them.
class HeldCredentialStateProvider : public sec::CredentialStateProvider {
public:
    // Returns without calling the completion, so the store carries on with its check still open
    // and a test can change the credentials in between.
    void credentialState(const std::string& userID, Completion completion) override {
        pending_.emplace_back(userID, std::move(completion));
    }
    // The user of the oldest question, answered with `state`.
    std::string answer(CredentialState state) {
        // Needs a waiting question, as front() on an empty deque is undefined; tests assert
        // pendingCount() first. The entry is moved out and popped before its completion runs,
        // because the completion may ask again and push onto this same queue.
        auto [userID, completion] = std::move(pending_.front());
        pending_.pop_front();
        completion(state, std::nullopt);
        return userID;
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    std::deque<std::pair<std::string, Completion>> pending_;
};

// The old and new credentials of a type differ in both value and date, so a test can tell which of
// them the store holds.
const Credential storedOldToken(CredentialType::token, "token-old", fnd::Date(100));
const Credential storedNewToken(CredentialType::token, "token-new", fnd::Date(200));
const Credential oldRefresh(CredentialType::refreshToken, "refresh-old", fnd::Date(100));
const Credential storedNewRefresh(CredentialType::refreshToken, "refresh-new", fnd::Date(200));
const Credential appleUser(CredentialType::appleIdCredentialUser, "user-1", fnd::Date(100));
// Built from plain text instead of a CredentialType, and the text matches none of the known types.
const Credential unknownType("customType", "custom", fnd::Date(0));

// Every case runs over the in-memory keychain and the file store the app uses.
class CredentialStoreOutcomes : public testing::TestWithParam<bool> {
protected:
    // The parameter picks the keychain: true for files, false for memory. The file keychain takes
    // its path from directory_, so directory_ must stay declared before keychain_, and keychain_
    // before securityStore_.
    CredentialStoreOutcomes()
        : keychain_(std::make_shared<FaultyKeychain>(
              GetParam() ? std::shared_ptr<sec::Keychain>(std::make_shared<sec::FileKeychain>(directory_.path()))
                         : std::make_shared<sec::InMemoryKeychain>())),
          securityStore_(std::make_shared<brivant::SecurityStore>(keychain_)) {}

    // A store that runs the sign-in check against `provider` as if the process had just started.
    std::unique_ptr<CredentialStore> freshProcessStore(std::shared_ptr<sec::CredentialStateProvider> provider) {
        // The check is started by the constructor, so rearming has to come first. The new store
        // shares the security store with store_, which therefore sees whatever the check removes.
        CredentialStore::rearmSignInCheckForTesting();
        return std::make_unique<CredentialStore>(securityStore_, std::move(provider));
    }

    // Goes through saveCredential, so nothing here counts as a sign-in. A failed ASSERT leaves
    // only this helper: the test is marked as failed but runs on.
    void seed(const std::vector<Credential>& credentials) {
        for (const Credential& credential : credentials) {
            ASSERT_TRUE(store_.saveCredential(credential)) << credential.type;
        }
    }

    // The stored credential of the type; a failed read is a test failure.
    std::optional<Credential> stored(CredentialType type) {
        // Passes false so that an absent credential is an empty success, and only a read that
        // really failed is an error. Such a read can change the store, as an item that does not
        // decode is removed by it.
        auto credential = store_.retrieveCredential(type, false);
        EXPECT_TRUE(credential) << rawValue(type);
        return credential ? *credential : std::nullopt;
    }

    // Reads past the store, so nothing is decoded or cleaned up. Any error status, not just a
    // missing item, comes back as nullopt.
    std::optional<fnd::Data> rawItem(const std::string& key) {
        auto bytes = keychain_->copy(sec::KeychainItemID::genericPassword(key));
        return bytes ? std::optional(*bytes) : std::nullopt;
    }

    testsupport::TempDirectory directory_;
    std::shared_ptr<FaultyKeychain> keychain_;
    std::shared_ptr<brivant::SecurityStore> securityStore_;
    // Made after a check has run in this process, so it does not check again.
    CredentialStore store_{securityStore_, std::make_shared<sec::ScriptedCredentialStateProvider>()};
};

} // namespace

TEST_P(CredentialStoreOutcomes, UpdatedCredentialReadsBackAndAnAbsentOneFollowsTheRequiredFlag) {
    ASSERT_TRUE(store_.updateCredential(storedOldToken));
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);
    // The item is the credential's JSON under the type's raw value; the old expiry date is not looked at.
    EXPECT_EQ(fnd::JSONDecoder().decode<Credential>(*rawItem("sessionToken")), storedOldToken);

    // Nothing was stored under this type. The same absence is an empty success with the flag false
    // and an error with it true.
    EXPECT_EQ(stored(CredentialType::refreshToken), std::nullopt);
    auto required = store_.retrieveCredential(CredentialType::refreshToken, true);
    ASSERT_FALSE(required);
    EXPECT_EQ(required.error(), CredentialError::requiredButNotFound);
}

TEST_P(CredentialStoreOutcomes, UpdateReplacesWhatTheTypeHolds) {
    ASSERT_TRUE(store_.updateCredential(storedOldToken));
    // The type already has an item at this point, so the update must replace it and not fail on
    // the duplicate.
    ASSERT_TRUE(store_.updateCredential(storedNewToken));
    EXPECT_EQ(stored(CredentialType::token), storedNewToken);
}

TEST_P(CredentialStoreOutcomes, UnknownTypeTextIsRejectedByUpdateButSavedAsIs) {
    auto updated = store_.updateCredential(unknownType);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), CredentialError::invalidInputData);
    // The rejection leaves nothing behind, so the save that follows starts from an absent item.
    EXPECT_EQ(rawItem("customType"), std::nullopt);

    ASSERT_TRUE(store_.saveCredential(unknownType));
    EXPECT_EQ(fnd::JSONDecoder().decode<Credential>(*rawItem("customType")), unknownType);
}

TEST_P(CredentialStoreOutcomes, UndecodableItemIsRemovedByTheFirstRead) {
    // Written straight to the keychain, because the store itself writes only JSON.
    ASSERT_EQ(keychain_->add(sec::KeychainItemID::genericPassword("refreshToken"), fnd::dataFromString("not json")),
              sec::KeychainStatus::success);
    auto first = store_.retrieveCredential(CredentialType::refreshToken, false);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), CredentialError::invalidInputData);
    EXPECT_EQ(rawItem("refreshToken"), std::nullopt);
    // The first read has deleted the item, so the second finds a plain absence and no longer an
    // error. A damaged item is reported once.
    EXPECT_EQ(stored(CredentialType::refreshToken), std::nullopt);
}

TEST_P(CredentialStoreOutcomes, RemoveAndWipeClearTheTypesAndSucceedOnNothing) {
    // Nothing is stored yet: removing what is absent counts as success, for one type and for all.
    EXPECT_TRUE(store_.removeCredential(CredentialType::token));
    EXPECT_TRUE(store_.wipeCredentials());

    seed({storedOldToken, oldRefresh, appleUser});
    ASSERT_TRUE(store_.removeCredential(CredentialType::refreshToken));
    EXPECT_EQ(stored(CredentialType::refreshToken), std::nullopt);
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);

    ASSERT_TRUE(store_.wipeCredentials());
    for (CredentialType type : brivant::allCredentialTypes) {
        EXPECT_EQ(stored(type), std::nullopt) << rawValue(type);
    }
}

TEST_P(CredentialStoreOutcomes, WipeTriesEveryTypeAndReportsTheFirstFailure) {
    seed({storedOldToken, oldRefresh, appleUser});
    // Only the first removal fails. The token is the one left below, so this test depends on the
    // wipe starting with the token.
    keychain_->failNextRemoval();
    auto wiped = store_.wipeCredentials();
    ASSERT_FALSE(wiped);
    EXPECT_EQ(wiped.error(), CredentialError::storingError);
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);
    // The types after the failed one are gone, so the wipe did not stop at its first error even
    // though it reports it.
    EXPECT_EQ(stored(CredentialType::refreshToken), std::nullopt);
    EXPECT_EQ(stored(CredentialType::appleIdCredentialUser), std::nullopt);
}

TEST_P(CredentialStoreOutcomes, FailedWriteDuringAnUpdateKeepsTheOldCredential) {
    seed({storedOldToken});
    // With nothing skipped, the very next value write fails. The old token must survive, so the
    // update may not remove it before the new one is in place.
    keychain_->failValueWrite();
    auto updated = store_.updateCredential(storedNewToken);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), CredentialError::storingError);
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);
}

TEST_P(CredentialStoreOutcomes, BatchStoresEveryCredentialAndAnEmptyOneSucceeds) {
    EXPECT_TRUE(store_.updateCredentials({}));
    seed({storedOldToken});
    // The token exists and the refresh token does not, so one batch covers both replacing and
    // adding.
    ASSERT_TRUE(store_.updateCredentials({storedNewToken, storedNewRefresh}));
    EXPECT_EQ(stored(CredentialType::token), storedNewToken);
    EXPECT_EQ(stored(CredentialType::refreshToken), storedNewRefresh);
}

TEST_P(CredentialStoreOutcomes, FailedBatchLeavesEveryTypeAsItWas) {
    // One row of the table: what is stored, the batch to try, where a write fails, and the
    // expected error. After the failure the store must match `before` again.
    struct Case {
        const char* name;
        std::vector<Credential> before;
        std::vector<Credential> batch;
        int failWriteAfter; // -1: no injected failure
        CredentialError error;
    };
    // In the first row the new token is written (countdown 1 to 0), then the new refresh token
    // fails (0 to -1). The failure is then spent, so the write that puts the old token back
    // succeeds. In the second row the refresh token was absent and has to be absent again.
    const Case cases[] = {
        {"second write fails",
         {storedOldToken, oldRefresh},
         {storedNewToken, storedNewRefresh},
         1,
         CredentialError::storingError},
        {"second write fails on an absent type",
         {storedOldToken},
         {storedNewToken, storedNewRefresh},
         1,
         CredentialError::storingError},
        {"unknown type after a stored one",
         {storedOldToken},
         {storedNewToken, unknownType},
         -1,
         CredentialError::invalidInputData},
        {"unknown type on an empty store", {}, {storedNewRefresh, unknownType}, -1, CredentialError::invalidInputData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so each begins by clearing what the last one left. The failure
        // is armed only after seeding, or the seeding writes would use up the countdown.
        ASSERT_TRUE(store_.wipeCredentials());
        seed(c.before);
        if (c.failWriteAfter >= 0) {
            keychain_->failValueWrite(c.failWriteAfter);
        }
        auto updated = store_.updateCredentials(c.batch);
        ASSERT_FALSE(updated);
        EXPECT_EQ(updated.error(), toError(c.error));
        for (CredentialType type : brivant::allCredentialTypes) {
            auto was =
                std::ranges::find_if(c.before, [&](const Credential& cr) { return cr.credentialType() == type; });
            // Goes through every known type, so one that neither list mentions must be absent too.
            EXPECT_EQ(stored(type), was == c.before.end() ? std::nullopt : std::optional(*was)) << rawValue(type);
        }
    }
}

TEST_P(CredentialStoreOutcomes, CompletionFormsAnswerAtOnceWithThePlatformError) {
    // The outer optional says whether the completion ran, the inner value what it was given.
    std::optional<std::expected<void, fnd::Error>> single, batch;
    store_.updateCredential(unknownType, [&](std::expected<void, fnd::Error> result) { single = result; });
    store_.updateCredentials({storedOldToken}, [&](std::expected<void, fnd::Error> result) { batch = result; });
    // Checked straight after the calls, with no loop served: the completions must run before the
    // calls return.
    ASSERT_TRUE(single && batch);
    ASSERT_FALSE(*single);
    EXPECT_EQ(single->error().domain(), "BrivantCore.CredentialError");
    // The rejected type reaches the completion as a domain and a number, so callers see this 0 and
    // not the enum.
    EXPECT_EQ(single->error().code(), 0);
    EXPECT_TRUE(*batch);
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);
}

TEST_P(CredentialStoreOutcomes, ASignInFixesItsAccountWhichRefreshesKeepAndRemovingItsTokenEnds) {
    EXPECT_EQ(store_.accountIdentity(), "") << "no one signed in";
    const Credential opaque(CredentialType::token, "opaque-a1", fnd::Date(100));
    ASSERT_TRUE(store_.storeSignIn({opaque, oldRefresh}));
    const std::string account = store_.accountIdentity();
    EXPECT_EQ(account.size(), 64u) << "a digest, safe to keep in the clear";
    EXPECT_NE(account, brivant::kUnidentifiedAccount);

    // Refreshes, one type or several at a time, and the next run of the app keep it.
    ASSERT_TRUE(store_.updateCredential(Credential(CredentialType::token, "opaque-a2", fnd::Date(200))));
    // This batch also replaces the first refresh token, so by now no credential from the sign-in
    // is left, and the account still holds.
    ASSERT_TRUE(store_.updateCredentials({storedNewToken, storedNewRefresh}));
    EXPECT_EQ(store_.accountIdentity(), account);
    // This store shares only the security store with store_, so the account must have been kept
    // there and not in the memory of the object that signed in.
    EXPECT_EQ(CredentialStore(securityStore_, nullptr).accountIdentity(), account);

    // A failed sign-in keeps the account signed in; another user's sign-in begins its own.
    keychain_->failValueWrite(1);
    // One write has gone through by the time this sign-in fails, so keeping the account means
    // undoing a started change and not just refusing to begin.
    EXPECT_FALSE(store_.storeSignIn({Credential(CredentialType::token, "opaque-b1", fnd::Date(300)), oldRefresh}));
    EXPECT_EQ(store_.accountIdentity(), account);
    ASSERT_TRUE(store_.storeSignIn({Credential(CredentialType::token, "opaque-b1", fnd::Date(300))}));
    const std::string other = store_.accountIdentity();
    EXPECT_NE(other, account);
    EXPECT_EQ(other.size(), 64u);

    // Signing out by any road ends it: a token stored afterwards by no sign-in begins an account of its own when
    // first asked for, which its refreshes keep.
    for (const auto& signOut :
         std::vector<std::function<void()>>{[&] { ASSERT_TRUE(store_.removeCredential(CredentialType::token)); },
                                            [&] { ASSERT_TRUE(store_.wipeCredentials()); }}) {
        // Each round starts from a proper sign-in, so both ways of signing out are tested against
        // an account that exists.
        ASSERT_TRUE(store_.storeSignIn({opaque}));
        const std::string signedIn = store_.accountIdentity();
        signOut();
        EXPECT_EQ(store_.accountIdentity(), "");
        // The very same token text is stored again, yet the account below differs from the one
        // before. For a token that names no subject, the identity is not computed from its text.
        ASSERT_TRUE(store_.updateCredential(opaque));
        const std::string stored = store_.accountIdentity();
        EXPECT_EQ(stored.size(), 64u);
        EXPECT_NE(stored, signedIn);
        ASSERT_TRUE(store_.updateCredential(Credential(CredentialType::token, "opaque-a9", fnd::Date(900))));
        // Reads through a new store after a refresh, which shows that the identity begun by the
        // first question was kept.
        EXPECT_EQ(CredentialStore(securityStore_, nullptr).accountIdentity(), stored);
    }
    // A token that names its subject is read for it each time, so another subject's token is not taken for it.
    ASSERT_TRUE(store_.wipeCredentials());
    const Credential ada(CredentialType::token, "e30.eyJzdWIiOiJhZGEifQ.one", fnd::Date(100));
    ASSERT_TRUE(store_.updateCredential(ada));
    // The expected value is computed from the credential alone, so for such a token the account
    // follows from what it says and not from an earlier sign-in.
    EXPECT_EQ(store_.accountIdentity(), brivant::namedAccount({ada}));
    ASSERT_TRUE(store_.updateCredential(Credential(CredentialType::token, "e30.eyJzdWIiOiJib2IifQ.one", {})));
    EXPECT_NE(store_.accountIdentity(), brivant::namedAccount({ada}));

    // A new identity that cannot be kept is not handed out.
    ASSERT_TRUE(store_.wipeCredentials());
    ASSERT_TRUE(store_.updateCredential(opaque));
    // Armed for the question, not for the update above: asking for the account of a token stored
    // without a sign-in writes a new identity to the keychain.
    keychain_->failValueWrite();
    EXPECT_EQ(store_.accountIdentity(), brivant::kUnidentifiedAccount);
    // The injected failure is spent, so this second question can write its identity and gets a
    // digest in place of the placeholder.
    EXPECT_EQ(store_.accountIdentity().size(), 64u) << "asked again, once it can be kept";

    // A platform user names the account, whichever of its sign-ins stored it.
    ASSERT_TRUE(store_.storeSignIn({opaque, appleUser}));
    const std::string user = store_.accountIdentity();
    ASSERT_TRUE(store_.wipeCredentials());
    // Everything was wiped and the token is another one; only the platform user is the same. The
    // equal account below must therefore come from that user.
    ASSERT_TRUE(store_.storeSignIn({storedNewToken, appleUser}));
    EXPECT_EQ(store_.accountIdentity(), user);
    // The token stays and only the user changes, which is enough to change the account.
    ASSERT_TRUE(store_.storeSignIn(
        {storedNewToken, Credential(CredentialType::appleIdCredentialUser, "user-2", fnd::Date(100))}));
    EXPECT_NE(store_.accountIdentity(), user);
}

TEST_P(CredentialStoreOutcomes, SignInCheckForgetsEveryCredentialUnlessTheUserIsAuthorized) {
    const std::pair<CredentialState, bool> cases[] = {{CredentialState::authorized, true},
                                                      {CredentialState::revoked, false},
                                                      {CredentialState::notFound, false},
                                                      {CredentialState::transferred, false}};
    // Each state starts from a full sign-in, since the rounds before it may have wiped the store.
    // The flag says whether the credentials should survive.
    for (auto [state, kept] : cases) {
        SCOPED_TRACE(static_cast<int>(state));
        ASSERT_TRUE(store_.wipeCredentials());
        ASSERT_TRUE(store_.storeSignIn({storedOldToken, oldRefresh, appleUser}));
        auto provider = std::make_shared<sec::ScriptedCredentialStateProvider>();
        provider->setState(appleUser.value, state);
        // An error beside the state changes nothing.
        provider->setError(fnd::Error("Test", 1));
        // The returned store is dropped at once. The check was started while it was constructed
        // and the scripted provider answers by itself, so the results can be read through store_.
        freshProcessStore(provider);
        EXPECT_EQ(provider->askedUserIDs(), std::vector<std::string>{appleUser.value});
        EXPECT_EQ(stored(CredentialType::token), kept ? std::optional(storedOldToken) : std::nullopt);
        EXPECT_EQ(stored(CredentialType::refreshToken), kept ? std::optional(oldRefresh) : std::nullopt);
        EXPECT_EQ(stored(CredentialType::appleIdCredentialUser), kept ? std::optional(appleUser) : std::nullopt);
        EXPECT_EQ(store_.accountIdentity().empty(), !kept) << "a revoked user's account ends with it";
    }
}

TEST_P(CredentialStoreOutcomes, SignInCheckRunsOncePerProcessAndOnlyWithAStoredUser) {
    seed({storedOldToken});
    // Answers "revoked" to whatever it is asked, so a check that wrongly ran would also show as a
    // lost token.
    auto provider = std::make_shared<sec::ScriptedCredentialStateProvider>(CredentialState::revoked);
    freshProcessStore(provider);
    // The check was armed, but without a stored platform user there is nobody to ask about.
    EXPECT_TRUE(provider->askedUserIDs().empty());
    EXPECT_EQ(stored(CredentialType::token), storedOldToken);

    // The check of this process has run: a user stored now is not asked about by later stores.
    seed({appleUser});
    // Constructed without rearming, unlike the store above, so the user added in between goes
    // unchecked.
    CredentialStore later(securityStore_, provider);
    EXPECT_TRUE(provider->askedUserIDs().empty());
    EXPECT_EQ(stored(CredentialType::appleIdCredentialUser), appleUser);
}

TEST_P(CredentialStoreOutcomes, RevocationAnsweredAfterAFreshSignInAsksAgainAboutTheFreshUser) {
    seed({storedOldToken, appleUser});
    auto provider = std::make_shared<HeldCredentialStateProvider>();
    // Kept in a variable because the check is still open: its answer comes later, while this store
    // is in use.
    auto checking = freshProcessStore(provider);
    ASSERT_EQ(provider->pendingCount(), 1u);

    const Credential freshUser(CredentialType::appleIdCredentialUser, "user-2", fnd::Date(300));
    ASSERT_TRUE(checking->updateCredentials({storedNewToken, storedNewRefresh, freshUser}));
    // The late answer is about user-1, who has since been replaced by user-2. Taking it at face
    // value would wipe the fresh sign-in.
    EXPECT_EQ(provider->answer(CredentialState::revoked), appleUser.value);

    // The answer was about the user signed out by the fresh sign-in; the fresh user is asked about instead.
    ASSERT_EQ(provider->pendingCount(), 1u);
    // Read while the second question is open: the fresh credentials stay usable until an answer
    // about their own user arrives.
    EXPECT_EQ(stored(CredentialType::token), storedNewToken);
    EXPECT_EQ(provider->answer(CredentialState::authorized), freshUser.value);
    EXPECT_EQ(stored(CredentialType::token), storedNewToken);
    EXPECT_EQ(stored(CredentialType::refreshToken), storedNewRefresh);
    EXPECT_EQ(stored(CredentialType::appleIdCredentialUser), freshUser);
}

// Runs each test twice, first with false and then with true. The names given here end the test
// names, so a failure shows which keychain it came from; googletest requires them to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Keychains, CredentialStoreOutcomes, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "File" : "InMemory"; });
