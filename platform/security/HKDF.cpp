/*
 * Derives a key with the library's HKDF by passing the digest, key material, salt and info as a
 * parameter list. The derived bytes pass through a temporary buffer that is wiped once the key is
 * built.
 */
#include "security/HKDF.h"

#include "security/OpenSSLHandles.h"

#include <openssl/core_names.h>

#include <vector>

namespace sec {
namespace {
// The parameter stores the pointer, not the bytes, so the span must stay valid until the
// derivation is done. The cast only fits the library's signature; the inputs are just read.
OSSL_PARAM octets(const char* name, std::span<const std::uint8_t> bytes) {
    return OSSL_PARAM_construct_octet_string(name, const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}
} // namespace

std::expected<SymmetricKey, fnd::Error> hkdfSHA256(std::span<const std::uint8_t> inputKeyMaterial,
                                                   std::span<const std::uint8_t> salt,
                                                   std::span<const std::uint8_t> info, std::size_t outputByteCount) {
    // RFC 5869 caps the output at 255 hash lengths.
    if (outputByteCount == 0 || outputByteCount > 255 * 32) {
        // The upper limit is 255 * 32 = 8160 bytes.
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    detail::KDF kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    // A failed fetch also leaves the context null, so one check covers both.
    detail::KDFContext context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context) {
        return std::unexpected(detail::libraryError());
    }
    // The constructor wants writable characters; length 0 makes it measure the string itself.
    char digest[] = "SHA256";
    std::vector<OSSL_PARAM> params{OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                                   octets(OSSL_KDF_PARAM_KEY, inputKeyMaterial)};
    // An absent salt and an empty one give the same key (a zero HMAC key); the library wants no empty parameter.
    if (!salt.empty()) {
        params.push_back(octets(OSSL_KDF_PARAM_SALT, salt));
    }
    if (!info.empty()) {
        params.push_back(octets(OSSL_KDF_PARAM_INFO, info));
    }
    // The list carries no count, so the library reads up to this end marker.
    params.push_back(OSSL_PARAM_construct_end());
    fnd::Data output(outputByteCount);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1) {
        return std::unexpected(detail::libraryError());
    }
    SymmetricKey key(output);
    OPENSSL_cleanse(output.data(), output.size());
    return key;
}

} // namespace sec
