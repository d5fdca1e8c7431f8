#pragma once

#include "foundation/Coding.h"
#include "foundation/Json.h"
#include "foundation/URL.h"

#include <cstdint>
#include <expected>

namespace brivant {

class ParseError;

// An entry of the definition's "servers" list; one becomes the active server of a load.
struct Server {
    std::int64_t id = 0;
    // A URL reference: it need not be absolute.
    fnd::URL url;

    // Reads one object of "servers"; malformed entries are invalid app data. Defined with the configuration that
    // reads definitions.
    static std::expected<Server, ParseError> parse(const fnd::Json& json);

    // Archived as {"id", "url": the URL's absolute text}.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static Server decode(fnd::KeyedDecodingContainer& container);

    bool operator==(const Server&) const = default;
};

} // namespace brivant
