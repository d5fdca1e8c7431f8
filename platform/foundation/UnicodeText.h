#pragma once

#include "foundation/Range.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class Locale;

// Unicode helpers over UTF-8 text. Lengths and offsets are counted in UTF-16 code units, as the platform counts
// text, or in characters (grapheme clusters: "e" with a combining accent, a flag, a family emoji are one each).
// Ill-formed UTF-8 reads as U+FFFD.

std::u16string utf16(std::string_view text);
std::string utf8(std::u16string_view text);
std::u32string unicodeScalars(std::string_view text);
std::string stringFromScalars(std::u32string_view scalars);

std::size_t utf16Length(std::string_view text);
std::size_t characterCount(std::string_view text);
std::vector<std::string> characters(std::string_view text);
// The UTF-16 offset at which character `index` starts (the length for `index` == the count); absent beyond that.
std::optional<std::size_t> utf16OffsetOfCharacter(std::string_view text, std::size_t index);
// The index of the character that starts at the UTF-16 offset; absent inside a character or beyond the text.
std::optional<std::size_t> characterIndexAtUtf16Offset(std::string_view text, std::size_t offset);
// The part in a UTF-16 range, or the text with that part replaced; absent unless the range lies within the text
// and starts and ends between characters.
std::optional<std::string> substring(std::string_view text, Range range);
std::optional<std::string> replacingCharacters(std::string_view text, Range range, std::string_view replacement);

enum class CaseMapping { upper, lower, title };
// Whole text; title case capitalises each word and lower-cases the rest of it.
std::string mapCase(std::string_view text, CaseMapping mapping);
// Only the first character, the rest unchanged: "élan" -> "Élan" with title case.
std::string mapFirstCharacterCase(std::string_view text, CaseMapping mapping);

// The Unicode numeric property: digits, and numerals such as "½", "Ⅻ", "五".
bool isNumeric(char32_t scalar);
// General categories Lu and Lt.
bool isUppercaseLetter(char32_t scalar);
// U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);
// Space separators and tab, and the newlines above.
bool isWhitespaceOrNewline(char32_t scalar);

std::string trimmingWhitespaceAndNewlines(std::string_view text);
// Every occurrence of `target`, left to right and never inside a replacement; an empty target replaces nothing.
std::string replacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement);
// The lines between newline characters ("\r\n" is one break); a text ending in a break ends with an empty line.
std::vector<std::string> lines(std::string_view text);

// The order a file browser gives names: case-insensitive, runs of digits compared by value ("File 2" < "file 10"),
// in the collation of the locale (the current one when absent).
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b, const Locale& locale);

} // namespace fnd
