/*
 * Creates, imports and exports P-521 keys in X9.63 form and computes Diffie-Hellman secrets with
 * them. Imports of both kinds go through keyFromX963, which checks the layout, builds the key and
 * then has the library validate it. Exports read the numbers back from the key and write them at
 * fixed width, so the private form is the public form followed by the scalar.
 */
#include "security/P521.h"

#include "security/OpenSSLHandles.h"

#include <openssl/core_names.h>

#include <cstring>

namespace sec::P521 {
namespace {
using detail::BigNum;
using detail::libraryError;
using detail::PKeyContext;

// Takes over the caller's reference. A null key gives a pointer that tests false, which generate
// relies on.
std::shared_ptr<EVP_PKEY> own(EVP_PKEY* key) {
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// The library allocates the number because value starts as null, and the handle then owns it. On
// failure it stays null, which callers test for.
BigNum bigNumParam(const EVP_PKEY* key, const char* name) {
    BIGNUM* value = nullptr;
    EVP_PKEY_get_bn_param(key, name, &value);
    return BigNum(value);
}

// Pads with leading zeros, so a small number still fills its whole field and the offsets stay
// fixed. On failure out has already grown, so callers discard it.
bool appendPadded(fnd::Data& out, const BigNum& value) {
    std::size_t at = out.size();
    out.resize(at + coordinateSize);
    return value && BN_bn2binpad(value.get(), out.data() + at, coordinateSize) == static_cast<int>(coordinateSize);
}

fnd::Data publicX963(const EVP_PKEY* key) {
    // 0x04 marks an uncompressed point: x and y follow in full.
    fnd::Data out{0x04};
    out.reserve(publicKeyX963Size);
    if (!appendPadded(out, bigNumParam(key, OSSL_PKEY_PARAM_EC_PUB_X)) ||
        !appendPadded(out, bigNumParam(key, OSSL_PKEY_PARAM_EC_PUB_Y))) {
        return {};
    }
    return out;
}

// y ≤ p − y with p = 2^521 − 1.
bool isCompactRepresentable(const EVP_PKEY* key) {
    // In small numbers, with p = 7, y = 3 passes because 3 ≤ 4, and y = 4 fails because 4 > 3.
    BigNum y = bigNumParam(key, OSSL_PKEY_PARAM_EC_PUB_Y);
    BigNum prime(BN_new());
    BigNum mirrored(BN_new());
    // Setting bit 521 of a zero number gives 2^521, and taking away 1 gives p.
    if (!y || !prime || !mirrored || BN_set_bit(prime.get(), 521) != 1 || BN_sub_word(prime.get(), 1) != 1 ||
        BN_sub(mirrored.get(), prime.get(), y.get()) != 1) {
        return false;
    }
    return BN_cmp(y.get(), mirrored.get()) <= 0;
}

std::expected<std::shared_ptr<EVP_PKEY>, fnd::Error> keyFromX963(std::span<const std::uint8_t> representation,
                                                                 bool withPrivate) {
    std::size_t expected = withPrivate ? privateKeyX963Size : publicKeyX963Size;
    // The exact length is checked first, so reading the first byte and the fixed offsets below
    // stays in bounds.
    if (representation.size() != expected || representation[0] != 0x04) {
        return std::unexpected(CryptoError::make(CryptoError::incorrectParameterSize));
    }
    detail::ParamBuilder builder(OSSL_PARAM_BLD_new());
    BigNum scalar;
    if (withPrivate) {
        scalar.reset(BN_secure_new());
        // The scalar comes right after the public point.
        if (!scalar || BN_bin2bn(representation.data() + publicKeyX963Size, coordinateSize, scalar.get()) == nullptr) {
            return std::unexpected(libraryError());
        }
    }
    // The builder refers to the pushed data until the parameters are built, so scalar and
    // representation must live that long.
    if (!builder || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_secp521r1, 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, representation.data(),
                                         publicKeyX963Size) != 1 ||
        (withPrivate && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1)) {
        return std::unexpected(libraryError());
    }
    detail::Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* raw = nullptr;
    // From here on a failure is put down to the input, such as a point off the curve, and reported
    // as invalidParameter.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &raw, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) !=
            1) {
        return std::unexpected(libraryError(CryptoError::invalidParameter));
    }
    auto key = own(raw);
    // For a private key this also checks that the public point belongs to the scalar; for a public
    // key it checks the point alone.
    PKeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || (withPrivate ? EVP_PKEY_check(check.get()) : EVP_PKEY_public_check(check.get())) != 1) {
        return std::unexpected(libraryError(CryptoError::invalidParameter));
    }
    return key;
}
} // namespace

std::expected<PublicKey, fnd::Error> PublicKey::fromX963(std::span<const std::uint8_t> representation) {
    auto key = keyFromX963(representation, false);
    if (!key) {
        return std::unexpected(key.error());
    }
    return PublicKey(std::move(*key));
}

fnd::Data PublicKey::x963Representation() const {
    return publicX963(key_.get());
}

std::expected<PrivateKey, fnd::Error> PrivateKey::generate(bool compactRepresentable) {
    // About half of all keys are compact-representable, so this ends after two tries on average.
    for (;;) {
        auto key = own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", SN_secp521r1));
        if (!key) {
            return std::unexpected(libraryError());
        }
        // Without the compact requirement the first key is returned; otherwise an unsuitable one
        // is dropped and a new one generated.
        if (!compactRepresentable || isCompactRepresentable(key.get())) {
            return PrivateKey(std::move(key));
        }
    }
}

std::expected<PrivateKey, fnd::Error> PrivateKey::fromX963(std::span<const std::uint8_t> representation) {
    auto key = keyFromX963(representation, true);
    if (!key) {
        return std::unexpected(key.error());
    }
    return PrivateKey(std::move(*key));
}

fnd::Data PrivateKey::x963Representation() const {
    fnd::Data out = publicX963(key_.get());
    // An empty public part means its export failed, so nothing is appended and the result is empty
    // too.
    if (out.empty() || !appendPadded(out, bigNumParam(key_.get(), OSSL_PKEY_PARAM_PRIV_KEY))) {
        return {};
    }
    return out;
}

PublicKey PrivateKey::publicKey() const {
    // Passes on this key's own handle, private part included; the public export reads only x and y
    // from it.
    return PublicKey(key_);
}

std::expected<fnd::Data, fnd::Error> PrivateKey::sharedSecret(const PublicKey& peer) const {
    PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    std::size_t length = 0;
    // The 1 asks the library to validate the peer key. The derive call with a null buffer only
    // reports the size needed.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(context.get(), peer.key_.get(), 1) != 1 ||
        EVP_PKEY_derive(context.get(), nullptr, &length) != 1) {
        return std::unexpected(libraryError());
    }
    fnd::Data secret(length);
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1) {
        return std::unexpected(libraryError());
    }
    // The second call sets length to the bytes really written, so the buffer is cut to that.
    secret.resize(length);
    return secret;
}

} // namespace sec::P521
