/*
 * Computes one-shot digests through the library's EVP interface and turns bytes into hexadecimal
 * text.
 */
#include "security/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace sec {
namespace {
// N must be the digest length of the given type, as in 32 for SHA-256 and 16 for MD5; any other
// length throws.
template <std::size_t N> std::array<std::uint8_t, N> digest(const EVP_MD* type, std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    // Fails only when the library cannot allocate or lacks the algorithm: not a recoverable condition.
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, type, nullptr) != 1 || length != N) {
        throw std::runtime_error("digest unavailable");
    }
    return out;
}
} // namespace

SHA256Digest sha256(std::span<const std::uint8_t> bytes) {
    return digest<32>(EVP_sha256(), bytes);
}

MD5Digest md5(std::span<const std::uint8_t> bytes) {
    return digest<16>(EVP_md5(), bytes);
}

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // The high half goes first: 0x3f becomes "3", then "f".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

} // namespace sec
