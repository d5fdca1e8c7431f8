#include "Network/CredentialStore.h"

#include "Network/AccountIdentity.h"

#include "foundation/Coding.h"
#include "foundation/Data.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace brivant {

namespace {

// Shared by every store object: they all work on the same items.
struct ProcessState {
    // Recursive so that one operation may be built of others.
    std::recursive_mutex mutex;
    bool signInCheckArmed = true;
    // Counts writes, so that the sign-in check can tell whether what it asked about is still what is stored.
    std::uint64_t writes = 0;
};

ProcessState& processState() {
    static ProcessState state;
    return state;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The item beside the credentials that holds the account of the last sign-in.
const std::string accountKey = "accountIdentity";

// The item operations, for callers that hold the process lock.
class Items {
public:
    explicit Items(SecurityStoreProtocol& store) : store_(store) {}

    std::expected<void, CredentialError> add(const std::string& key, const fnd::Data& value) {
        ++processState().writes;
        return store_.storePassword(key, value);
    }

    std::expected<void, CredentialError> replace(const std::string& key, const fnd::Data& value) {
        ++processState().writes;
        return store_.updatePassword(key, value);
    }

    std::expected<void, CredentialError> remove(const std::string& key) {
        ++processState().writes;
        auto removed = store_.removePassword(key);
        // Whatever removes the session token signs its account out.
        if (removed && key == rawValue(CredentialType::token)) {
            (void)restore(accountKey, std::nullopt);
        }
        return removed;
    }

    std::expected<std::optional<fnd::Data>, CredentialError> read(const std::string& key) {
        return store_.password(key);
    }

    // Puts the bytes under the key, or removes the key's item when there are none.
    std::expected<void, CredentialError> restore(const std::string& key, const std::optional<fnd::Data>& bytes) {
        auto current = read(key);
        bool present = current && current->has_value();
        if (bytes) {
            return present ? replace(key, *bytes) : add(key, *bytes);
        }
        return present ? remove(key) : std::expected<void, CredentialError>();
    }

    std::expected<std::optional<Credential>, CredentialError> retrieve(CredentialType type, bool isRequired) {
        auto bytes = read(rawValue(type));
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        if (!*bytes) {
            if (isRequired) {
                return std::unexpected(CredentialError::requiredButNotFound);
            }
            return std::optional<Credential>();
        }
        auto credential = fnd::JSONDecoder().decode<Credential>(**bytes);
        if (!credential) {
            // Unreadable now means unreadable for ever: later reads find nothing instead.
            (void)remove(rawValue(type));
            return std::unexpected(CredentialError::invalidInputData);
        }
        return std::optional<Credential>(std::move(*credential));
    }

    std::expected<void, CredentialError> removeCredential(CredentialType type) {
        auto stored = retrieve(type, false);
        if (!stored) {
            return std::unexpected(stored.error());
        }
        if (!*stored) {
            return {};
        }
        return remove(rawValue(type));
    }

    std::vector<CredentialError> removeCredentials(std::initializer_list<CredentialType> types) {
        std::vector<CredentialError> errors;
        for (CredentialType type : types) {
            if (auto removed = removeCredential(type); !removed) {
                errors.push_back(removed.error());
            }
        }
        return errors;
    }

private:
    SecurityStoreProtocol& store_;
};

std::expected<fnd::Data, CredentialError> encoded(const Credential& credential) {
    auto bytes = fnd::JSONEncoder().encode(credential);
    if (!bytes) {
        return std::unexpected(CredentialError::unexpected);
    }
    return std::move(*bytes);
}

void checkSignInState(std::shared_ptr<SecurityStoreProtocol> store,
                      std::shared_ptr<sec::CredentialStateProvider> provider) {
    std::string userID;
    std::uint64_t writesSeen = 0;
    {
        Lock lock(processState().mutex);
        auto stored = Items(*store).retrieve(CredentialType::appleIdCredentialUser, false);
        if (!stored || !*stored) {
            return;
        }
        userID = (*stored)->value;
        writesSeen = processState().writes;
    }
    // The provider may answer on any thread, also before returning; the answer holds the secure store.
    auto answer = [store, provider, writesSeen](sec::CredentialState state, std::optional<fnd::Error>) {
        if (state == sec::CredentialState::authorized) {
            return;
        }
        {
            Lock lock(processState().mutex);
            if (processState().writes == writesSeen) {
                Items(*store).removeCredentials(
                    {CredentialType::appleIdCredentialUser, CredentialType::token, CredentialType::refreshToken});
                return;
            }
        }
        // A sign-in may have stored fresh credentials meanwhile: the answer is about a user no longer stored.
        checkSignInState(store, provider);
    };
    provider->credentialState(userID, std::move(answer));
}

} // namespace

void CredentialStoreProtocol::updateCredential(const Credential& credential, const Completion& completion) {
    auto result = updateCredential(credential);
    completion(result ? std::expected<void, fnd::Error>() : std::unexpected(toError(result.error())));
}

void CredentialStoreProtocol::updateCredentials(const std::vector<Credential>& credentials,
                                                const Completion& completion) {
    completion(updateCredentials(credentials));
}

std::expected<void, fnd::Error> CredentialStoreProtocol::storeSignIn(const std::vector<Credential>& credentials) {
    return updateCredentials(credentials);
}

std::string CredentialStoreProtocol::accountIdentity() {
    return storedAccount(*this);
}

CredentialStore::CredentialStore(std::shared_ptr<SecurityStoreProtocol> securityStore,
                                 std::shared_ptr<sec::CredentialStateProvider> stateProvider)
    : securityStore_(std::move(securityStore)) {
    bool armed = false;
    {
        Lock lock(processState().mutex);
        armed = std::exchange(processState().signInCheckArmed, false);
    }
    if (armed && stateProvider) {
        checkSignInState(securityStore_, std::move(stateProvider));
    }
}

void CredentialStore::rearmSignInCheckForTesting() {
    Lock lock(processState().mutex);
    processState().signInCheckArmed = true;
}

std::expected<void, CredentialError> CredentialStore::updateCredential(const Credential& credential) {
    auto type = credential.credentialType();
    if (!type) {
        return std::unexpected(CredentialError::invalidInputData);
    }
    auto bytes = encoded(credential);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    Lock lock(processState().mutex);
    Items items(*securityStore_);
    auto stored = items.retrieve(*type, false);
    if (stored && *stored) {
        return items.replace(credential.type, *bytes);
    }
    return items.add(credential.type, *bytes);
}

std::expected<std::optional<Credential>, CredentialError> CredentialStore::retrieveCredential(CredentialType type,
                                                                                              bool isRequired) {
    Lock lock(processState().mutex);
    return Items(*securityStore_).retrieve(type, isRequired);
}

std::expected<void, CredentialError> CredentialStore::removeCredential(CredentialType type) {
    Lock lock(processState().mutex);
    return Items(*securityStore_).removeCredential(type);
}

std::expected<void, CredentialError> CredentialStore::wipeCredentials() {
    Lock lock(processState().mutex);
    auto errors = Items(*securityStore_)
                      .removeCredentials(
                          {CredentialType::token, CredentialType::refreshToken, CredentialType::appleIdCredentialUser});
    if (!errors.empty()) {
        return std::unexpected(errors.front());
    }
    return {};
}

std::expected<void, fnd::Error> CredentialStore::updateCredentials(const std::vector<Credential>& credentials) {
    Lock lock(processState().mutex);
    Items items(*securityStore_);
    // What the list's types hold now, to be put back when an update fails.
    std::vector<std::pair<std::string, std::optional<fnd::Data>>> before;
    for (const Credential& credential : credentials) {
        if (!credential.credentialType() ||
            std::ranges::any_of(before, [&](const auto& entry) { return entry.first == credential.type; })) {
            continue;
        }
        auto bytes = items.read(credential.type);
        if (!bytes) {
            // Nothing could be put back: write nothing.
            return std::unexpected(toError(bytes.error()));
        }
        before.emplace_back(credential.type, std::move(*bytes));
    }
    for (const Credential& credential : credentials) {
        if (auto updated = updateCredential(credential); !updated) {
            for (const auto& [key, bytes] : before) {
                items.restore(key, bytes);
            }
            return std::unexpected(toError(updated.error()));
        }
    }
    return {};
}

std::expected<void, fnd::Error> CredentialStore::storeSignIn(const std::vector<Credential>& credentials) {
    Lock lock(processState().mutex);
    if (auto stored = updateCredentials(credentials); !stored) {
        return stored;
    }
    Items items(*securityStore_);
    std::string account = namedAccount(credentials).value_or(newSignInAccount());
    // The previous sign-in's account must not outlive it, even when the new one cannot be kept.
    if (!items.restore(accountKey, fnd::dataFromString(account))) {
        (void)items.restore(accountKey, std::nullopt);
    }
    return {};
}

std::string CredentialStore::accountIdentity() {
    Lock lock(processState().mutex);
    Items items(*securityStore_);
    auto token = items.retrieve(CredentialType::token, false);
    if (!token || !*token || (*token)->value.empty()) {
        return "";
    }
    if (auto account = items.read(accountKey); account && *account && !(*account)->empty()) {
        return fnd::stringFromData(**account);
    }
    // A token that no sign-in stored (kept before accounts were, or stored by the host itself) begins its account
    // now, as a sign-in would, so that what it queues can be sent after its refreshes. Credentials that name an
    // account keep being read, so that a token of another subject stored later is not taken for this one.
    std::string account = storedAccount(*this);
    if (account != kUnidentifiedAccount) {
        return account;
    }
    account = newSignInAccount();
    if (!items.restore(accountKey, fnd::dataFromString(account))) {
        (void)items.restore(accountKey, std::nullopt);
        return std::string(kUnidentifiedAccount);
    }
    return account;
}

std::expected<void, CredentialError> CredentialStore::saveCredential(const Credential& credential) {
    auto bytes = encoded(credential);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    Lock lock(processState().mutex);
    return Items(*securityStore_).add(credential.type, *bytes);
}

} // namespace brivant
