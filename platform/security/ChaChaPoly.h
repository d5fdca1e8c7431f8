#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "security/SymmetricKey.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace sec {

// ChaCha20-Poly1305 (RFC 8439) in the platform's combined form: nonce (12) ‖ ciphertext ‖ tag (16).
namespace ChaChaPoly {
inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
using Nonce = std::array<std::uint8_t, nonceSize>;

// Seals under a fresh random nonce.
std::expected<fnd::Data, fnd::Error> seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key,
                                          std::span<const std::uint8_t> authenticatedData = {});
// A nonce must never be used twice with one key; this form exists for known-answer checks.
std::expected<fnd::Data, fnd::Error> seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key,
                                          const Nonce& nonce, std::span<const std::uint8_t> authenticatedData = {});
// Fails with authenticationFailure for a wrong key, changed bytes or different authenticated data.
std::expected<fnd::Data, fnd::Error> open(std::span<const std::uint8_t> combined, const SymmetricKey& key,
                                          std::span<const std::uint8_t> authenticatedData = {});
} // namespace ChaChaPoly

} // namespace sec
