#pragma once

#include "foundation/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// A definition id given as a string (taken unchanged, even empty) or an integer (its decimal text); nothing for
// a missing key, a value of another kind, or a dictionary that is not an object.
std::optional<std::string> stringOrIntegerValue(std::string_view key, const fnd::Json& dictionary);

} // namespace brivant
