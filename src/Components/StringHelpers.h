#pragma once

#include "ui/AttributedString.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivant {

// Substrings and the attributes they take.
using AttributedSubstrings = std::pair<std::vector<std::string>, ui::TextAttributes>;

// The text with the base attributes, and each group's attributes set on the first occurrence of each of its
// substrings: set, not merged, so they replace the base ones; a later group wins where ranges overlap. A substring
// that does not occur styles nothing.
ui::AttributedString qv_attributedString(std::string_view text, const ui::TextAttributes& baseAttributes,
                                         const std::vector<AttributedSubstrings>& substrings);

// The first character in title case, the rest unchanged: "élan" -> "Élan".
std::string qv_firstCapitalized(std::string_view text);

// A space before every upper-case letter, the first included: "firstName" -> "first Name", "ID" -> " I D".
std::string qv_camelCaseToWords(std::string_view text);

// Each pair of backslashes collapsed to one, left to right without overlap.
std::string regexSanitized(std::string_view text);

// The most of a served text a row lays out and shows: some pages of text, where a row of every line of a text of
// megabytes would freeze the screen while it is measured.
inline constexpr std::size_t maximumRowTextBytes = 16 * 1024;

// The text as a row shows it: whole when it has at most maximumRowTextBytes bytes, else cut before a character at
// that bound (a grapheme's marks may part) and ended with "…".
std::string qv_rowText(std::string_view text);

} // namespace brivant
