/*
 * Checks an encrypted file cache together with the key handling it depends on. A stored value is
 * encoded as JSON, sealed with ChaCha20-Poly1305 under a key from CryptoManager and written to a
 * file named by its cache key; loading goes the other way. CryptoManager derives that symmetric
 * key from a P-521 private key in the keychain and creates the item if there is none. The tests
 * replace the keychain with ones that count calls, refuse them or let a rival writer in first.
 * They hold the cache to one distinction: content that cannot be opened or decoded is deleted,
 * while a file survives when the key or the file itself cannot be read.
 */
#include "Network/CacheStorage.h"

#include "Network/CryptoManager.h"
#include "foundation/FileManager.h"
#include "security/ChaChaPoly.h"
#include "security/FileKeychain.h"
#include "security/InMemoryKeychain.h"
#include "support/Hex.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using brivant::CacheStorage;
using brivant::CryptoManager;

namespace {

// Counts the queries that reach the keychain underneath.
class CountingKeychain : public sec::InMemoryKeychain {
public:
    // Mutable because copy() is const and still has to count.
    mutable std::atomic<int> reads = 0;
    std::atomic<int> adds = 0;
    sec::OSStatus add(const sec::KeychainItemID& id, const fnd::Data& value) override {
        // Counted before the call is passed on, so an add that the keychain refuses is included
        // too.
        ++adds;
        return InMemoryKeychain::add(id, value);
    }
    std::expected<fnd::Data, sec::OSStatus> copy(const sec::KeychainItemID& id) const override {
        ++reads;
        return InMemoryKeychain::copy(id);
    }
};

// Answers every call with one status, as a keychain that cannot be reached.
class UnavailableKeychain : public sec::Keychain {
public:
    // The same status comes back for reads and writes, which lets a test look for that exact
    // number in the resulting error text.
    explicit UnavailableKeychain(sec::OSStatus status) : status_(status) {}
    sec::OSStatus add(const sec::KeychainItemID&, const fnd::Data&) override { return status_; }
    std::expected<fnd::Data, sec::OSStatus> copy(const sec::KeychainItemID&) const override {
        return std::unexpected(status_);
    }
    sec::OSStatus update(const sec::KeychainItemID&, const fnd::Data&) override { return status_; }
    sec::OSStatus remove(const sec::KeychainItemID&) override { return status_; }

private:
    sec::OSStatus status_;
};

struct Definition {
    std::string name;
    std::vector<int> servers;
    bool operator==(const Definition&) const = default;
    // The order of the fields here is the order in the JSON text, which the sealing test compares
    // character by character.
    static auto codingKeys() {
        return std::make_tuple(fnd::field("name", &Definition::name), fnd::field("servers", &Definition::servers));
    }
};

class CacheStorageTest : public ::testing::Test {
protected:
    // The order of these members matters, as each is built from earlier ones: files from
    // directory, cachePath from files, cryptor from keychain, and cache from cachePath, files and
    // cryptor.
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path() / "container");
    fs::path cachePath = files->cachesDirectory();
    std::shared_ptr<CountingKeychain> keychain = std::make_shared<CountingKeychain>();
    CryptoManager cryptor{"com.example.app", keychain};
    CacheStorage cache{cachePath, files, cryptor};
    Definition definition{"Inspections", {1, 2, 3}};

    // A file that cannot be read and an empty file both give empty data here, so tests that care
    // about the difference also ask fileExists().
    fnd::Data fileBytes(const std::string& key) const { return files->contents(cachePath / key).value_or(fnd::Data{}); }
    void writeFile(const std::string& key, const fnd::Data& bytes) const {
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // and is reported as failed.
        ASSERT_TRUE(files->createFile(cachePath / key, bytes));
    }
};

TEST_F(CacheStorageTest, StoredValueIsSealedJSONAndLoadsBack) {
    ASSERT_TRUE(cache.storeCachedValue(definition, ".env", true));
    fnd::Data sealed = fileBytes(".env");
    std::string json = R"({"name":"Inspections","servers":[1,2,3]})";
    // A sealed file is a 12-byte nonce, the ciphertext, which is as long as the JSON, and a
    // 16-byte tag. The JSON here has 40 characters, so the file has 68 bytes.
    ASSERT_EQ(sealed.size(), 12 + json.size() + 16);
    // Opened without the cache, so the test fixes the format on disk and not merely that store and
    // load agree with each other.
    auto opened = sec::ChaChaPoly::open(sealed, cryptor.symmetricKey().value());
    ASSERT_TRUE(opened);
    EXPECT_EQ(fnd::stringFromData(*opened), json);
    struct stat info {};
    ASSERT_EQ(::stat((cachePath / ".env").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(cache.load<Definition>(".env"), definition);
    // A fresh nonce every time: the same value never gives the same file twice.
    ASSERT_TRUE(cache.storeCachedValue(definition, ".env", true));
    EXPECT_NE(fileBytes(".env"), sealed);
    EXPECT_EQ(cache.load<Definition>(".env"), definition);
}

TEST_F(CacheStorageTest, BytesAreSealedAsABase64String) {
    // Six bytes encode to eight base64 characters without padding. The last one is a slash, which
    // has to appear in the JSON string without a backslash.
    fnd::Data image{0x89, 'P', 'N', 'G', 0x00, 0xff};
    ASSERT_TRUE(cache.storeCachedValue(image, "image", true));
    auto opened = sec::ChaChaPoly::open(fileBytes("image"), cryptor.symmetricKey().value());
    ASSERT_TRUE(opened);
    EXPECT_EQ(fnd::stringFromData(*opened), "\"iVBORwD/\"");
    EXPECT_EQ(cache.load<fnd::Data>("image"), image);
}

TEST_F(CacheStorageTest, MissingFileAnswersNothingWithoutAskingTheKeychain) {
    EXPECT_EQ(cache.load<Definition>(".env"), std::nullopt);
    // The file has to be looked for before the key: asking for the key first would create a
    // keychain item for a cache that holds nothing.
    EXPECT_EQ(keychain->reads, 0);
    EXPECT_EQ(keychain->adds, 0);
    // Removing a file that is not there counts as success.
    EXPECT_TRUE(cache.remove(".env"));
}

TEST_F(CacheStorageTest, DamagedFilesAreDetectedAndRemoved) {
    ASSERT_TRUE(cache.storeCachedValue(definition, ".env", true));
    const fnd::Data good = fileBytes(".env");
    // Works on a copy of the good bytes, so each case has exactly one bit wrong. In this 68-byte
    // file index 3 lies in the nonce (0 to 11), 20 in the ciphertext (12 to 51) and the last in
    // the tag.
    auto flipped = [&](std::size_t index) {
        fnd::Data bytes = good;
        bytes[index] ^= 0x01;
        return bytes;
    };
    struct Case {
        const char* what;
        fnd::Data bytes;
    };
    // The 27-byte case is one short of the 28 that nonce and tag need by themselves, so it has to
    // be turned down by length before anything is split off.
    std::vector<Case> cases{
        {"a flipped nonce byte", flipped(3)},
        {"a flipped ciphertext byte", flipped(20)},
        {"a flipped tag byte", flipped(good.size() - 1)},
        {"27 bytes", fnd::Data(good.begin(), good.begin() + 27)},
        {"an empty file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, because the load of the round before has deleted the file.
        writeFile(".env", c.bytes);
        EXPECT_EQ(cache.load<Definition>(".env"), std::nullopt);
        EXPECT_FALSE(files->fileExists(cachePath / ".env"));
    }

    // Valid JSON of another type opens but does not decode.
    ASSERT_TRUE(cache.storeCachedValue(std::string("not a definition"), ".env", true));
    EXPECT_EQ(cache.load<Definition>(".env"), std::nullopt);
    EXPECT_FALSE(files->fileExists(cachePath / ".env"));
}

TEST_F(CacheStorageTest, FileSealedUnderAReplacedKeyIsRemoved) {
    ASSERT_TRUE(cache.storeCachedValue(definition, ".env", true));
    // With the item gone, the load finds no key and creates another, under which the old file
    // fails authentication. This works because the manager goes back to the keychain instead of
    // keeping the first key. The two adds counted below are one from the store and one from this
    // load.
    ASSERT_EQ(keychain->remove(sec::KeychainItemID::key("com.example.app")), sec::KeychainStatus::success);
    EXPECT_EQ(cache.load<Definition>(".env"), std::nullopt);
    EXPECT_FALSE(files->fileExists(cachePath / ".env"));
    EXPECT_EQ(keychain->adds, 2) << "the load made a new key";
}

// A passing fault of the key store or of the file system says nothing about the file: it must survive.
TEST_F(CacheStorageTest, KeyStoreFailureKeepsTheFile) {
    // A keychain kept in files lets the test cause a read fault by moving its item, and undo it by
    // moving the item back.
    auto fileKeychain = std::make_shared<sec::FileKeychain>(directory.path() / "Keychain", files);
    CacheStorage stored(cachePath, files, CryptoManager("com.example.app", fileKeychain));
    ASSERT_TRUE(stored.storeCachedValue(definition, ".env", true));
    const fnd::Data sealed = fileBytes(".env");

    // The key item cannot be read for a while: its place is taken by something that is no file.
    auto items = files->contentsOfDirectory(fileKeychain->directory()).value();
    // Exactly one item has to exist, since items[0] is taken to be the key.
    ASSERT_EQ(items.size(), 1u);
    fs::path item = fileKeychain->directory() / items[0];
    fs::rename(item, directory.path() / "aside");
    fs::create_directory(item);
    EXPECT_EQ(stored.load<Definition>(".env"), std::nullopt);
    EXPECT_EQ(fileBytes(".env"), sealed);
    // The key is needed to seal, so a store that cannot read it has to give up before it touches
    // the file already there. The keychain status is carried into the error text.
    auto refused = stored.storeCachedValue(Definition{"Other", {}}, ".env", true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(), "Keychain read failed: -36");
    EXPECT_EQ(fileBytes(".env"), sealed) << "a failed store leaves the earlier file";

    fs::remove(item);
    fs::rename(directory.path() / "aside", item);
    // Once the item is back the old file opens again, which shows that the failed calls did not
    // put a new key in its place.
    EXPECT_EQ(stored.load<Definition>(".env"), definition);

    CacheStorage unavailable(cachePath, files,
                             CryptoManager("com.example.app", std::make_shared<UnavailableKeychain>(-25308)));
    EXPECT_EQ(unavailable.load<Definition>(".env"), std::nullopt);
    EXPECT_EQ(fileBytes(".env"), sealed);
}

TEST_F(CacheStorageTest, UnreadableFileIsKept) {
    // A directory stands where the cache file should be, so reading it as a file fails. The
    // directory inside it would vanish if the load reacted by removing the path.
    fs::create_directories(cachePath / ".env" / "inside");
    EXPECT_EQ(cache.load<Definition>(".env"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(cachePath / ".env" / "inside"));
}

TEST_F(CacheStorageTest, OverwriteFalseKeepsTheExistingFile) {
    ASSERT_TRUE(cache.storeCachedValue(definition, ".env", true));
    const fnd::Data first = fileBytes(".env");
    // Leaving the existing file alone is reported as success, so a true result does not mean that
    // this value was stored.
    EXPECT_TRUE(cache.storeCachedValue(Definition{"Other", {}}, ".env", false));
    // Since each sealing uses a fresh nonce, equal bytes prove that the file was not written
    // again.
    EXPECT_EQ(fileBytes(".env"), first);
    ASSERT_TRUE(cache.storeCachedValue(Definition{"Other", {}}, ".env", true));
    EXPECT_EQ(cache.load<Definition>(".env"), (Definition{"Other", {}}));
}

TEST_F(CacheStorageTest, KeysThatNameAnotherDirectoryAreRefused) {
    ASSERT_TRUE(files->createFile(directory.path() / "container" / "outside", fnd::dataFromString("keep")));
    // Besides paths with a separator, the names that stand for a directory are refused: "." is the
    // cache directory itself and ".." its parent. Loading under such a key looks the same as a
    // miss, while store and remove report failure.
    for (const char* key : {"../outside", "", ".", "..", "a/b"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(cache.storeCachedValue(definition, key, true));
        EXPECT_EQ(cache.load<Definition>(key), std::nullopt);
        EXPECT_FALSE(cache.remove(key));
    }
    EXPECT_TRUE(files->fileExists(directory.path() / "container" / "outside"));
}

TEST(CryptoManager, KeyIsCreatedOnceAndDerivedAgainOnEveryCall) {
    auto keychain = std::make_shared<CountingKeychain>();
    CryptoManager cryptor("AppCryptor", keychain);
    auto first = cryptor.symmetricKey();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->byteCount(), 32u);
    EXPECT_EQ(keychain->adds, 1);
    auto stored = keychain->copy(sec::KeychainItemID::key("AppCryptor"));
    ASSERT_TRUE(stored);
    // The X9.63 form of a P-521 private key is one prefix byte followed by X, Y and the private
    // number at 66 bytes each: 1 + 3 * 66 = 199.
    EXPECT_EQ(stored->size(), 199u);
    EXPECT_EQ(cryptor.symmetricKey().value(), *first);
    EXPECT_EQ(keychain->adds, 1);
    // The name selects the keychain item, so another name in the same keychain leads to a key of
    // its own.
    EXPECT_NE(CryptoManager("Other", keychain).symmetricKey().value(), *first);
}

// Two caches of one app create the key at once: the one whose add comes second takes the stored key, as what the
// first sealed opens only under it.
TEST(CryptoManager, AKeyStoredByAnotherCacheMeanwhileIsTaken) {
    // Another writer's key lands between this manager's read and its add.
    class RacingKeychain : public sec::InMemoryKeychain {
    public:
        // The first read stores a rival key and then reports that none exists, so the manager
        // generates a key whose add meets an item already present. Later reads go straight to the
        // stored item.
        std::expected<fnd::Data, sec::OSStatus> copy(const sec::KeychainItemID& id) const override {
            if (!raced_) {
                raced_ = true;
                auto rival = sec::P521::PrivateKey::generate(true).value();
                // The cast is needed because copy() is const; changing the object is allowed, as
                // the test creates it non-const. The qualified name calls the base class add
                // directly.
                const_cast<RacingKeychain*>(this)->InMemoryKeychain::add(id, rival.x963Representation());
                return std::unexpected(sec::KeychainStatus::itemNotFound);
            }
            return InMemoryKeychain::copy(id);
        }

    private:
        mutable bool raced_ = false;
    };
    auto keychain = std::make_shared<RacingKeychain>();
    CryptoManager cryptor("AppCryptor", keychain);
    auto lateComer = cryptor.symmetricKey();
    ASSERT_TRUE(lateComer) << lateComer.error().localizedDescription();
    // The second call simply reads the stored item, so equality means that the first call had
    // already switched to the rival's key.
    EXPECT_EQ(*lateComer, cryptor.symmetricKey().value()) << "the stored key, not the one that lost";
}

// The expected key was computed apart from this code: the P-521 agreement of the key with its own public key, then
// HKDF-SHA256 with no salt and no info, 32 bytes. It is derived from the item as stored now, whatever key was
// derived before.
TEST(CryptoManager, DerivesTheKnownKeyFromAStoredPrivateKey) {
    auto keychain = std::make_shared<sec::InMemoryKeychain>();
    auto earlier = CryptoManager("AppCryptor", keychain).symmetricKey();
    ASSERT_TRUE(earlier);
    // The earlier call left its own item under this name, and it has to go first because an add
    // under a name in use is refused.
    ASSERT_EQ(keychain->remove(sec::KeychainItemID::key("AppCryptor")), sec::KeychainStatus::success);
    fnd::Data x963 = testsupport::bytesFromHex(
        "0400f7e1b99cc85307834d016da1a86d4dd48ff706e4ad1e48db7103145ff4735969788d3bab8b7545c170cc89fe2383d93f44893337"
        "efd81fd64b588856e1897245b800cbffd5b8fb21c2faf7051122784fdd4135a8c4c863eaf5482c1c77f2439892fe7f151d2318361550"
        "0eada36d5e0d616c25068855615e4758dea03b4ca2b70bcbd3017fef29a3fb22c758dbbb45b21f8c3f7711325c8d0f9a6e1cd809500b"
        "b86c3a6caa12967f480b4a8a23fea1c1555d57ea227cbb56013ee4ef91305c8b7594c7df1d");
    ASSERT_EQ(keychain->add(sec::KeychainItemID::key("AppCryptor"), x963), sec::KeychainStatus::success);
    auto key = CryptoManager("AppCryptor", keychain).symmetricKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(fnd::Data(key->bytes().begin(), key->bytes().end()),
              testsupport::bytesFromHex("002d520dedca547cafccd8a9383e6fa2a032011c7667c5d4b91996c1c1765781"));
}

TEST(CryptoManager, KeychainFailuresCarryTheirStatus) {
    auto keychain = std::make_shared<sec::InMemoryKeychain>();
    CryptoManager cryptor("AppCryptor", keychain);
    auto key = sec::P521::PrivateKey::generate().value();
    ASSERT_TRUE(cryptor.storeKey(key, "AppCryptor"));
    // A different key under a name already taken is refused and not swapped in: files sealed under
    // the first key could otherwise no longer be opened.
    auto duplicate = cryptor.storeKey(sec::P521::PrivateKey::generate().value(), "AppCryptor");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().domain(), "BrivantCore.KeyStoreError");
    EXPECT_EQ(duplicate.error().localizedDescription(), "Unable to store item: -25299");
    EXPECT_EQ(cryptor.readKey("AppCryptor").value()->x963Representation(), key.x963Representation())
        << "the first key is kept";
    // The result has two layers: the outer one reports a keychain failure, the inner one is empty
    // when there is no such item. An unknown name is therefore no error.
    EXPECT_FALSE(cryptor.readKey("Unknown").value().has_value());

    // A keychain that refuses to answer has to be told apart from one without the item. The error
    // names the read, so the manager stopped there instead of going on to store a new key.
    CryptoManager unavailable("AppCryptor", std::make_shared<UnavailableKeychain>(-25308));
    auto refused = unavailable.symmetricKey();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(), "Keychain read failed: -25308");

    // The length and the leading 0x04 are right, but the numbers are not: a P-521 coordinate has
    // 521 bits in 66 bytes, so its top byte can be at most 1, and here it is 4. The parser has to
    // look beyond the size.
    ASSERT_EQ(keychain->update(sec::KeychainItemID::key("AppCryptor"), fnd::Data(199, 0x04)),
              sec::KeychainStatus::success);
    EXPECT_FALSE(cryptor.symmetricKey()) << "a malformed stored key";
}

} // namespace
