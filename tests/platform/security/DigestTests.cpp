/*
 * Compares the SHA-256 and MD5 functions with published vectors and checks the hex formatting on
 * its own. Each digest test passes its table and a small lambda to expectDigests, which hashes
 * every input and compares the lowercase hex text. A fault in the hex helper would therefore show
 * up in the digest tests too.
 */
#include "security/Digest.h"

#include "foundation/Data.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct DigestCase {
    std::string input;
    std::string expected;
};

// The digest is a template parameter, so functions with different result types can share this
// loop, provided lowercaseHex accepts the result.
void expectDigests(const std::vector<DigestCase>& cases, auto digest) {
    for (const auto& c : cases) {
        EXPECT_EQ(sec::lowercaseHex(digest(fnd::dataFromString(c.input))), c.expected) << '"' << c.input << '"';
    }
}
} // namespace

TEST(Digest, SHA256MatchesNISTVectors) {
    // The lengths probe the padding, which needs at least 9 bytes in 64-byte blocks. The 56-byte
    // message no longer fits in one block (56 + 9 = 65), and the million letters run through many.
    expectDigests({{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                   {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                   {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                   {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
                  [](const fnd::Data& d) { return sec::sha256(d); });
}

TEST(Digest, MD5MatchesRFC1321Suite) {
    expectDigests(
        {{"", "d41d8cd98f00b204e9800998ecf8427e"},
         {"a", "0cc175b9c0f1b6a831c399e269772661"},
         {"abc", "900150983cd24fb0d6963f7d28e17f72"},
         {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
         {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
         {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a"}},
        [](const fnd::Data& d) { return sec::md5(d); });
}

TEST(Digest, HexKeepsLeadingZerosAndUsesLowerCase) {
    // 0x00, 0x01 and 0x0f would each lose a digit if bytes were printed without padding, giving
    // text of the wrong length.
    const fnd::Data bytes{0x00, 0x01, 0x0f, 0x10, 0xab, 0xff};
    EXPECT_EQ(sec::lowercaseHex(bytes), "00010f10abff");
    EXPECT_EQ(sec::lowercaseHex(fnd::Data{}), "");
}
