/*
 * Owns key bytes and wipes them with OPENSSL_cleanse, a call the compiler does not drop as a dead
 * store.
 */
#include "security/SymmetricKey.h"

#include "security/SecureRandom.h"

#include <openssl/crypto.h>

#include <utility>

namespace sec {

std::expected<SymmetricKey, fnd::Error> SymmetricKey::generate(std::size_t byteCount) {
    auto bytes = randomBytes(byteCount);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    SymmetricKey key(*bytes);
    // The key holds its own copy by now, so this buffer is wiped before it is freed.
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
}

SymmetricKey::SymmetricKey(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

SymmetricKey::SymmetricKey(const SymmetricKey& other) : bytes_(other.bytes_) {}

SymmetricKey::SymmetricKey(SymmetricKey&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
}

SymmetricKey& SymmetricKey::operator=(SymmetricKey other) noexcept {
    // The by-value parameter leaves with the old bytes, and its destructor wipes them.
    std::swap(bytes_, other.bytes_);
    return *this;
}

SymmetricKey::~SymmetricKey() {
    if (!bytes_.empty()) {
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }
}

bool SymmetricKey::operator==(const SymmetricKey& other) const {
    // CRYPTO_memcmp reads one length from both sides, so sizes must match first.
    return bytes_.size() == other.bytes_.size() &&
           CRYPTO_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

} // namespace sec
