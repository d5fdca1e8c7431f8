/*
 * Builds a server from its JSON definition, which needs an integer "id" and a "url" string that
 * parses.
 */
#include "Configuration/ParseError.h"
#include "Session/Server.h"

namespace brivant {

std::expected<Server, ParseError> Server::parse(const fnd::Json& json) {
    auto id = fnd::jsonInteger(json, "id");
    auto text = id ? fnd::jsonString(json, "url") : std::nullopt;
    if (!id || !text) {
        return std::unexpected(ParseError::invalidAppData("Invalid server: 'id' and 'url' must be provided"));
    }
    auto url = fnd::URL::parse(*text);
    // The error repeats the rejected text so that the faulty entry can be found.
    if (!url) {
        return std::unexpected(ParseError::invalidAppData("Invalid server url: " + *text));
    }
    return Server{*id, std::move(*url)};
}

} // namespace brivant
