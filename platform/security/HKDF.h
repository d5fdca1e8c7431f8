#pragma once

#include "foundation/Error.h"
#include "security/SymmetricKey.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace sec {

// HKDF over SHA-256 (RFC 5869): extract with the salt (empty means none), then expand with the info.
std::expected<SymmetricKey, fnd::Error> hkdfSHA256(std::span<const std::uint8_t> inputKeyMaterial,
                                                   std::span<const std::uint8_t> salt,
                                                   std::span<const std::uint8_t> info, std::size_t outputByteCount);

} // namespace sec
