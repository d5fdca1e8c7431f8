/*
 * Checks authenticated encryption against the published vector, against damaged input and against
 * wrong sizes. The file-level constants hold the vector in separate pieces, and rfcCombined joins
 * them into the single box that seal returns and open takes: nonce, ciphertext, tag. Seal is
 * tested with a given nonce, which makes its output predictable, and without one, where the output
 * must differ from call to call. Failures come back as error values in the result.
 */
#include "security/ChaChaPoly.h"

#include "security/CryptoError.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::bytesFromHex;

namespace {
// RFC 8439, section 2.8.2.
const std::string rfcPlaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                                 "the future, sunscreen would be it.";
const auto rfcKey = bytesFromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
const auto rfcNonce = bytesFromHex("070000004041424344454647");
const auto rfcAAD = bytesFromHex("50515253c0c1c2c3c4c5c6c7");
const auto rfcCiphertext = bytesFromHex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
                                        "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
                                        "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                                        "3ff4def08e4b7a9de576d26586cec64b6116");
const auto rfcTag = bytesFromHex("1ae10b594f09e26a7e902ecbd0600691");

// The copy is bounded by the input and not by the nonce, so bytes must not be longer than the
// nonce. rfcNonce has 12 bytes.
sec::ChaChaPoly::Nonce nonceFrom(const fnd::Data& bytes) {
    sec::ChaChaPoly::Nonce nonce;
    std::copy(bytes.begin(), bytes.end(), nonce.begin());
    return nonce;
}

// Builds 12 bytes of nonce, 114 of ciphertext and 16 of tag, 142 in all. The order matters,
// because open finds the parts by position.
fnd::Data rfcCombined() {
    fnd::Data combined = rfcNonce;
    combined.insert(combined.end(), rfcCiphertext.begin(), rfcCiphertext.end());
    combined.insert(combined.end(), rfcTag.begin(), rfcTag.end());
    return combined;
}
} // namespace

TEST(ChaChaPoly, SealMatchesRFC8439VectorInCombinedForm) {
    auto sealed = sec::ChaChaPoly::seal(fnd::dataFromString(rfcPlaintext), sec::SymmetricKey(rfcKey),
                                        nonceFrom(rfcNonce), rfcAAD);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(*sealed, rfcCombined());
}

TEST(ChaChaPoly, OpenRecoversRFC8439Plaintext) {
    auto opened = sec::ChaChaPoly::open(rfcCombined(), sec::SymmetricKey(rfcKey), rfcAAD);
    ASSERT_TRUE(opened);
    EXPECT_EQ(fnd::stringFromData(*opened), rfcPlaintext);
}

TEST(ChaChaPoly, AnyChangedByteWrongKeyOrWrongAADFailsAuthentication) {
    const sec::SymmetricKey key(rfcKey);
    const fnd::Data combined = rfcCombined();
    // One byte in each region: nonce, ciphertext, tag.
    for (std::size_t index : {std::size_t{0}, std::size_t{12}, combined.size() / 2, combined.size() - 1}) {
        fnd::Data changed = combined;
        changed[index] ^= 0x01;
        auto opened = sec::ChaChaPoly::open(changed, key, rfcAAD);
        ASSERT_FALSE(opened) << "byte " << index;
        EXPECT_EQ(opened.error(), sec::CryptoError::make(sec::CryptoError::authenticationFailure));
    }
    fnd::Data otherKey = rfcKey;
    // One flipped bit in the last key byte keeps the length valid, so the failure comes from the
    // key's value and not from its size.
    otherKey[31] ^= 0x80;
    EXPECT_FALSE(sec::ChaChaPoly::open(combined, sec::SymmetricKey(otherKey), rfcAAD));
    // Leaving out the additional data must fail just as wrong data does, since the tag covers it.
    EXPECT_FALSE(sec::ChaChaPoly::open(combined, key));
}

TEST(ChaChaPoly, FreshNonceEverySealAndRoundTripWithoutAAD) {
    auto key = sec::SymmetricKey::generate();
    ASSERT_TRUE(key);
    const fnd::Data plaintext = fnd::dataFromString("{\"cached\":true}");
    auto first = sec::ChaChaPoly::seal(plaintext, *key);
    auto second = sec::ChaChaPoly::seal(plaintext, *key);
    ASSERT_TRUE(first && second);
    // The ciphertext is as long as the plaintext: 12 + 15 + 16 = 43 bytes here.
    EXPECT_EQ(first->size(), 12 + plaintext.size() + 16);
    // The first 12 bytes are the nonce. A repeat under the same key would break the cipher's
    // secrecy, so two seals of the same text must differ there.
    EXPECT_FALSE(std::equal(first->begin(), first->begin() + 12, second->begin()));
    EXPECT_EQ(sec::ChaChaPoly::open(*first, *key).value(), plaintext);
    EXPECT_EQ(sec::ChaChaPoly::open(*second, *key).value(), plaintext);

    auto empty = sec::ChaChaPoly::seal(fnd::Data{}, *key);
    ASSERT_TRUE(empty);
    // With nothing to encrypt, the nonce and tag remain: 12 + 16 = 28, the smallest box that can
    // be opened.
    EXPECT_EQ(empty->size(), 28u);
    EXPECT_EQ(sec::ChaChaPoly::open(*empty, *key).value(), fnd::Data{});
}

TEST(ChaChaPoly, RejectsShortBoxesAndWrongKeySizes) {
    auto key = sec::SymmetricKey::generate().value();
    // 27 bytes is one short of nonce plus tag, so the box is refused for its size before any
    // authentication.
    EXPECT_EQ(sec::ChaChaPoly::open(fnd::Data(27), key).error().code(), sec::CryptoError::incorrectParameterSize);
    // A 16-byte key can be generated. Its size is refused when the cipher uses it, in seal and in
    // open alike.
    auto shortKey = sec::SymmetricKey::generate(16).value();
    EXPECT_EQ(sec::ChaChaPoly::seal(fnd::Data{1, 2, 3}, shortKey).error().code(), sec::CryptoError::incorrectKeySize);
    // 40 bytes is long enough to be a box, which leaves the key size as the reason for the error.
    EXPECT_EQ(sec::ChaChaPoly::open(fnd::Data(40), shortKey).error().code(), sec::CryptoError::incorrectKeySize);
}
