#include "Network/CryptoManager.h"

#include "security/Digest.h"
#include "security/HKDF.h"

#include <algorithm>
#include <mutex>
#include <string.h>
#include <utility>
#include <vector>

namespace brivant {
namespace {
fnd::Error keyStoreError(std::string message) {
    return KeyStoreError{std::move(message)}.toError();
}

// The private scalar must not linger in freed memory.
void wipe(fnd::Data& bytes) {
    explicit_bzero(bytes.data(), bytes.size());
}

// The derived key depends on the private key alone, and deriving it (a P-521 agreement) costs more than the read
// of every image it opens: it is remembered by the digest of the stored key's bytes. The keychain is still read on
// every call, so a key deleted or replaced there is not used again.
class DerivedKeys {
public:
    static DerivedKeys& shared() {
        static auto* keys = new DerivedKeys;
        return *keys;
    }

    std::optional<sec::SymmetricKey> find(const sec::SHA256Digest& stored) const {
        std::scoped_lock lock(mutex_);
        auto found = std::ranges::find(entries_, stored, &Entry::first);
        return found == entries_.end() ? std::nullopt : std::optional(found->second);
    }

    void remember(const sec::SHA256Digest& stored, const sec::SymmetricKey& key) {
        std::scoped_lock lock(mutex_);
        if (std::ranges::find(entries_, stored, &Entry::first) != entries_.end()) {
            return;
        }
        // A handful of labels per process; the oldest goes first.
        if (entries_.size() == capacity) {
            entries_.erase(entries_.begin());
        }
        entries_.emplace_back(stored, key);
    }

private:
    using Entry = std::pair<sec::SHA256Digest, sec::SymmetricKey>;
    static constexpr std::size_t capacity = 8;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

sec::SHA256Digest digestOf(const sec::P521::PrivateKey& key) {
    fnd::Data representation = key.x963Representation();
    auto digest = sec::sha256(representation);
    wipe(representation);
    return digest;
}
} // namespace

fnd::Error KeyStoreError::toError() const {
    return fnd::Error::described(std::string(fnd::frameworkModuleName) + ".KeyStoreError", 1, message);
}

CryptoManager::CryptoManager(std::string label, std::shared_ptr<sec::Keychain> keychain)
    : label_(std::move(label)), keychain_(std::move(keychain)) {}

std::shared_ptr<sec::Keychain> CryptoManager::keychain() const {
    return keychain_ ? keychain_ : sec::Keychain::shared();
}

std::expected<sec::SymmetricKey, fnd::Error> CryptoManager::symmetricKey() const {
    auto stored = readKeyBytes(label_);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    std::optional<sec::P521::PrivateKey> privateKey;
    if (*stored) {
        auto digest = sec::sha256(**stored);
        if (auto known = DerivedKeys::shared().find(digest)) {
            wipe(**stored);
            return *known;
        }
        auto key = sec::P521::PrivateKey::fromX963(**stored);
        wipe(**stored);
        if (!key) {
            return std::unexpected(std::move(key.error()));
        }
        privateKey = std::move(*key);
    } else {
        auto created = sec::P521::PrivateKey::generate(true);
        if (!created) {
            return std::unexpected(std::move(created.error()));
        }
        if (auto added = storeKey(*created, label_); !added) {
            // Another cache of the app, on another thread, stored its new key first: what it sealed opens only
            // under that key, so it is the one to use.
            auto winner = readKey(label_);
            if (!winner || !*winner) {
                return std::unexpected(std::move(added.error()));
            }
            privateKey = std::move(*winner);
        } else {
            privateKey = std::move(*created);
        }
    }
    auto secret = privateKey->sharedSecret(privateKey->publicKey());
    if (!secret) {
        return std::unexpected(std::move(secret.error()));
    }
    auto key = sec::hkdfSHA256(*secret, {}, {}, 32);
    wipe(*secret);
    if (key) {
        DerivedKeys::shared().remember(digestOf(*privateKey), *key);
    }
    return key;
}

std::expected<std::optional<fnd::Data>, fnd::Error> CryptoManager::readKeyBytes(const std::string& label) const {
    auto bytes = keychain()->copy(sec::KeychainItemID::key(label));
    if (!bytes) {
        if (bytes.error() == sec::KeychainStatus::itemNotFound) {
            return std::nullopt;
        }
        return std::unexpected(keyStoreError("Keychain read failed: " + std::to_string(bytes.error())));
    }
    return std::optional<fnd::Data>(std::move(*bytes));
}

std::expected<std::optional<sec::P521::PrivateKey>, fnd::Error> CryptoManager::readKey(const std::string& label) const {
    auto bytes = readKeyBytes(label);
    if (!bytes || !*bytes) {
        return bytes ? std::expected<std::optional<sec::P521::PrivateKey>, fnd::Error>(std::nullopt)
                     : std::unexpected(std::move(bytes.error()));
    }
    auto key = sec::P521::PrivateKey::fromX963(**bytes);
    wipe(**bytes);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    return std::optional<sec::P521::PrivateKey>(std::move(*key));
}

std::expected<void, fnd::Error> CryptoManager::storeKey(const sec::P521::PrivateKey& key,
                                                        const std::string& label) const {
    fnd::Data representation = key.x963Representation();
    // The item must hold a key that reads back, never bytes that would fail every later load.
    bool readable = sec::P521::PrivateKey::fromX963(representation).has_value();
    sec::OSStatus status =
        readable ? keychain()->add(sec::KeychainItemID::key(label), representation) : sec::KeychainStatus::success;
    wipe(representation);
    if (!readable) {
        return std::unexpected(keyStoreError("Unable to create SecKey representation."));
    }
    if (status != sec::KeychainStatus::success) {
        return std::unexpected(keyStoreError("Unable to store item: " + std::to_string(status)));
    }
    return {};
}

} // namespace brivant
