/*
 * Tests compiling patterns, finding matches, replacing them and reporting errors. Ranges passed in
 * and returned count UTF-16 code units, so positions need not equal byte offsets in the text.
 * Options are a bit mask fixed at creation, which yields either an expression or an error.
 */
#include "foundation/RegularExpression.h"

#include <gtest/gtest.h>

using fnd::Range;
using fnd::RegularExpression;

namespace {

RegularExpression compile(std::string_view pattern, std::uint32_t options = 0) {
    auto expression = RegularExpression::create(pattern, options);
    EXPECT_TRUE(expression) << pattern;
    return std::move(*expression);
}

std::vector<Range> matchRanges(const RegularExpression& expression, std::string_view text,
                               std::optional<Range> range = std::nullopt) {
    std::vector<Range> ranges;
    for (const auto& match : expression.matches(text, range)) {
        ranges.push_back(match.range());
    }
    return ranges;
}

} // namespace

// Each row counts matches without and then with one option bit, and the two counts differ, so a
// bit that is ignored shows up. Bit 64, for example, changes the word boundary rules: without it
// the t in "can't" stands alone and matches once, with it the apostrophe does not split the word.
TEST(RegularExpression, EachOptionBitChangesTheOutcome) {
    struct Case {
        std::uint32_t option;
        const char* pattern;
        const char* text;
        std::size_t without;
        std::size_t with;
    };
    const Case cases[] = {
        {1, "abc", "xABCx", 0, 1},      {2, "a b  # letters", "ab", 0, 1}, {4, "a{2}", "a{2}", 0, 1},
        {8, "a.c", "a\nc", 0, 1},       {16, "^b$", "a\nb\nc", 0, 1},      {32, "a.c", "a\rc", 0, 1},
        {64, "\\bt\\b", "can't", 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compile(c.pattern).numberOfMatches(c.text), c.without) << c.option;
        EXPECT_EQ(compile(c.pattern, c.option).numberOfMatches(c.text), c.with) << c.option;
    }
    // A bit outside the tested ones neither stops compilation nor gets lost from options().
    EXPECT_EQ(compile("abc", 1u << 20).options(), 1u << 20);
}

TEST(RegularExpression, RangesCountUtf16UnitsAcrossAstralCharacters) {
    const auto letters = compile("[ab]");
    // The emoji takes two units, so a is at 2, the second emoji fills 3 and 4, and b is at 5.
    EXPECT_EQ(matchRanges(letters, "\U0001F600a\U0001F600b"), (std::vector<Range>{{2, 1}, {5, 1}}));

    const auto groups = compile("(\\d+)-(x)?(\U0001F600)");
    EXPECT_EQ(groups.numberOfCaptureGroups(), 3u);
    const auto match = groups.firstMatch("\u00E9\U0001F60012-\U0001F600");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->numberOfRanges(), 4u);
    // The accented letter is one unit and the emoji two, so the match starts at 3; "12-" and the
    // last emoji give length 5.
    EXPECT_EQ(match->range(), (Range{3, 5}));
    EXPECT_EQ(match->range(1), (Range{3, 2}));
    EXPECT_FALSE(match->range(2).found()) << "a group that took no part";
    EXPECT_EQ(match->range(3), (Range{6, 2}));
    EXPECT_FALSE(match->range(9).found());
}

TEST(RegularExpression, SearchesStayInsideTheirRange) {
    const auto a = compile("a");
    EXPECT_EQ(matchRanges(a, "aaaa", Range{1, 2}), (std::vector<Range>{{1, 1}, {2, 1}}));
    EXPECT_EQ(compile("^a$").rangeOfFirstMatch("bab", Range{1, 1}), (Range{1, 1})) << "anchors at the range's ends";
    EXPECT_EQ(a.rangeOfFirstMatch("bbb"), Range{});
    EXPECT_TRUE(matchRanges(a, "aaaa", Range{3, 2}).empty()) << "a range past the end finds nothing";
    EXPECT_TRUE(matchRanges(a, "aaaa", Range{5, 0}).empty());
    // The pattern matches empty text before a, before b and at the end, so the search has to step
    // forward after each empty match.
    EXPECT_EQ(matchRanges(compile("x*"), "ab"), (std::vector<Range>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(RegularExpression, WholeTextMatches) {
    const auto digits = compile("\\d+");
    EXPECT_TRUE(digits.matchesEntireText("123"));
    EXPECT_FALSE(digits.matchesEntireText("123a"));
    EXPECT_FALSE(digits.matchesEntireText(""));
    EXPECT_TRUE(compile("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}$").matchesEntireText("a.b@example.com"));
}

TEST(RegularExpression, Replacement) {
    const auto mail = compile("(\\w+)@(\\w+)");
    EXPECT_EQ(mail.stringByReplacingMatches("bob@home, \U0001F600 eve@work", "$2 at $1 \\$"),
              "home at bob $, \U0001F600 work at eve $");
    // The range starts after "bob@", so what is left of the first pair no longer matches and is
    // copied as it stands.
    EXPECT_EQ(mail.stringByReplacingMatches("bob@home eve@work", "X", Range{4, 13}), "bob@home X");
    // The template names a group that does not exist, and the text comes back unchanged.
    EXPECT_EQ(mail.stringByReplacingMatches("bob@home", "$9"), "bob@home");
    EXPECT_EQ(mail.stringByReplacingMatches("nothing here", "X"), "nothing here");
}

TEST(RegularExpression, PatternsThatDoNotCompileGiveAnError) {
    const auto broken = RegularExpression::create("(unclosed");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().domain(), RegularExpression::errorDomain);
    EXPECT_EQ(broken.error().code(), RegularExpression::invalidPatternCode);
    // With metacharacters ignored the parenthesis is a literal, so the same pattern compiles.
    EXPECT_TRUE(RegularExpression::create("(unclosed", RegularExpression::ignoreMetacharacters));
}
