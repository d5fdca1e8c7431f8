#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// Helpers on the text of a currency field.

inline constexpr std::string_view negativeSymbol = "-";

// Only the ASCII digits "0" to "9" of the text, in order.
std::string numeralFormat(std::string_view text);

// Puts "." before the last `decimalDigits` characters (a "-" counts as one); leaves the text alone when
// `decimalDigits` is 0 or the text is shorter than that.
void updateDecimalSeparator(std::string& text, int decimalDigits);

bool hasNumbers(std::string_view text);
// True for a text without digits, too.
bool representsZero(std::string_view text);
// How many characters before the end the last numeric character (any numeral, not only ASCII) ends, as a zero or
// negative offset; none without one.
std::optional<std::ptrdiff_t> lastNumberOffsetFromEnd(std::string_view text);

} // namespace brivant
