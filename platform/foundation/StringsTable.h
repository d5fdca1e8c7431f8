#pragma once

#include "foundation/Error.h"

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace fnd {

// A localisation table: key to text.
using StringsTable = std::map<std::string, std::string>;

// Reads a table in the standard ".strings" syntax: `"key" = "value";` entries, `"key";` (the key is its own text),
// unquoted words, `/* */` and `//` comments, and the escapes \n \t \r \" \\ \' \a \b \f \v, \Uhhhh and octal \ooo.
// The text is UTF-8, with or without a byte-order mark. A later entry for the same key wins. A malformed table is an
// error (domain "NSCocoaErrorDomain", code 3840) naming the line; nothing of it is kept.
std::expected<StringsTable, Error> parseStringsTable(std::string_view text);

} // namespace fnd
