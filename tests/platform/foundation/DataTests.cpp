/*
 * Pins Base64 conversion between byte buffers and text in both directions, and the malformed texts
 * for which decoding yields an empty optional instead of a partial result.
 */
#include "foundation/Data.h"

#include <gtest/gtest.h>

TEST(Data, Base64EncodesWithPaddingAndDecodesBack) {
    // The published test vectors of the Base64 standard.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(fnd::base64EncodedString(fnd::dataFromString(plain)), encoded) << plain;
        EXPECT_EQ(fnd::dataFromBase64(encoded), fnd::dataFromString(plain)) << encoded;
    }
    // The first three bytes, 00 FF FB, split into the six-bit groups 0, 15, 63 and 59, which the
    // alphabet writes as A, P, / and 7.
    fnd::Data bytes{0x00, 0xFF, 0xFB, 0xEF, 0x80, 0x7F};
    EXPECT_EQ(fnd::base64EncodedString(bytes), "AP/774B/");
    EXPECT_EQ(fnd::dataFromBase64("AP/774B/"), bytes);
}

TEST(Data, Base64RejectsWhatThePlatformRejects) {
    for (const char* text : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_", "=Zm9"}) {
        EXPECT_EQ(fnd::dataFromBase64(text), std::nullopt) << text;
    }
}
