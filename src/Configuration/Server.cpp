/*
 * Reads a server from the app definition and archives it as its id and the absolute text of its
 * URL. Parsing reports bad input through the returned error, decoding through the container.
 */
#include "Configuration/Server.h"

namespace brivant {

std::expected<Server, ParseError> Server::parse(const fnd::Json& json) {
    auto id = fnd::jsonInteger(json, "id");
    // Without an id the URL is not even read; both cases share one error.
    auto text = id ? fnd::jsonString(json, "url") : std::nullopt;
    if (!id || !text) {
        return std::unexpected(ParseError::invalidAppData("Invalid server: 'id' and 'url' must be provided"));
    }
    auto url = fnd::URL::parse(*text);
    if (!url) {
        return std::unexpected(ParseError::invalidAppData("Invalid server url: " + *text));
    }
    return Server{*id, std::move(*url)};
}

void Server::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("id", id);
    container.encode("url", url.absoluteString());
}

Server Server::decode(fnd::KeyedDecodingContainer& container) {
    auto id = container.decode<std::int64_t>("id");
    auto text = container.decode<std::string>("url");
    auto url = fnd::URL::parse(text);
    if (!url) {
        // An earlier failure, such as a missing "url", is kept; only text that was read but is no
        // URL is reported here.
        if (!container.failed()) {
            container.dataCorrupted("url", "Invalid URL string.");
        }
        // A placeholder: the decoding has failed.
        return Server{id, fnd::URL::fileURLWithPath("/")};
    }
    return Server{id, std::move(*url)};
}

} // namespace brivant
