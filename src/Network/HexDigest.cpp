/*
 * Hashes the bytes and writes the digest as text; an empty span is valid input as well.
 */
#include "Network/HexDigest.h"

#include "security/Digest.h"

namespace brivant {

std::string sha256HexDigest(std::span<const std::uint8_t> bytes) {
    return sec::lowercaseHex(sec::sha256(bytes));
}

std::string md5HexDigest(std::span<const std::uint8_t> bytes) {
    return sec::lowercaseHex(sec::md5(bytes));
}

} // namespace brivant
