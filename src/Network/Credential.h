#pragma once

#include "foundation/Coding.h"
#include "foundation/Date.h"
#include "foundation/Error.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace brivant {

// The kinds of credential a sign-in leaves behind; the raw values are also the keychain keys.
enum class CredentialType { token, refreshToken, appleIdCredentialUser };

inline constexpr std::array<CredentialType, 3> allCredentialTypes{CredentialType::token, CredentialType::refreshToken,
                                                                  CredentialType::appleIdCredentialUser};

std::string rawValue(CredentialType type);
// Exactly one of the raw values, letter case included.
std::optional<CredentialType> fromRawValue(std::type_identity<CredentialType>, std::string_view raw);

// A token or user identifier with its type and expiry date. The expiry is stored and handed on, never compared with
// the clock. The value is a secret: nothing here prints it.
struct Credential {
    // Any text is kept as the type; as a rule it is a CredentialType raw value.
    std::string type;
    std::string value;
    fnd::Date expirationDate;

    Credential() = default;
    Credential(std::string type, std::string value, fnd::Date expirationDate)
        : type(std::move(type)), value(std::move(value)), expirationDate(expirationDate) {}
    Credential(CredentialType type, std::string value, fnd::Date expirationDate)
        : Credential(rawValue(type), std::move(value), expirationDate) {}

    std::optional<CredentialType> credentialType() const {
        return fromRawValue(std::type_identity<CredentialType>{}, type);
    }

    // All three keys are written and required; the date goes by the coder's date strategy.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("type", &Credential::type), fnd::field("value", &Credential::value),
                          fnd::field("expirationDate", &Credential::expirationDate)};
    }

    bool operator==(const Credential&) const = default;
};

// The failure of every credential operation. In declaration order: the position is the bridged error code.
enum class CredentialError { invalidInputData, storingError, requiredButNotFound, unexpected };

// Domain "BrivantCore.CredentialError", the case's position as code.
fnd::Error toError(CredentialError error);

} // namespace brivant
