/*
 * Checks P-521 key generation, key agreement and the X9.63 byte form. An uncompressed public key
 * is the byte 04, then X, then Y; a private key adds the scalar, and each number takes 66 bytes.
 * The tests use freshly generated keys, so they compare relations between results and not fixed
 * bytes.
 */
#include "security/P521.h"

#include <gtest/gtest.h>

TEST(P521, TwoGeneratedKeysAgreeOnOneSharedSecret) {
    auto alice = sec::P521::PrivateKey::generate();
    auto bob = sec::P521::PrivateKey::generate();
    ASSERT_TRUE(alice && bob);
    auto aliceSecret = alice->sharedSecret(bob->publicKey());
    auto bobSecret = bob->sharedSecret(alice->publicKey());
    ASSERT_TRUE(aliceSecret && bobSecret);
    // 521 bits need 66 bytes, since 65 bytes hold just 520. The size stays at 66 even when the
    // leading byte is zero.
    EXPECT_EQ(aliceSecret->size(), 66u);
    EXPECT_EQ(*aliceSecret, *bobSecret);
    // Guards against an agreement that ignores the peer's key: the same private key with another
    // public key must give another secret.
    EXPECT_NE(*aliceSecret, alice->sharedSecret(alice->publicKey()).value());
}

TEST(P521, X963RepresentationRoundTripsAndKeepsTheKey) {
    auto key = sec::P521::PrivateKey::generate().value();
    fnd::Data representation = key.x963Representation();
    // 1 + 3 × 66 = 199. The first 133 bytes, 1 + 2 × 66, are exactly the public key's own
    // representation.
    ASSERT_EQ(representation.size(), 199u);
    EXPECT_EQ(representation[0], 0x04);
    EXPECT_EQ(fnd::Data(representation.begin(), representation.begin() + 133), key.publicKey().x963Representation());

    auto restored = sec::P521::PrivateKey::fromX963(representation);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->x963Representation(), representation);
    // The agreement with itself is how the cache key is derived: it must survive the round trip.
    EXPECT_EQ(restored->sharedSecret(restored->publicKey()).value(), key.sharedSecret(key.publicKey()).value());

    auto peer = sec::P521::PublicKey::fromX963(key.publicKey().x963Representation());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->x963Representation(), key.publicKey().x963Representation());
}

TEST(P521, MalformedRepresentationsAreRejected) {
    fnd::Data good = sec::P521::PrivateKey::generate().value().x963Representation();
    // Returns a copy with the lowest bit of one byte flipped. The length stays right, so the
    // content has to be the reason for refusal.
    auto changed = [&](std::size_t index) {
        fnd::Data bytes = good;
        bytes[index] ^= 0x01;
        return bytes;
    };
    EXPECT_FALSE(sec::P521::PrivateKey::fromX963(changed(0)));   // not an uncompressed point
    EXPECT_FALSE(sec::P521::PrivateKey::fromX963(changed(100))); // point off the curve
    EXPECT_FALSE(sec::P521::PrivateKey::fromX963(changed(198))); // scalar of another point
    EXPECT_FALSE(sec::P521::PrivateKey::fromX963(fnd::Data(good.begin(), good.end() - 1)));
    // The full 199-byte private form is refused as a public key, although its first 133 bytes are
    // a valid one. The length must match exactly.
    EXPECT_FALSE(sec::P521::PublicKey::fromX963(fnd::Data(good.begin(), good.end())));
    EXPECT_FALSE(sec::P521::PublicKey::fromX963(fnd::Data(good.begin(), good.begin() + 133 - 1)));
}

TEST(P521, GeneratedKeysAreCompactRepresentable) {
    // y ≤ p − y for p = 2^521 − 1 means y < 2^520: the first byte of the 66-byte Y coordinate is zero.
    for (int i = 0; i < 8; ++i) {
        fnd::Data representation = sec::P521::PrivateKey::generate().value().x963Representation();
        // Index 67 is the first byte of Y, after the 04 and the 66 bytes of X. A generator without
        // this rule would pass for about half its keys, so eight in a row would slip through about
        // once in 256 runs.
        EXPECT_EQ(representation[1 + 66], 0x00) << "key " << i;
    }
}
