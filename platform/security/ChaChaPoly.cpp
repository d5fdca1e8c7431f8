/*
 * Encrypts and decrypts messages with the library's ChaCha20-Poly1305 cipher, working on one
 * buffer that holds nonce, ciphertext and tag in that order. Sealing and opening take the same
 * path: check the lengths, get a keyed context, feed the authenticated data, then the message,
 * then do the final step. That order is fixed, because the tag covers the authenticated data
 * before the ciphertext. Each call makes its own context, so calls share no state here.
 */
#include "security/ChaChaPoly.h"

#include "security/OpenSSLHandles.h"
#include "security/SecureRandom.h"

#include <climits>
#include <cstring>

namespace sec::ChaChaPoly {
namespace {
using detail::libraryError;

// The library is given no lengths for key and nonce and reads 32 and 12 bytes, so the key size is
// checked first and the caller must point at 12 readable bytes.
std::expected<detail::CipherContext, fnd::Error> makeContext(bool encrypt, const SymmetricKey& key,
                                                             const std::uint8_t* nonce) {
    if (key.byteCount() != keySize) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectKeySize));
    }
    detail::CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex2(context.get(), EVP_chacha20_poly1305(), key.bytes().data(), nonce,
                                       encrypt ? 1 : 0, nullptr) != 1) {
        return std::unexpected(libraryError());
    }
    return context;
}

// A null output pointer tells the library that the bytes are authenticated but not encrypted.
// Empty data counts as success without a call.
bool addAuthenticatedData(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> data) {
    int unused = 0;
    return data.empty() || EVP_CipherUpdate(context, nullptr, &unused, data.data(), static_cast<int>(data.size())) == 1;
}

// The library takes lengths as int, so anything larger would be changed by the casts at the calls.
// The margin of 64 on the first span exceeds the 28 bytes of nonce and tag.
bool tooLong(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() > INT_MAX - 64 || b.size() > INT_MAX;
}
} // namespace

std::expected<fnd::Data, fnd::Error> seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key,
                                          std::span<const std::uint8_t> authenticatedData) {
    auto random = randomBytes(nonceSize);
    if (!random) {
        return std::unexpected(random.error());
    }
    Nonce nonce;
    std::memcpy(nonce.data(), random->data(), nonceSize);
    return seal(plaintext, key, nonce, authenticatedData);
}

std::expected<fnd::Data, fnd::Error> seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key,
                                          const Nonce& nonce, std::span<const std::uint8_t> authenticatedData) {
    if (tooLong(plaintext, authenticatedData)) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    auto context = makeContext(true, key, nonce.data());
    if (!context) {
        return std::unexpected(context.error());
    }
    // The cipher keeps the length: 5 bytes of plaintext give 12 + 5 + 16 = 33, with the ciphertext
    // at offset 12 and the tag at 17.
    fnd::Data combined(nonceSize + plaintext.size() + tagSize);
    std::memcpy(combined.data(), nonce.data(), nonceSize);
    std::uint8_t* out = combined.data() + nonceSize;
    int written = 0;
    int finalWritten = 0;
    // The steps run left to right and stop at the first failure. Empty plaintext skips the update,
    // but the final step still runs, since the tag can be read only after it.
    if (!addAuthenticatedData(context->get(), authenticatedData) ||
        (!plaintext.empty() &&
         EVP_EncryptUpdate(context->get(), out, &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1) ||
        EVP_EncryptFinal_ex(context->get(), out + written, &finalWritten) != 1 ||
        EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_AEAD_GET_TAG, tagSize, out + plaintext.size()) != 1) {
        return std::unexpected(libraryError());
    }
    return combined;
}

std::expected<fnd::Data, fnd::Error> open(std::span<const std::uint8_t> combined, const SymmetricKey& key,
                                          std::span<const std::uint8_t> authenticatedData) {
    // The shortest valid input is 28 bytes, an empty message. This also keeps the unsigned
    // subtraction for the ciphertext length from wrapping.
    if (combined.size() < nonceSize + tagSize) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    if (tooLong(combined, authenticatedData)) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    auto context = makeContext(false, key, combined.data());
    if (!context) {
        return std::unexpected(context.error());
    }
    std::span<const std::uint8_t> ciphertext = combined.subspan(nonceSize, combined.size() - nonceSize - tagSize);
    // The tag must be set before the final step; the library takes it as writable memory but only reads it.
    std::array<std::uint8_t, tagSize> tag;
    std::memcpy(tag.data(), combined.data() + combined.size() - tagSize, tagSize);
    fnd::Data plaintext(ciphertext.size());
    int written = 0;
    int finalWritten = 0;
    if (!addAuthenticatedData(context->get(), authenticatedData) ||
        (!ciphertext.empty() && EVP_DecryptUpdate(context->get(), plaintext.data(), &written, ciphertext.data(),
                                                  static_cast<int>(ciphertext.size())) != 1) ||
        EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_AEAD_SET_TAG, tagSize, tag.data()) != 1) {
        return std::unexpected(libraryError());
    }
    // The final step compares the tags. Until it succeeds the buffer holds unauthenticated
    // plaintext, so on failure it is wiped and not returned.
    if (EVP_DecryptFinal_ex(context->get(), plaintext.data() + written, &finalWritten) != 1) {
        // Otherwise the stale entry could turn up as the reason in a later libraryError.
        ERR_clear_error();
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return std::unexpected(CryptoError::make(CryptoError::authenticationFailure));
    }
    return plaintext;
}

} // namespace sec::ChaChaPoly
