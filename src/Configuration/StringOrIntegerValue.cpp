/*
 * Reads an id as text, trying a string before an integer, so "42" and 42 both give "42".
 */
#include "Configuration/StringOrIntegerValue.h"

namespace brivant {

std::optional<std::string> stringOrIntegerValue(std::string_view key, const fnd::Json& dictionary) {
    if (auto text = fnd::jsonString(dictionary, key)) {
        return text;
    }
    if (auto integer = fnd::jsonInteger(dictionary, key)) {
        return std::to_string(*integer);
    }
    return std::nullopt;
}

} // namespace brivant
