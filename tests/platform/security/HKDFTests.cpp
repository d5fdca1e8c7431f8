/*
 * Checks SHA-256 key derivation against the published vectors and at the limits of the output
 * length. Inputs are built from repeated bytes or from counting ranges, and the derived key's
 * bytes are compared with decoded hex. A length that cannot be produced comes back as a failed
 * result.
 */
#include "security/HKDF.h"

#include "support/Hex.h"

#include <gtest/gtest.h>

#include <numeric>

using testsupport::bytesFromHex;

namespace {
// Yields count consecutive byte values from first on: range(0xf0, 10) is f0 to f9. The longest
// range used, 80 bytes from 0xb0, ends exactly at 0xff, so no range here wraps.
fnd::Data range(std::uint8_t first, std::size_t count) {
    fnd::Data bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}
} // namespace

// RFC 5869, appendix A, test cases 1 to 3 (SHA-256).
TEST(HKDF, MatchesRFC5869Vectors) {
    struct Case {
        fnd::Data ikm, salt, info;
        std::size_t length;
        std::string okm;
    };
    // Output is made in 32-byte blocks and cut to length. 42 bytes take two blocks and 82 take
    // three, so the cases also cover chaining and truncation. The last case leaves salt and info
    // empty.
    const std::vector<Case> cases{
        {fnd::Data(22, 0x0b), range(0x00, 13), range(0xf0, 10), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {range(0x00, 80), range(0x60, 80), range(0xb0, 80), 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f"
         "09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {fnd::Data(22, 0x0b),
         {},
         {},
         42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto key = sec::hkdfSHA256(c.ikm, c.salt, c.info, c.length);
        ASSERT_TRUE(key) << "case " << i + 1;
        EXPECT_EQ(fnd::Data(key->bytes().begin(), key->bytes().end()), bytesFromHex(c.okm)) << "case " << i + 1;
    }
}

TEST(HKDF, RejectsOutputLengthsOutsideTheRFCRange) {
    const fnd::Data ikm(22, 0x0b);
    EXPECT_FALSE(sec::hkdfSHA256(ikm, {}, {}, 0));
    // The block counter is a single byte that starts at 1, so 255 blocks of 32 bytes, 8160 in all,
    // is the most that can be derived. 8161 must fail while 8160 still works.
    EXPECT_FALSE(sec::hkdfSHA256(ikm, {}, {}, 255 * 32 + 1));
    EXPECT_TRUE(sec::hkdfSHA256(ikm, {}, {}, 255 * 32));
}
