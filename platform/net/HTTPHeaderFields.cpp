/*
 * Orders header names by their lowercased bytes, so "ETag" and "etag" meet as one key in the map
 * and a lookup finds either spelling.
 */
#include "net/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>

namespace net {

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

std::optional<std::string> headerValue(const HTTPHeaderFields& fields, std::string_view name) {
    auto it = fields.find(name);
    // A copy, so it outlives the map.
    return it == fields.end() ? std::nullopt : std::optional<std::string>(it->second);
}

} // namespace net
