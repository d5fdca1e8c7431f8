#pragma once

// Owning handles for the OpenSSL objects this area uses; internal to platform/security.

#include "security/CryptoError.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>

#include <memory>
#include <string>

namespace sec::detail {

template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using MDContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using KDF = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF_free>>;
using KDFContext = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;

// The library's own reason is kept as the description and the error queue is cleared.
inline fnd::Error libraryError(CryptoError::Code code = CryptoError::underlyingCoreCryptoError) {
    unsigned long last = ERR_peek_last_error();
    std::string reason = last != 0 && ERR_reason_error_string(last) != nullptr ? ERR_reason_error_string(last) : "";
    ERR_clear_error();
    return CryptoError::make(code, reason);
}

} // namespace sec::detail
