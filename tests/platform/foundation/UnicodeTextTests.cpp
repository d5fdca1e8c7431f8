/*
 * Pins down how UTF-8 text is measured, cut, case-mapped, trimmed, split and sorted. Two ways of
 * counting run through the tests: UTF-16 units, in which offsets and ranges are given, and
 * user-visible characters, which may span several units. A position inside a character is refused
 * with nullopt rather than rounded to a neighbour. Most tests are tables of inputs and expected
 * results, run through free functions that share no state.
 */
#include "foundation/Locale.h"
#include "foundation/UnicodeText.h"

#include <gtest/gtest.h>

#include <algorithm>

using fnd::CaseMapping;
using fnd::Range;

TEST(UnicodeText, LengthsInUtf16UnitsAndInCharacters) {
    struct Case {
        const char* text;
        std::size_t utf16;
        std::size_t characters;
    };
    // The two counts part where a character takes several units. The family is three emoji of two
    // units each plus two joiners, so 3 * 2 + 2 = 8 units but one character. A carriage return
    // with its line feed is also one character, which makes "a\r\nb" four units and three
    // characters.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"\u00E9", 1, 1},
        {"e\u0301", 2, 1},
        {"\U0001F600", 2, 1},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 8, 1},
        {"\U0001F1E9\U0001F1EA", 4, 1},
        {"a\r\nb", 4, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnd::utf16Length(c.text), c.utf16) << c.text;
        EXPECT_EQ(fnd::characterCount(c.text), c.characters) << c.text;
        EXPECT_EQ(fnd::utf8(fnd::utf16(c.text)), c.text);
        EXPECT_EQ(fnd::stringFromScalars(fnd::unicodeScalars(c.text)), c.text);
    }
    // A byte that is not valid UTF-8 becomes U+FFFD instead of failing the whole conversion, so
    // such text does not survive a round trip unchanged.
    EXPECT_EQ(fnd::unicodeScalars("a\xFF"), U"a\uFFFD") << "ill-formed bytes";
}

TEST(UnicodeText, OffsetsBetweenCharactersAndUtf16Units) {
    const std::string text = "a\U0001F600e\u0301b";
    EXPECT_EQ(fnd::characters(text), (std::vector<std::string>{"a", "\U0001F600", "e\u0301", "b"}));
    // The characters take 1, 2, 2 and 1 units, so they start at 0, 1, 3 and 5. The last entry, 6,
    // is the end of the text: index 4 is accepted as a position although no character stands
    // there.
    const std::size_t starts[] = {0, 1, 3, 5, 6};
    for (std::size_t index = 0; index < std::size(starts); ++index) {
        EXPECT_EQ(fnd::utf16OffsetOfCharacter(text, index), starts[index]);
        EXPECT_EQ(fnd::characterIndexAtUtf16Offset(text, starts[index]), index);
    }
    EXPECT_EQ(fnd::utf16OffsetOfCharacter(text, 5), std::nullopt);
    // Offset 2 splits the emoji's surrogate pair, 4 falls between the e and its accent, and 7 lies
    // past the end at 6.
    for (std::size_t inside : {2, 4, 7}) {
        EXPECT_EQ(fnd::characterIndexAtUtf16Offset(text, inside), std::nullopt) << inside;
    }
}

TEST(UnicodeText, RangesMustFallBetweenCharacters) {
    const std::string text = "a\U0001F600e\u0301b";
    EXPECT_EQ(fnd::substring(text, Range{1, 2}), "\U0001F600");
    // An empty range at the very end is valid, which lets a caller insert or append there.
    EXPECT_EQ(fnd::substring(text, Range{6, 0}), "");
    EXPECT_EQ(fnd::replacingCharacters(text, Range{3, 2}, "E"), "a\U0001F600Eb");
    EXPECT_EQ(fnd::replacingCharacters(text, Range{0, 6}, ""), "");
    // In order: starts inside the emoji, ends between the e and its accent, runs to 7 in a text of
    // 6 units, starts past the end, and a default Range, which is refused and so does not act as
    // an empty range at 0.
    for (const Range bad : {Range{2, 1}, Range{3, 1}, Range{5, 2}, Range{7, 0}, Range{}}) {
        EXPECT_EQ(fnd::substring(text, bad), std::nullopt) << bad.location << "+" << bad.length;
        EXPECT_EQ(fnd::replacingCharacters(text, bad, "x"), std::nullopt);
    }
}

TEST(UnicodeText, CaseOfTheFirstCharacter) {
    struct Case {
        const char* text;
        CaseMapping mapping;
        const char* expected;
    };
    // Only the first character changes, so "hELLO" becomes "HELLO" and not "Hello". Title case
    // differs from upper case for the digraph U+01C6, which has its own title form U+01C5, and one
    // character may grow into two, as the sharp s becomes "Ss".
    const Case cases[] = {
        {"\u00E9lan", CaseMapping::title, "\u00C9lan"},     {"e\u0301lan", CaseMapping::title, "E\u0301lan"},
        {"hello World", CaseMapping::title, "Hello World"}, {"hELLO", CaseMapping::title, "HELLO"},
        {"\u01C6emal", CaseMapping::title, "\u01C5emal"},   {"\u00DFe", CaseMapping::title, "Sse"},
        {"\u00C9LAN", CaseMapping::lower, "\u00E9LAN"},     {"\u00E9lan", CaseMapping::upper, "\u00C9lan"},
        {"\U0001F600a", CaseMapping::title, "\U0001F600a"}, {"", CaseMapping::title, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnd::mapFirstCharacterCase(c.text, c.mapping), c.expected) << c.text;
    }
    // Unlike mapFirstCharacterCase, mapCase works on the whole text: title case also lowers the
    // rest of each word, turning "wORLD" into "World".
    EXPECT_EQ(fnd::mapCase("hello wORLD", CaseMapping::title), "Hello World");
    EXPECT_EQ(fnd::mapCase("Stra\u00DFe", CaseMapping::upper), "STRASSE");
    EXPECT_EQ(fnd::mapCase("\u00C9LAN", CaseMapping::lower), "\u00E9lan");
}

TEST(UnicodeText, Properties) {
    // Numeric is wider than the decimal digits: a fraction, a Roman numeral, a Chinese numeral and
    // an Arabic-Indic digit count too.
    for (char32_t numeric : {U'0', U'9', U'\u00BD', U'\u216B', U'\u4E94', U'\u0663'}) {
        EXPECT_TRUE(fnd::isNumeric(numeric)) << static_cast<unsigned>(numeric);
    }
    for (char32_t other : {U'a', U'$', U' ', U','}) {
        EXPECT_FALSE(fnd::isNumeric(other)) << static_cast<unsigned>(other);
    }
    // U+01C5 is a title-case letter, and it counts as upper case here.
    for (char32_t upper : {U'A', U'\u00C9', U'\u01C5', U'\u0394'}) {
        EXPECT_TRUE(fnd::isUppercaseLetter(upper)) << static_cast<unsigned>(upper);
    }
    for (char32_t other : {U'a', U'1', U'_', U'\u00DF'}) {
        EXPECT_FALSE(fnd::isUppercaseLetter(other)) << static_cast<unsigned>(other);
    }
    for (char32_t blank : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2028', U'\u3000'}) {
        EXPECT_TRUE(fnd::isWhitespaceOrNewline(blank)) << static_cast<unsigned>(blank);
    }
    // The zero-width space is not white space by its Unicode property, despite its name, so
    // trimming by this test would leave it in place.
    EXPECT_FALSE(fnd::isWhitespaceOrNewline(U'\u200B'));
    EXPECT_FALSE(fnd::isNewline(U' '));
}

TEST(UnicodeText, TrimmingAndLines) {
    EXPECT_EQ(fnd::trimmingWhitespaceAndNewlines(" \t\n\u00A0a b\u2028 \r\n"), "a b");
    EXPECT_EQ(fnd::trimmingWhitespaceAndNewlines(" \n \u3000"), "");
    EXPECT_EQ(fnd::trimmingWhitespaceAndNewlines("\u00E9"), "\u00E9");

    EXPECT_EQ(fnd::replacingOccurrences("a.b..c", ".", "_"), "a_b__c");
    EXPECT_EQ(fnd::replacingOccurrences("aaa", "a", "aa"), "aaaaaa") << "a replacement is not searched again";
    // An empty search text matches nothing; treating it as a match at each position would never
    // advance.
    EXPECT_EQ(fnd::replacingOccurrences("abc", "", "x"), "abc");

    using Lines = std::vector<std::string>;
    EXPECT_EQ(fnd::lines("a\nb\r\nc\rd\u2028e"), (Lines{"a", "b", "c", "d", "e"}));
    // A break separates lines instead of ending them, so a trailing break leaves an empty last
    // line and n breaks give n + 1 lines.
    EXPECT_EQ(fnd::lines("a\n"), (Lines{"a", ""}));
    EXPECT_EQ(fnd::lines("\n\n"), (Lines{"", "", ""}));
    // The first return stands alone and the second joins the line feed: two breaks, three lines.
    EXPECT_EQ(fnd::lines("\r\r\n"), (Lines{"", "", ""}));
    EXPECT_EQ(fnd::lines(""), (Lines{""}));
}

TEST(UnicodeText, FileBrowserOrder) {
    std::vector<std::string> names{"file10", "Shoes", "File2", "\u00E9t\u00E9", "file1", "Bags", "apple", "ete"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return fnd::localizedStandardCompare(a, b, fnd::Locale("en_US")) < 0;
    });
    // Digit runs compare by value, so File2 precedes file10, and letter case does not decide, so
    // apple precedes Bags. The accent only breaks the tie between two otherwise equal words.
    EXPECT_EQ(names,
              (std::vector<std::string>{"apple", "Bags", "ete", "\u00E9t\u00E9", "file1", "File2", "file10", "Shoes"}));
    EXPECT_EQ(fnd::localizedStandardCompare("ABC", "abc", fnd::Locale("en_US")), std::weak_ordering::equivalent);
    EXPECT_EQ(fnd::localizedStandardCompare("a2", "a10"), std::weak_ordering::less);
}
