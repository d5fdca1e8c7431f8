#pragma once

#include "foundation/Error.h"
#include "security/Keychain.h"
#include "security/P521.h"
#include "security/SymmetricKey.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// A failure of the key store; the message says which step failed and, for the keychain, with which status.
struct KeyStoreError {
    std::string message;

    bool operator==(const KeyStoreError&) const = default;
    // Domain "BrivantCore.KeyStoreError", code 1, the message as the description.
    fnd::Error toError() const;
};

// Supplies the cache sealing key. Only the P-521 key-agreement private key is kept (in the keychain, as one key item
// under the label), and read on every call; the 32-byte key derived from it is never stored, only remembered in
// memory for the stored key it came from.
class CryptoManager {
public:
    // Without a keychain, each call uses the process-wide one.
    explicit CryptoManager(std::string label, std::shared_ptr<sec::Keychain> keychain = nullptr);

    const std::string& label() const { return label_; }

    // HKDF-SHA256 (no salt, no info) of the private key's agreement with its own public key. Creates and stores the
    // private key when the keychain has none. Errors are KeyStoreError or the cryptographic error.
    std::expected<sec::SymmetricKey, fnd::Error> symmetricKey() const;

    // Nothing when no item has the label; a refused query is "Keychain read failed: <status>".
    std::expected<std::optional<sec::P521::PrivateKey>, fnd::Error> readKey(const std::string& label) const;
    // An existing item is kept: the add then fails with "Unable to store item: <status>".
    std::expected<void, fnd::Error> storeKey(const sec::P521::PrivateKey& key, const std::string& label) const;

private:
    std::shared_ptr<sec::Keychain> keychain() const;
    // The stored item's bytes; nothing when there is none.
    std::expected<std::optional<fnd::Data>, fnd::Error> readKeyBytes(const std::string& label) const;

    std::string label_;
    std::shared_ptr<sec::Keychain> keychain_;
};

} // namespace brivant
