#pragma once

#include <optional>
#include <string_view>

namespace fnd {

// Reads the whole text as the C library's string-to-double conversion does in the C locale, whatever the process
// locale is: "." as decimal point, optional sign and exponent, hexadecimal, "nan" and "inf" included. Absent for an
// empty text, a text that starts with white space, or one with anything after the number.
std::optional<double> readCLocaleDouble(std::string_view text);

} // namespace fnd
