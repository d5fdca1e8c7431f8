/*
 * Turns HTTP methods into their names and back through one compile-time table, so the two
 * directions cannot disagree.
 */
#include "Network/HTTPMethod.h"

#include "foundation/RawValueTable.h"

namespace brivant {

namespace {
// A method added to HTTPMethod needs a row here too, or neither lookup knows it.
constexpr auto names = fnd::rawValueTable<HTTPMethod>({
    {HTTPMethod::GET, "GET"},
    {HTTPMethod::HEAD, "HEAD"},
    {HTTPMethod::POST, "POST"},
    {HTTPMethod::PUT, "PUT"},
    {HTTPMethod::DELETE, "DELETE"},
    {HTTPMethod::CONNECT, "CONNECT"},
    {HTTPMethod::OPTIONS, "OPTIONS"},
    {HTTPMethod::TRACE, "TRACE"},
    {HTTPMethod::PATCH, "PATCH"},
});
} // namespace

std::string rawValue(HTTPMethod method) {
    return std::string(names.rawValue(method));
}

std::optional<HTTPMethod> fromRawValue(std::type_identity<HTTPMethod>, std::string_view raw) {
    return names.value(raw);
}

} // namespace brivant
