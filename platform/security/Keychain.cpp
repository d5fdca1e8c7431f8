#include "security/Keychain.h"

#include "security/FileKeychain.h"

#include <mutex>

namespace sec {
namespace {
std::mutex keychainMutex;
std::shared_ptr<Keychain> replacement;
} // namespace

KeychainItemID KeychainItemID::genericPassword(std::string service, std::string account) {
    return {KeychainItemClass::genericPassword, std::move(service), std::move(account)};
}

KeychainItemID KeychainItemID::key(std::string applicationLabel) {
    return {KeychainItemClass::key, std::move(applicationLabel), {}};
}

std::shared_ptr<Keychain> Keychain::shared() {
    {
        std::lock_guard lock(keychainMutex);
        if (replacement) {
            return replacement;
        }
    }
    // Made afresh so that it follows the current container; every object over it sees the same items.
    return FileKeychain::inContainer(fnd::FileManager::defaultManager());
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain) {
    std::lock_guard lock(keychainMutex);
    replacement = std::move(keychain);
}

} // namespace sec
