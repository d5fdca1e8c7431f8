#include "Configuration/StringOrIntegerValue.h"

#include "Configuration/JsonReadingShim.h"

namespace brivant {

std::optional<std::string> stringOrIntegerValue(std::string_view key, const fnd::Json& dictionary) {
    if (auto text = detail::jsonString(dictionary, key)) {
        return text;
    }
    if (auto integer = detail::jsonInteger(dictionary, key)) {
        return std::to_string(*integer);
    }
    return std::nullopt;
}

} // namespace brivant
