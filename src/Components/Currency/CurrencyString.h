#pragma once

#include <string>
#include <string_view>

namespace brivant {

// Helpers on the text of a currency field.

// Only the ASCII digits "0" to "9" of the text, in order.
std::string numeralFormat(std::string_view text);

// Puts "." before the last `decimalDigits` characters (a "-" counts as one); leaves the text alone when
// `decimalDigits` is 0 or the text is shorter than that.
void updateDecimalSeparator(std::string& text, int decimalDigits);

} // namespace brivant
