#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace sec {

using SHA256Digest = std::array<std::uint8_t, 32>;
using MD5Digest = std::array<std::uint8_t, 16>;

SHA256Digest sha256(std::span<const std::uint8_t> bytes);
// Only for checksums that a server asks for; never for anything secret.
MD5Digest md5(std::span<const std::uint8_t> bytes);

// Two lower-case hexadecimal digits per byte, no separator.
std::string lowercaseHex(std::span<const std::uint8_t> bytes);

} // namespace sec
