/*
 * Ties each credential type to its raw text and back, the reverse lookup going through rawValue so
 * both directions share one table, and numbers errors by case position.
 */
#include "Network/Credential.h"

namespace brivant {

std::string rawValue(CredentialType type) {
    switch (type) {
    case CredentialType::token:
        return "sessionToken";
    case CredentialType::refreshToken:
        return "refreshToken";
    case CredentialType::appleIdCredentialUser:
        return "appleIdCredentialUser";
    }
    return {};
}

std::optional<CredentialType> fromRawValue(std::type_identity<CredentialType>, std::string_view raw) {
    // A type missing from allCredentialTypes is not found here, even when rawValue names it.
    for (CredentialType type : allCredentialTypes) {
        if (rawValue(type) == raw) {
            return type;
        }
    }
    return std::nullopt;
}

fnd::Error toError(CredentialError error) {
    return fnd::errorFromEnumeration("CredentialError", static_cast<long>(error));
}

} // namespace brivant
