/*
 * Checks how the password calls of a store turn keychain outcomes into results. The fixture's
 * tests run once over an in-memory keychain and once over a file keychain in a temporary
 * directory, and must behave alike on both. Adding a duplicate and updating or removing a missing
 * item give the same storing error, while reading a missing item succeeds with an empty value. The
 * last test works without the fixture, on the process-wide keychain.
 */
#include "Network/SecurityStore.h"

#include "security/FileKeychain.h"
#include "security/InMemoryKeychain.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::CredentialError;
using brivant::SecurityStore;

namespace {
// The two payloads differ so that a read shows which of two writes survived.
const fnd::Data first = fnd::dataFromString(R"({"value":"first"})");
const fnd::Data second = fnd::dataFromString(R"({"value":"second"})");

// The status folding is the same over the in-memory keychain and the file store the app uses.
class SecurityStoreFolding : public testing::TestWithParam<bool> {
protected:
    // The explicit cast gives both branches of the conditional a common type; pointers to the two
    // concrete keychains do not convert to each other.
    SecurityStoreFolding()
        : keychain_(GetParam() ? std::shared_ptr<sec::Keychain>(std::make_shared<sec::FileKeychain>(directory_.path()))
                               : std::make_shared<sec::InMemoryKeychain>()),
          store_(keychain_) {}

    // The bytes read under the key; a read that fails is a test failure.
    std::optional<fnd::Data> read(const std::string& key) {
        // Two layers come back: the outer one tells whether the read worked, the inner one whether
        // an item exists. Only a failed outer layer is reported here, so tests can expect nullopt
        // for a missing key.
        auto value = store_.password(key);
        EXPECT_TRUE(value) << key;
        return value ? *value : std::nullopt;
    }

    // Construction follows this order, not the initializer list: the file keychain needs the
    // directory's path and the store needs the keychain.
    testsupport::TempDirectory directory_;
    std::shared_ptr<sec::Keychain> keychain_;
    SecurityStore store_;
};
} // namespace

TEST_P(SecurityStoreFolding, StoredValueReadsBackUnderItsKeyAlone) {
    ASSERT_TRUE(store_.storePassword("sessionToken", first));
    EXPECT_EQ(read("sessionToken"), first);
    EXPECT_EQ(read("refreshToken"), std::nullopt);
    // One generic-password item named by the key as its service.
    EXPECT_EQ(keychain_->copy(sec::KeychainItemID::genericPassword("sessionToken")), first);
}

TEST_P(SecurityStoreFolding, DuplicateAddIsStoringErrorAndKeepsTheOldItem) {
    ASSERT_TRUE(store_.storePassword("sessionToken", first));
    auto again = store_.storePassword("sessionToken", second);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), CredentialError::storingError);
    EXPECT_EQ(read("sessionToken"), first);
}

TEST_P(SecurityStoreFolding, MissingReadIsEmptySuccessAndMissingDeleteIsStoringError) {
    EXPECT_EQ(read("sessionToken"), std::nullopt);

    auto removed = store_.removePassword("sessionToken");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), CredentialError::storingError);
}

TEST_P(SecurityStoreFolding, RemoveThenStoreReplacesTheValue) {
    ASSERT_TRUE(store_.storePassword("refreshToken", first));
    ASSERT_TRUE(store_.removePassword("refreshToken"));
    EXPECT_EQ(read("refreshToken"), std::nullopt);
    // This add works only because the removal freed the key; otherwise it would fail as a
    // duplicate.
    ASSERT_TRUE(store_.storePassword("refreshToken", second));
    EXPECT_EQ(read("refreshToken"), second);
}

TEST_P(SecurityStoreFolding, UpdateReplacesAnExistingItemAndFailsOnAMissingOne) {
    auto missing = store_.updatePassword("refreshToken", first);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), CredentialError::storingError);
    // A failed update must not create the item as a side effect.
    EXPECT_EQ(read("refreshToken"), std::nullopt);

    ASSERT_TRUE(store_.storePassword("refreshToken", first));
    ASSERT_TRUE(store_.updatePassword("refreshToken", second));
    EXPECT_EQ(read("refreshToken"), second);
}

INSTANTIATE_TEST_SUITE_P(Keychains, SecurityStoreFolding, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "File" : "InMemory"; });

TEST(SecurityStore, WithoutAKeychainUsesTheProcessWideOne) {
    auto shared = std::make_shared<sec::InMemoryKeychain>();
    sec::Keychain::setShared(shared);
    SecurityStore store;
    bool stored = store.storePassword("appleIdCredentialUser", first).has_value();
    // The reset comes before the assertions because a failing ASSERT leaves the test at once, and
    // later tests would then still see this keychain. The local pointer keeps it alive for the
    // final check.
    sec::Keychain::setShared(nullptr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(shared->copy(sec::KeychainItemID::genericPassword("appleIdCredentialUser")), first);
}
