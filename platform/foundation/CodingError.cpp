/*
 * Builds the keys and errors that describe a failed decode or encode, and turns those errors into
 * platform errors. The factories fill their structs by position, so their braced lists must follow
 * the member order declared in the header. The toError methods carry over the debug description
 * and, for decoding, the underlying error; type name, key and coding path stay behind in the
 * struct.
 */
#include "foundation/CodingError.h"

#include <fmt/format.h>

namespace fnd {

CodingKey CodingKey::index(int position) {
    return CodingKey{fmt::format("Index {}", position), position};
}

std::string codingPathText(const CodingPath& path) {
    std::string text;
    for (const CodingKey& key : path) {
        // The dot goes in only once there is text before it, so "items" then "Index 2" gives
        // "items.Index 2".
        if (!text.empty()) {
            text += '.';
        }
        text += key.stringValue;
    }
    return text;
}

DecodingError DecodingError::typeMismatch(std::string typeName, CodingPath path, std::string debugDescription) {
    return {Kind::typeMismatch, std::move(typeName), std::nullopt, std::move(path), std::move(debugDescription), {}};
}

DecodingError DecodingError::valueNotFound(std::string typeName, CodingPath path, std::string debugDescription) {
    return {Kind::valueNotFound, std::move(typeName), std::nullopt, std::move(path), std::move(debugDescription), {}};
}

DecodingError DecodingError::keyNotFound(CodingKey key, CodingPath path, std::string debugDescription) {
    // The type name stays empty here, since the key tells what was missing.
    return {Kind::keyNotFound, {}, std::move(key), std::move(path), std::move(debugDescription), {}};
}

DecodingError DecodingError::dataCorrupted(CodingPath path, std::string debugDescription,
                                           std::optional<Error> underlying) {
    return {Kind::dataCorrupted, {}, std::nullopt, std::move(path), std::move(debugDescription), std::move(underlying)};
}

Error DecodingError::toError() const {
    bool missing = kind == Kind::keyNotFound || kind == Kind::valueNotFound;
    Error error =
        CocoaError::make(missing ? CocoaError::coderValueNotFound : CocoaError::coderReadCorrupt, debugDescription);
    // Of the factories above, only dataCorrupted can set an underlying error.
    return underlyingError ? error.withUnderlying(*underlyingError) : error;
}

EncodingError EncodingError::invalidValue(std::string valueDescription, CodingPath path, std::string debugDescription) {
    return {std::move(valueDescription), std::move(path), std::move(debugDescription)};
}

Error EncodingError::toError() const {
    return CocoaError::make(CocoaError::coderInvalidValue, debugDescription);
}

} // namespace fnd
