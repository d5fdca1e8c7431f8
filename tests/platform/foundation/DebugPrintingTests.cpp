/*
 * Fixes the text form that values take in debug output: strings are quoted and escaped, maps are
 * printed in brackets with sorted keys, and debugPrint sends the quoted form of its text to the
 * log as a single line.
 */
#include "foundation/Boxed.h"
#include "foundation/DebugPrinting.h"
#include "foundation/Number.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(DebugPrinting, QuotesAndEscapesText) {
    // The text with a NUL passes its length of 4, because construction from a plain literal would
    // stop before that byte. Other control characters become a hexadecimal escape, while UTF-8
    // bytes pass unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir)", R"("C:\\dir")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {std::string("nul\0", 4), R"("nul\0")"},
        {"esc\x1b", R"("esc\u{1B}")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(fnd::debugQuoted(text), quoted) << text;
    }
}

TEST(DebugPrinting, DescribesMapsWithSortedQuotedKeys) {
    EXPECT_EQ(fnd::debugDescription(fnd::Any::Map{}), "[:]");
    // The double 2.0 keeps its fraction so that it differs from an integer, dates stand without
    // quotes, and a boxed string prints like a plain one.
    fnd::Any::Map map{{"b", fnd::Any("two")},
                      {"a", fnd::Any(1)},
                      {"c", fnd::Any(true)},
                      {"d", fnd::Any(1.5)},
                      {"e", fnd::Any(fnd::Any::List{fnd::Any(2.0), fnd::Any("x")})},
                      {"f", fnd::Any(fnd::Any::Map{})},
                      {"g", fnd::Any()},
                      {"h", fnd::Any(fnd::Date::fromTimeIntervalSince1970(1709296205))},
                      {"i", fnd::Any(fnd::makeString("boxed"))},
                      {"q\"", fnd::Any("a\\b")}};
    EXPECT_EQ(fnd::debugDescription(map),
              R"(["a": 1, "b": "two", "c": true, "d": 1.5, "e": [2.0, "x"], "f": [:], "g": nil, )"
              R"("h": 2024-03-01 12:30:05 +0000, "i": "boxed", "q\"": "a\\b"])");
}

TEST(DebugPrinting, PrintsTheQuotedFormAsOneLine) {
    testsupport::LogCapture capture;
    fnd::debugPrint(R"(Event: x, Parameters: ["k": "v"])");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].message, R"("Event: x, Parameters: [\"k\": \"v\"]")");
}
