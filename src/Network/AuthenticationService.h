#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/AuthProvider.h"
#include "Network/AuthRedirector.h"
#include "Network/CredentialStore.h"

#include <memory>
#include <mutex>
#include <optional>

namespace brivant {

// The service's own failures. In declaration order: the position is the bridged error code.
enum class AuthenticationServiceError {
    // The task is not a sign-in.
    unsupportedTask,
    // The service was gone when the flow ended, so the received credentials were not stored.
    serviceReleased,
};

// Domain "BrivantCore.AuthenticationServiceError", the case's position as code.
fnd::Error toError(AuthenticationServiceError error);

// Performs sign-in tasks: starts the provider's flow, announces the flow's resumer to the redirect handler, and
// stores the credentials the flow returns, as a sign-in that begins its account, before answering. One flow is
// remembered at a time.
class AuthenticationService : public AsyncTaskService, public std::enable_shared_from_this<AuthenticationService> {
public:
    static std::shared_ptr<AuthenticationService>
    create(std::shared_ptr<CredentialStoreProtocol> credentialStore,
           std::optional<AuthRedirectHandler> authRedirectHandler = std::nullopt);

    // The resumer of the flow in progress; empty when none.
    std::shared_ptr<AuthFlowResumer> currentAuthorizationSession() const;
    // Setting a resumer hands it to the redirect handler at once; setting none tells nobody.
    void setCurrentAuthorizationSession(std::shared_ptr<AuthFlowResumer> resumer);

    // Only an AuthenticationTask.
    bool canPerform(const AsyncTask& task) const override;
    // Answers once, on `respondOn`, when the flow has ended: the provider's error, the credential store's error
    // (the store then keeps what it held), or success once every received credential is stored. The session is
    // not read.
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override;

private:
    struct Flow;

    AuthenticationService(std::shared_ptr<CredentialStoreProtocol> credentialStore,
                          std::optional<AuthRedirectHandler> authRedirectHandler);

    void announce(const std::shared_ptr<AuthFlowResumer>& resumer) const;
    // The flow's answer: its error, or its credentials stored.
    AnyTaskResult store(AuthProvider::Result result);

    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    std::optional<AuthRedirectHandler> authRedirectHandler_;
    // The provider answers on any thread, while flows start and resumers are read on others.
    mutable std::mutex mutex_;
    std::shared_ptr<AuthFlowResumer> currentAuthorizationSession_;
};

} // namespace brivant
