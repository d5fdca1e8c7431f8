#include "Network/HTTPMethod.h"

#include <array>
#include <utility>

namespace brivant {

namespace {
constexpr std::array<std::pair<HTTPMethod, std::string_view>, 9> names{{
    {HTTPMethod::GET, "GET"},
    {HTTPMethod::HEAD, "HEAD"},
    {HTTPMethod::POST, "POST"},
    {HTTPMethod::PUT, "PUT"},
    {HTTPMethod::DELETE, "DELETE"},
    {HTTPMethod::CONNECT, "CONNECT"},
    {HTTPMethod::OPTIONS, "OPTIONS"},
    {HTTPMethod::TRACE, "TRACE"},
    {HTTPMethod::PATCH, "PATCH"},
}};
} // namespace

std::string rawValue(HTTPMethod method) {
    for (const auto& [candidate, name] : names) {
        if (candidate == method) {
            return std::string(name);
        }
    }
    return {};
}

std::optional<HTTPMethod> fromRawValue(std::type_identity<HTTPMethod>, std::string_view raw) {
    for (const auto& [method, name] : names) {
        if (name == raw) {
            return method;
        }
    }
    return std::nullopt;
}

} // namespace brivant
