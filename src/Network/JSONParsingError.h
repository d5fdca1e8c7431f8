#pragma once

#include "foundation/Coding.h"
#include "foundation/CodingError.h"
#include "foundation/Error.h"

#include <expected>
#include <string>

namespace brivant {

// The failures of the framework's JSON coders, with English messages that name the coding path.
class JSONParsingError {
public:
    // In declaration order: the position is the bridged error code.
    enum class Kind { keyNotFound, valueNotFound, invalidValue, typeMismatch, unknownError, dataCorrupted };

    static JSONParsingError keyNotFound(fnd::CodingKey key, fnd::CodingPath codingPath);
    // `typeName`: the unqualified name of the expected type.
    static JSONParsingError valueNotFound(std::string typeName, fnd::CodingPath codingPath);
    // `valueDescription`: the printed form of the offending value.
    static JSONParsingError invalidValue(std::string valueDescription, fnd::CodingPath codingPath);
    static JSONParsingError typeMismatch(std::string typeName, fnd::CodingPath codingPath);
    static JSONParsingError unknownError(fnd::Error error);
    static JSONParsingError dataCorrupted();

    // Each decoding error becomes the case of its kind; a data-corrupted context is dropped.
    static JSONParsingError fromDecodingError(const fnd::DecodingError& error);
    static JSONParsingError fromEncodingError(const fnd::EncodingError& error);

    Kind kind() const { return kind_; }
    const fnd::CodingPath& codingPath() const { return codingPath_; }

    // Always present.
    std::string errorDescription() const;
    // Domain "BrivantCore.JSONParsingError", the kind's position as code, the message as localised description.
    fnd::Error toError() const;

private:
    JSONParsingError(Kind kind, std::string subject, fnd::CodingPath codingPath)
        : kind_(kind), subject_(std::move(subject)), codingPath_(std::move(codingPath)) {}

    Kind kind_;
    // The key for keyNotFound, the type name or the printed value for the others that carry one.
    std::string subject_;
    fnd::CodingPath codingPath_;
    fnd::Error wrapped_;
};

template <class T>
std::expected<fnd::Data, JSONParsingError> encodeParsingException(const fnd::JSONEncoder& encoder, const T& value) {
    auto data = encoder.encode(value);
    if (!data) {
        return std::unexpected(JSONParsingError::fromEncodingError(data.error()));
    }
    return std::move(*data);
}

template <class T>
std::expected<T, JSONParsingError> decodeParsingException(const fnd::JSONDecoder& decoder, const fnd::Data& data) {
    auto value = decoder.decode<T>(data);
    if (!value) {
        return std::unexpected(JSONParsingError::fromDecodingError(value.error()));
    }
    return std::move(*value);
}

} // namespace brivant
