#pragma once

#include "foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sec {

// The platform's values for the state of a signed-in user.
enum class CredentialState { revoked = 0, authorized = 1, notFound = 2, transferred = 3 };

// Answers whether a user who signed in with the platform's sign-in provider is still authorised.
class CredentialStateProvider {
public:
    using Completion = std::function<void(CredentialState state, std::optional<fnd::Error> error)>;

    virtual ~CredentialStateProvider() = default;
    // Calls the completion exactly once, on any thread (possibly before returning).
    virtual void credentialState(const std::string& userID, Completion completion) = 0;

    // The process-wide provider: the default one until a host or a test sets another; nullptr restores the default.
    static std::shared_ptr<CredentialStateProvider> shared();
    static void setShared(std::shared_ptr<CredentialStateProvider> provider);
};

// There is no sign-in provider on this platform that could revoke a user, so every stored user stays authorised.
class DefaultCredentialStateProvider : public CredentialStateProvider {
public:
    void credentialState(const std::string& userID, Completion completion) override;
};

} // namespace sec
