/*
 * Archives a server entry as its number and URL, and rebuilds it from the same two keys.
 */
#include "Session/Server.h"

namespace brivant {

void Server::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("id", id);
    container.encode("url", url);
}

Server Server::decode(fnd::KeyedDecodingContainer& container) {
    auto id = container.decode<std::int64_t>("id");
    return Server{id, container.decode<fnd::URL>("url")};
}

} // namespace brivant
