/*
 * Runs a sign-in as a task: the provider starts a flow, its resumer becomes the current session
 * and is announced to the redirect handler, and the credentials it answers with are stored before
 * the task succeeds. The provider may answer on another thread or before authenticate() returns,
 * so both sides meet in a shared Flow. mutex_ guards that Flow and the current session, and is not
 * held during calls to the provider, the handler or the credential store.
 */
#include "Network/AuthenticationService.h"

namespace brivant {

fnd::Error toError(AuthenticationServiceError error) {
    switch (error) {
    case AuthenticationServiceError::unsupportedTask:
        return fnd::errorFromEnumeration("AuthenticationServiceError", 0,
                                         "The authentication service performs sign-in tasks only.");
    case AuthenticationServiceError::serviceReleased:
        return fnd::errorFromEnumeration("AuthenticationServiceError", 1,
                                         "The sign-in ended after its service was released.");
    }
    // Reached only by a value that is none of the enumerators, as both cases return.
    return fnd::errorFromEnumeration("AuthenticationServiceError", static_cast<long>(error));
}

// One started flow, as the service and the provider's completion both see it.
struct AuthenticationService::Flow {
    // Set once the provider has answered; a later answer is ignored, so the task answers once.
    bool finished = false;
    // Weak: the resumer commonly holds the provider's completion, which holds this.
    std::weak_ptr<AuthFlowResumer> resumer;
};

AuthenticationService::AuthenticationService(std::shared_ptr<CredentialStoreProtocol> credentialStore,
                                             std::optional<AuthRedirectHandler> authRedirectHandler)
    : credentialStore_(std::move(credentialStore)), authRedirectHandler_(std::move(authRedirectHandler)) {}

std::shared_ptr<AuthenticationService>
AuthenticationService::create(std::shared_ptr<CredentialStoreProtocol> credentialStore,
                              std::optional<AuthRedirectHandler> authRedirectHandler) {
    // The flows' completions hold the service weakly, so it must be owned by a shared pointer.
    return std::shared_ptr<AuthenticationService>(
        new AuthenticationService(std::move(credentialStore), std::move(authRedirectHandler)));
}

std::shared_ptr<AuthFlowResumer> AuthenticationService::currentAuthorizationSession() const {
    std::lock_guard lock(mutex_);
    return currentAuthorizationSession_;
}

void AuthenticationService::setCurrentAuthorizationSession(std::shared_ptr<AuthFlowResumer> resumer) {
    {
        std::lock_guard lock(mutex_);
        currentAuthorizationSession_ = resumer;
    }
    // The lock is released first, so a handler that calls back into the service does not meet a
    // mutex its own thread holds.
    announce(resumer);
}

void AuthenticationService::announce(const std::shared_ptr<AuthFlowResumer>& resumer) const {
    // Clearing the session passes null here, and the handler is not told of it.
    if (resumer && authRedirectHandler_ && authRedirectHandler_->handler) {
        authRedirectHandler_->handler(resumer);
    }
}

bool AuthenticationService::canPerform(const AsyncTask& task) const {
    return dynamic_cast<const AuthenticationTask*>(&task) != nullptr;
}

void AuthenticationService::performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session>,
                                            dispatch::Queue respondOn, AnyTaskCompletion completion) {
    auto* authentication = dynamic_cast<const AuthenticationTask*>(task.get());
    // A sign-in task without a provider gets the same error, as there is no flow to start.
    if (!authentication || !authentication->input()) {
        notify(std::unexpected(toError(AuthenticationServiceError::unsupportedTask)), respondOn, std::move(completion));
        return;
    }
    auto flow = std::make_shared<Flow>();
    // Called without mutex_, because a provider may answer inside this call and the completion
    // takes that lock itself.
    auto resumer = authentication->input()->authenticate(
        [weakSelf = weak_from_this(), flow, respondOn, completion](AuthProvider::Result result) {
            auto self = weakSelf.lock();
            // With the service gone there is no store to write to, so even a successful sign-in is
            // answered with an error.
            if (!self) {
                notify(std::unexpected(toError(AuthenticationServiceError::serviceReleased)), respondOn, completion);
                return;
            }
            {
                std::lock_guard lock(self->mutex_);
                // Sets the flag and reads its old value under the lock, so when two answers arrive
                // together only one goes on to store credentials.
                if (std::exchange(flow->finished, true)) {
                    return;
                }
                // A newer flow's resumer stays.
                if (auto mine = flow->resumer.lock(); mine && self->currentAuthorizationSession_ == mine) {
                    self->currentAuthorizationSession_.reset();
                }
            }
            notify(self->store(std::move(result)), respondOn, completion);
        });
    {
        std::lock_guard lock(mutex_);
        // A flow that ended before its provider returned has nothing left to resume.
        if (flow->finished || !resumer) {
            return;
        }
        flow->resumer = resumer;
        currentAuthorizationSession_ = resumer;
    }
    announce(resumer);
}

AnyTaskResult AuthenticationService::store(AuthProvider::Result result) {
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    // A sign-in whose credentials cannot be stored fails as a whole, with the store's error.
    if (auto stored = credentialStore_->storeSignIn(*result); !stored) {
        return std::unexpected(std::move(stored.error()));
    }
    // The boxed type has to be exactly the task's Response, or unboxResult would report a
    // mismatch.
    return AnyTaskResult(AuthenticationTask::Response{});
}

} // namespace brivant
