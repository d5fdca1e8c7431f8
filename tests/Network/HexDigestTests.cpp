#include "Network/HexDigest.h"

#include "foundation/Data.h"

#include <gtest/gtest.h>

// Bytes below 16 (0x01 in SHA-256 of "abc", 0x00 and 0x0c in the MD5s) keep their leading zero.
TEST(HexDigest, PublishedVectorsInLowerCaseWithLeadingZeros) {
    struct Case {
        const char* input;
        const char* sha256;
        const char* md5;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "900150983cd24fb0d6963f7d28e17f72"},
        {"a", "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb", "0cc175b9c0f1b6a831c399e269772661"},
    };
    for (const Case& c : cases) {
        fnd::Data data = fnd::dataFromString(c.input);
        EXPECT_EQ(brivant::sha256HexDigest(data), c.sha256) << c.input;
        EXPECT_EQ(brivant::md5HexDigest(data), c.md5) << c.input;
    }
}
