#pragma once

#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "net/HTTPURLResponse.h"
#include "reactive/Publisher.h"

#include <expected>
#include <functional>

namespace brivant {

// The bytes when the status lies in 200...299; otherwise a URL error whose code is the status, with no user info.
std::expected<fnd::Data, fnd::Error> validateHTTPStatus(fnd::Data data, const net::HTTPURLResponse& response);

// The JSON object or array of the bytes; a top-level scalar is refused as the platform's serialiser does.
std::expected<fnd::Json, fnd::Error> parseJSONObject(const fnd::Data& data);

// The value when it is a JSON object; otherwise the URL error badServerResponse with no user info.
std::expected<fnd::Json, fnd::Error> castToDictionary(const fnd::Json& value);

template <class T> using DataParser = std::function<std::expected<T, fnd::Error>(const fnd::Data&)>;

// T decoded from the bytes with the decoder; its error passes through as the platform error.
template <class T> std::expected<T, fnd::Error> parse(const fnd::Data& data, const fnd::JSONDecoder& decoder) {
    auto value = decoder.decode<T>(data);
    if (!value) {
        return std::unexpected(value.error().toError());
    }
    return std::move(*value);
}

// parse bound to a decoder: it fits as the parser of a URL task.
template <class T> DataParser<T> decodeParse(fnd::JSONDecoder decoder) {
    return [decoder = std::move(decoder)](const fnd::Data& data) { return parse<T>(data, decoder); };
}

// Maps each byte value through the parser; a parser failure fails the publisher.
template <class T>
std::function<rx::AnyPublisher<T, fnd::Error>(const rx::AnyPublisher<fnd::Data, fnd::Error>&)>
parsePublisher(DataParser<T> parser) {
    return [parser = std::move(parser)](const rx::AnyPublisher<fnd::Data, fnd::Error>& upstream) {
        return upstream.tryMap(parser);
    };
}

} // namespace brivant
