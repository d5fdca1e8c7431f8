#pragma once

#include "foundation/Error.h"

#include <string>
#include <string_view>

namespace sec {

// Cryptographic failures as the platform reports them; the codes are the platform's case indices.
namespace CryptoError {
inline constexpr std::string_view domain = "CryptoKit.CryptoKitError";
enum Code : long {
    incorrectKeySize = 0,
    incorrectParameterSize = 1,
    authenticationFailure = 2,
    underlyingCoreCryptoError = 3,
    invalidParameter = 6,
};
fnd::Error make(Code code, std::string description = {});
} // namespace CryptoError

} // namespace sec
