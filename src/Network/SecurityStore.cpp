/*
 * Each operation turns its key into a keychain item, makes one keychain call and folds the
 * outcome.
 */
#include "Network/SecurityStore.h"

namespace brivant {

namespace {
sec::KeychainItemID itemFor(const std::string& key) {
    // Shared by all four operations, so that a read, update or removal addresses the same item
    // that the store added.
    return sec::KeychainItemID::genericPassword(key);
}

// Callers cannot tell a duplicate from a missing item or a refusal, since each becomes the same
// error.
std::expected<void, CredentialError> folded(sec::OSStatus status) {
    if (status != sec::KeychainStatus::success) {
        return std::unexpected(CredentialError::storingError);
    }
    return {};
}
} // namespace

std::shared_ptr<sec::Keychain> SecurityStore::keychain() const {
    return keychain_ ? keychain_ : sec::Keychain::shared();
}

std::expected<void, CredentialError> SecurityStore::storePassword(const std::string& key, const fnd::Data& value) {
    return folded(keychain()->add(itemFor(key), value));
}

std::expected<void, CredentialError> SecurityStore::updatePassword(const std::string& key, const fnd::Data& value) {
    return folded(keychain()->update(itemFor(key), value));
}

std::expected<std::optional<fnd::Data>, CredentialError> SecurityStore::password(const std::string& key) {
    auto value = keychain()->copy(itemFor(key));
    // This function never returns an error, so an empty value is the only sign of a failed read.
    if (!value) {
        return std::optional<fnd::Data>();
    }
    return std::optional<fnd::Data>(std::move(*value));
}

std::expected<void, CredentialError> SecurityStore::removePassword(const std::string& key) {
    return folded(keychain()->remove(itemFor(key)));
}

} // namespace brivant
