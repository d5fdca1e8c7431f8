#pragma once

#include "foundation/Any.h"

#include <string>
#include <string_view>

namespace fnd {

// The quoted form in which the platform's debug printing writes a text: in double quotation marks, with quotation
// marks, backslashes and control characters escaped ("\n", "\t", "\r", "\0", else "\u{1B}").
std::string debugQuoted(std::string_view text);

// How a value reads inside a printed collection: texts quoted, truth values "true"/"false", numbers as their
// shortest text, dates as "2024-03-01 12:30:05 +0000", an absent value "nil", lists "[a, b]", maps as below, other
// objects by their description.
std::string debugDescription(const Any& value);

// The description of a map: "[:]" when empty, else "[\"key\": value, …]" with keys in sorted order.
std::string debugDescription(const Any::Map& map);

// Writes the quoted form of the text as one diagnostics line, as the platform's debug printing does.
void debugPrint(std::string_view text);

} // namespace fnd
