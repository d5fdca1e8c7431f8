#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

struct evp_pkey_st;

namespace sec {

// P-521 elliptic-curve Diffie-Hellman keys in the ANSI X9.63 forms the keychain keeps.
namespace P521 {
inline constexpr std::size_t coordinateSize = 66;
inline constexpr std::size_t publicKeyX963Size = 1 + 2 * coordinateSize;              // 04 ‖ X ‖ Y
inline constexpr std::size_t privateKeyX963Size = publicKeyX963Size + coordinateSize; // 04 ‖ X ‖ Y ‖ d
inline constexpr std::size_t sharedSecretSize = coordinateSize;

class PublicKey {
public:
    static std::expected<PublicKey, fnd::Error> fromX963(std::span<const std::uint8_t> representation);
    fnd::Data x963Representation() const;

private:
    friend class PrivateKey;
    explicit PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> key_;
};

class PrivateKey {
public:
    // Compact-representable keys have the smaller of y and p − y as their public y coordinate.
    static std::expected<PrivateKey, fnd::Error> generate(bool compactRepresentable = true);
    // Rejects a representation whose scalar does not belong to its public point.
    static std::expected<PrivateKey, fnd::Error> fromX963(std::span<const std::uint8_t> representation);

    // Holds the secret scalar: the caller keeps it as secret as the key.
    fnd::Data x963Representation() const;
    PublicKey publicKey() const;
    // The X coordinate of the shared point, 66 bytes big-endian.
    std::expected<fnd::Data, fnd::Error> sharedSecret(const PublicKey& peer) const;

private:
    explicit PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> key_;
};
} // namespace P521

} // namespace sec
