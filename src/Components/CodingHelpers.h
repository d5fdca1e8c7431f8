#pragma once

#include "foundation/Any.h"
#include "foundation/Coding.h"
#include "foundation/CodingError.h"
#include "foundation/KeyedArchiver.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// Reading a value that may be stored as text or as an integer, as text.

// Text first, then an integer's decimal text; nothing for anything else (a decimal number, a flag) or no value.
std::optional<std::string> getString(const fnd::Any::Map& dictionary, const std::string& key);

// An integer first, then a text object (only that class is allowed, as secure decoding does).
std::optional<std::string> decodeAsString(fnd::KeyedUnarchiver& coder, std::string_view key);

// An integer first; failing that, its error is dropped and the key decoded as text, whose error is the result's.
std::expected<std::string, fnd::DecodingError> decodeAsString(const fnd::KeyedDecodingContainer& container,
                                                              std::string_view key);

} // namespace brivant
