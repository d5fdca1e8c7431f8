#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivant {

enum class HTTPMethod { GET, HEAD, POST, PUT, DELETE, CONNECT, OPTIONS, TRACE, PATCH };

// The method's name in capitals.
std::string rawValue(HTTPMethod method);
// An exact, case-sensitive match of one of the nine names; anything else ("get", " GET", "") gives nothing.
std::optional<HTTPMethod> fromRawValue(std::type_identity<HTTPMethod>, std::string_view raw);

} // namespace brivant
