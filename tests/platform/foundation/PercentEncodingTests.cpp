/*
 * Tests percent encoding and decoding of UTF-8 text. The character sets are checked by encoding
 * each ASCII character alone and collecting those that come back unchanged, so a set with one
 * character too many fails just like a set with one missing. Both directions give an optional
 * result, which is empty when the bytes are not valid UTF-8 or an escape is malformed.
 */
#include "foundation/PercentEncoding.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using fnd::URLCharacterSet;

// Every ASCII character a set leaves unencoded, in code order.
std::string keptCharacters(const URLCharacterSet& set) {
    std::string kept;
    for (int c = 0; c < 128; ++c) {
        std::string one(1, static_cast<char>(c));
        // A character is kept when it comes back as itself; otherwise it must become % and two
        // upper-case hex digits, for example %20 for a space.
        auto encoded = fnd::addingPercentEncoding(one, set);
        EXPECT_TRUE(encoded.has_value());
        if (encoded == one)
            kept += one;
        else
            EXPECT_EQ(encoded, fmt::format("%{:02X}", c));
    }
    return kept;
}

TEST(PercentEncoding, EachSetKeepsExactlyItsCharacters) {
    // Walks the characters in code order, as keptCharacters() does, so the order inside extra does
    // not matter.
    auto alnumWith = [](std::string extra) {
        std::string result;
        for (int c = 0; c < 128; ++c) {
            bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (alnum || extra.find(static_cast<char>(c)) != std::string::npos)
                result += static_cast<char>(c);
        }
        return result;
    };
    struct Case {
        const char* name;
        URLCharacterSet set;
        std::string kept;
    };
    const Case cases[] = {
        {"alphanumerics", URLCharacterSet::alphanumerics(), alnumWith("")},
        {"unreserved", URLCharacterSet::unreserved(), alnumWith("-._~")},
        {"user", URLCharacterSet::urlUserAllowed(), alnumWith("!$&'()*+,-.;=_~")},
        {"password", URLCharacterSet::urlPasswordAllowed(), alnumWith("!$&'()*+,-.;=_~")},
        {"host", URLCharacterSet::urlHostAllowed(), alnumWith("!$&'()*+,-.:;=[]_~")},
        {"path", URLCharacterSet::urlPathAllowed(), alnumWith("!$&'()*+,-./:=@_~")},
        {"query", URLCharacterSet::urlQueryAllowed(), alnumWith("!$&'()*+,-./:;=?@_~")},
        {"fragment", URLCharacterSet::urlFragmentAllowed(), alnumWith("!$&'()*+,-./:;=?@_~")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptCharacters(c.set), c.kept) << c.name;
}

TEST(PercentEncoding, PathOrQueryUnionEncodesTemplateCharacters) {
    // The query set already holds each path character and adds ; and ?, which the path set alone
    // would encode.
    auto set = URLCharacterSet::urlPathAllowed() | URLCharacterSet::urlQueryAllowed();
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"items/{list.id}", "items/%7Blist.id%7D"}, {"a b#c", "a%20b%23c"}, {"50%", "50%25"}, {"x|y", "x%7Cy"},
        {"/p;q?a=1&b=ü", "/p;q?a=1&b=%C3%BC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnd::addingPercentEncoding(c.text, set), c.encoded) << c.text;
}

TEST(PercentEncoding, InvalidUTF8CannotBeEncoded) {
    // In order: a lead byte without its continuation, a byte UTF-8 never uses, an overlong slash,
    // a surrogate, and a code point above U+10FFFF.
    for (const char* text : {"\xC3", "a\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_EQ(fnd::addingPercentEncoding(text, URLCharacterSet::unreserved()), std::nullopt) << text;
    EXPECT_EQ(fnd::addingPercentEncoding("\xF0\x9F\x98\x80", URLCharacterSet::unreserved()), "%F0%9F%98%80");
}

TEST(PercentEncoding, RemovingDecodesOrFailsOnBadSequences) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"%41%c3%bc", "A\u00fc"}, {"1+1", "1+1"},        {"%2525", "%25"},      {"", ""},
        {"%", std::nullopt},      {"a%4", std::nullopt}, {"%zz", std::nullopt}, {"%FF", std::nullopt},
    };
    // Decoding runs once, so %2525 gives %25 and not %. A plus sign stays a plus, and %FF fails
    // because the decoded byte is not valid UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(fnd::removingPercentEncoding(c.text), c.decoded) << c.text;
}

} // namespace
