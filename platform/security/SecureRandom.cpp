/*
 * Fills a buffer from OpenSSL's generator and reports a failure as an error.
 */
#include "security/SecureRandom.h"

#include "security/OpenSSLHandles.h"

#include <openssl/rand.h>

#include <climits>

namespace sec {

std::expected<fnd::Data, fnd::Error> randomBytes(std::size_t count) {
    // RAND_bytes takes its length as an int, so a larger count would not survive the cast.
    if (count > INT_MAX) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    fnd::Data bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        return std::unexpected(detail::libraryError());
    }
    return bytes;
}

} // namespace sec
