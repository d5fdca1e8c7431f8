#pragma once

#include "foundation/Any.h"
#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"

#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brivant {

// One file the server asks for after a results upload.
struct NetworkStepBinaryResponse {
    // The file's key in the session: the identifier the results upload sent in "binaries".
    std::string identifier;
    // Where to send the file, as the server wrote it: a plain URL, never a template of the session.
    std::string url;
    // Upper case; any text the server sent.
    std::string method;

    // Needs "identifier" and "url" texts; "method" upper-cased when it is a text, "POST" otherwise.
    static std::optional<NetworkStepBinaryResponse> fromDictionary(const fnd::Any::Map& dictionary);

    // All three members written and required.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("identifier", &NetworkStepBinaryResponse::identifier),
                          fnd::field("url", &NetworkStepBinaryResponse::url),
                          fnd::field("method", &NetworkStepBinaryResponse::method)};
    }

    bool operator==(const NetworkStepBinaryResponse&) const = default;
};

// The answer to a results upload, read leniently: what the server wants kept and the files it wants.
struct NetworkStepResponse {
    // The server's "response" object, its values as the platform JSON reader gives them; empty when there is none.
    fnd::Any::Map response;
    // The requested files, in the server's order.
    std::vector<NetworkStepBinaryResponse> binariesURL;

    // Fails only on bytes that are no JSON; a top-level value that is no object counts as an empty one. Empty bytes
    // (a 204 or an empty 2xx answer) are an empty answer.
    static std::expected<NetworkStepResponse, fnd::Error> fromData(const fnd::Data& data);
    // Never fails: a malformed "response" is empty; a "binary_urls" that is not an array of objects gives no files;
    // entries that are not requests are skipped.
    static NetworkStepResponse fromDictionary(const fnd::Any::Map& dictionary);
};

} // namespace brivant
