#pragma once

#include "Network/Credential.h"
#include "Network/SecurityStore.h"
#include "foundation/Error.h"
#include "security/CredentialStateProvider.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The one place where credentials are kept: at most one per type. Every operation answers at once and never throws.
class CredentialStoreProtocol {
public:
    using Completion = std::function<void(std::expected<void, fnd::Error>)>;

    virtual ~CredentialStoreProtocol() = default;

    // Stores the credential under its type, replacing what the type holds.
    virtual std::expected<void, CredentialError> updateCredential(const Credential& credential) = 0;
    // An absent credential is success with nothing unless it is required.
    virtual std::expected<std::optional<Credential>, CredentialError> retrieveCredential(CredentialType type,
                                                                                         bool isRequired) = 0;
    // Removing an absent credential succeeds.
    virtual std::expected<void, CredentialError> removeCredential(CredentialType type) = 0;
    // Removes the credentials of every type.
    virtual std::expected<void, CredentialError> wipeCredentials() = 0;
    // All or nothing: when one update fails, every type of the list holds what it held before the call.
    virtual std::expected<void, fnd::Error> updateCredentials(const std::vector<Credential>& credentials) = 0;

    // Stores what a sign-in received, as updateCredentials does, and begins the account it signs in (see
    // accountIdentity). This default stores the credentials only.
    virtual std::expected<void, fnd::Error> storeSignIn(const std::vector<Credential>& credentials);
    // Who is signed in, as a name safe to keep in the clear: empty while no session token is stored. This default
    // is the account the stored credentials name (storedAccount in AccountIdentity.h).
    virtual std::string accountIdentity();

    // Each answers through the completion at once, on the calling thread.
    void updateCredential(const Credential& credential, const Completion& completion);
    void updateCredentials(const std::vector<Credential>& credentials, const Completion& completion);
};

// The credential store over a secure store: each credential is its JSON text under the type's raw value. Every
// store object in the process works on the same items, so their reads and writes are serialised by one lock.
//
// A sign-in fixes the account it signs in, which refreshes that replace its tokens keep: the account its credentials
// name, or a fresh identity when they name none (an opaque token). Removing the session token (signing out, clearing
// the app, a revoked sign-in user) ends it, and the next sign-in begins its own.
//
// The first store created in the process asks the state provider whether the stored sign-in user is still
// authorised and forgets every credential when not. An answer about items that a write has changed since they
// were read is not acted on: the check asks again about what is stored now.
class CredentialStore : public CredentialStoreProtocol {
public:
    explicit CredentialStore(
        std::shared_ptr<SecurityStoreProtocol> securityStore = std::make_shared<SecurityStore>(),
        std::shared_ptr<sec::CredentialStateProvider> stateProvider = sec::CredentialStateProvider::shared());

    using CredentialStoreProtocol::updateCredential;
    using CredentialStoreProtocol::updateCredentials;

    // A type text that is not a credential type gives invalidInputData and stores nothing. An item that holds a
    // credential is replaced in one step, so a failure keeps the old one.
    std::expected<void, CredentialError> updateCredential(const Credential& credential) override;
    // An item that does not decode is removed and reported as invalidInputData.
    std::expected<std::optional<Credential>, CredentialError> retrieveCredential(CredentialType type,
                                                                                 bool isRequired) override;
    std::expected<void, CredentialError> removeCredential(CredentialType type) override;
    // Every type is attempted; the first failure is the answer.
    std::expected<void, CredentialError> wipeCredentials() override;
    // Stops at the first failure, puts back what the list's types held before the call and answers that failure.
    std::expected<void, fnd::Error> updateCredentials(const std::vector<Credential>& credentials) override;
    std::expected<void, fnd::Error> storeSignIn(const std::vector<Credential>& credentials) override;
    // The account of the last sign-in while its session token is stored; for a token that no sign-in stored, the
    // account its credentials name, else a fresh identity kept from then on as a sign-in's.
    std::string accountIdentity() override;

    // Adds the credential under its type text, whatever that text is; fails when the key holds an item.
    std::expected<void, CredentialError> saveCredential(const Credential& credential);

    // Lets the next store created run the sign-in state check again.
    static void rearmSignInCheckForTesting();

private:
    std::shared_ptr<SecurityStoreProtocol> securityStore_;
};

} // namespace brivant
