/*
 * Builds errors that share one domain from a code and description.
 */
#include "security/CryptoError.h"

namespace sec::CryptoError {

fnd::Error make(Code code, std::string description) {
    return fnd::Error::described(domain, code, std::move(description));
}

} // namespace sec::CryptoError
