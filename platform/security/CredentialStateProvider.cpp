/*
 * Holds the process-wide provider behind a mutex and supplies the default implementation.
 */
#include "security/CredentialStateProvider.h"

#include <mutex>

namespace sec {
namespace {
std::mutex credentialStateMutex;
std::shared_ptr<CredentialStateProvider> sharedProvider;
} // namespace

std::shared_ptr<CredentialStateProvider> CredentialStateProvider::shared() {
    std::lock_guard lock(credentialStateMutex);
    // Null means never set or reset, so the default is made on demand; under the lock, concurrent
    // first callers get the same object.
    if (!sharedProvider) {
        sharedProvider = std::make_shared<DefaultCredentialStateProvider>();
    }
    return sharedProvider;
}

void CredentialStateProvider::setShared(std::shared_ptr<CredentialStateProvider> provider) {
    std::lock_guard lock(credentialStateMutex);
    sharedProvider = std::move(provider);
}

// Completes on the caller's thread before returning.
void DefaultCredentialStateProvider::credentialState(const std::string&, Completion completion) {
    completion(CredentialState::authorized, std::nullopt);
}

} // namespace sec
