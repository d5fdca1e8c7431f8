#pragma once

#include "Network/AsyncTaskInterceptor.h"
#include "Network/CredentialStore.h"

#include <memory>

namespace brivant {

// Puts the stored session token on requests to origins the session trusts, as "Authorization: Bearer <token>",
// over any such field the task's builder set. Other requests, and every request while no token is stored, pass
// unchanged. The store is read for every task, so a token saved or removed counts from the next request on; the
// token's expiry is not looked at.
class AuthenticationTaskInterceptor : public AsyncTaskInterceptor {
public:
    explicit AuthenticationTaskInterceptor(std::shared_ptr<CredentialStoreProtocol> credentialStore)
        : credentialStore_(std::move(credentialStore)) {}

    const std::shared_ptr<CredentialStoreProtocol>& credentialStore() const { return credentialStore_; }

    using AsyncTaskInterceptor::intercept;
    URLTask intercept(URLTask task, const std::shared_ptr<Session>& session) override;

private:
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
};

} // namespace brivant
