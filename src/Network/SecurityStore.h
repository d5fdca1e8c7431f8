#pragma once

#include "Network/Credential.h"
#include "foundation/Data.h"
#include "security/Keychain.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// Keeps one secret per key. Every operation answers at once and never throws.
class SecurityStoreProtocol {
public:
    virtual ~SecurityStoreProtocol() = default;

    // Adds an item; a key that already holds one fails and keeps it.
    virtual std::expected<void, CredentialError> storePassword(const std::string& key, const fnd::Data& value) = 0;
    // Replaces the value of an existing item in one step, so a failure leaves the old value readable.
    virtual std::expected<void, CredentialError> updatePassword(const std::string& key, const fnd::Data& value) = 0;
    // Nothing when no item can be read.
    virtual std::expected<std::optional<fnd::Data>, CredentialError> password(const std::string& key) = 0;
    virtual std::expected<void, CredentialError> removePassword(const std::string& key) = 0;
};

// The secure store over the keychain: one generic-password item per key, the key as its service, no account.
// Keychain statuses are folded into the answers; the status itself is not passed on.
class SecurityStore : public SecurityStoreProtocol {
public:
    // Without a keychain, each call uses the process-wide one.
    explicit SecurityStore(std::shared_ptr<sec::Keychain> keychain = nullptr) : keychain_(std::move(keychain)) {}

    // Any status but success, a duplicate item included, is storingError.
    std::expected<void, CredentialError> storePassword(const std::string& key, const fnd::Data& value) override;
    // Any status but success, a missing item included, is storingError.
    std::expected<void, CredentialError> updatePassword(const std::string& key, const fnd::Data& value) override;
    // A missing item and a refused read both give success without bytes.
    std::expected<std::optional<fnd::Data>, CredentialError> password(const std::string& key) override;
    // Any status but success, a missing item included, is storingError.
    std::expected<void, CredentialError> removePassword(const std::string& key) override;

private:
    std::shared_ptr<sec::Keychain> keychain() const;

    std::shared_ptr<sec::Keychain> keychain_;
};

} // namespace brivant
