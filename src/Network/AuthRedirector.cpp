/*
 * Keeps the newest flow's resumer and offers it redirect URLs, both under one mutex so that
 * testing and replacing the resumer form a single step.
 */
#include "Network/AuthRedirector.h"

namespace brivant {

AuthRedirectHandler AuthRedirector::authRedirectHandler(const std::shared_ptr<AuthRedirector>& redirector) {
    return AuthRedirectHandler(
        [weakRedirector = std::weak_ptr<AuthRedirector>(redirector)](std::shared_ptr<AuthFlowResumer> resumer) {
            if (auto redirector = weakRedirector.lock()) {
                std::lock_guard lock(redirector->redirectMutex_);
                redirector->setAuthFlowResumer(std::move(resumer));
            }
        });
}

bool AuthRedirector::handleAuthRedirect(const fnd::URL& url) {
    std::lock_guard lock(redirectMutex_);
    // The local copy keeps the resumer alive while resumeAuth runs, even if a flow started there
    // replaces the stored one.
    auto resumer = authFlowResumer();
    if (!resumer || !resumer->resumeAuth(url)) {
        return false;
    }
    // A flow started while resuming has announced a resumer of its own, which stays.
    if (authFlowResumer() == resumer) {
        setAuthFlowResumer(nullptr);
    }
    return true;
}

} // namespace brivant
