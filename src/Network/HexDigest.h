#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brivant {

// Lower-case hexadecimal digests, two digits per byte: 64 characters for SHA-256, 32 for MD5.
std::string sha256HexDigest(std::span<const std::uint8_t> bytes);
// A checksum a server asks for; never for anything secret.
std::string md5HexDigest(std::span<const std::uint8_t> bytes);

} // namespace brivant
