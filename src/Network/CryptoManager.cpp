#include "Network/CryptoManager.h"

#include "security/HKDF.h"

#include <string.h>

namespace brivant {
namespace {
fnd::Error keyStoreError(std::string message) {
    return KeyStoreError{std::move(message)}.toError();
}

// The private scalar must not linger in freed memory.
void wipe(fnd::Data& bytes) {
    explicit_bzero(bytes.data(), bytes.size());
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
    auto stored = readKey(label_);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    std::optional<sec::P521::PrivateKey> privateKey = std::move(*stored);
    if (!privateKey) {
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
    return key;
}

std::expected<std::optional<sec::P521::PrivateKey>, fnd::Error> CryptoManager::readKey(const std::string& label) const {
    auto bytes = keychain()->copy(sec::KeychainItemID::key(label));
    if (!bytes) {
        if (bytes.error() == sec::KeychainStatus::itemNotFound) {
            return std::nullopt;
        }
        return std::unexpected(keyStoreError("Keychain read failed: " + std::to_string(bytes.error())));
    }
    auto key = sec::P521::PrivateKey::fromX963(*bytes);
    wipe(*bytes);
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
