/*
 * Builds the JSON coders' failures and turns them into messages and general errors. The factories
 * store a kind, one text and a path; errorDescription places the text by kind, and toError carries
 * that message on. Only unknownError fills wrapped_, which supplies its message.
 */
#include "Network/JSONParsingError.h"

namespace brivant {

// Only the key's text is kept, as the subject of the message.
JSONParsingError JSONParsingError::keyNotFound(fnd::CodingKey key, fnd::CodingPath codingPath) {
    return JSONParsingError(Kind::keyNotFound, std::move(key.stringValue), std::move(codingPath));
}

JSONParsingError JSONParsingError::valueNotFound(std::string typeName, fnd::CodingPath codingPath) {
    return JSONParsingError(Kind::valueNotFound, std::move(typeName), std::move(codingPath));
}

JSONParsingError JSONParsingError::invalidValue(std::string valueDescription, fnd::CodingPath codingPath) {
    return JSONParsingError(Kind::invalidValue, std::move(valueDescription), std::move(codingPath));
}

JSONParsingError JSONParsingError::typeMismatch(std::string typeName, fnd::CodingPath codingPath) {
    return JSONParsingError(Kind::typeMismatch, std::move(typeName), std::move(codingPath));
}

// The subject and path stay empty here, because the message comes from the wrapped error alone.
JSONParsingError JSONParsingError::unknownError(fnd::Error wrapped) {
    JSONParsingError error(Kind::unknownError, {}, {});
    error.wrapped_ = std::move(wrapped);
    return error;
}

JSONParsingError JSONParsingError::dataCorrupted() {
    return JSONParsingError(Kind::dataCorrupted, {}, {});
}

JSONParsingError JSONParsingError::fromDecodingError(const fnd::DecodingError& error) {
    using DecodingKind = fnd::DecodingError::Kind;
    switch (error.kind) {
    case DecodingKind::typeMismatch:
        return typeMismatch(error.typeName, error.codingPath);
    case DecodingKind::valueNotFound:
        return valueNotFound(error.typeName, error.codingPath);
    case DecodingKind::keyNotFound:
        // A decoding error may come without its key; a default key then stands in, so the message
        // is still built, with that key's text between the quotes.
        return keyNotFound(error.key.value_or(fnd::CodingKey{}), error.codingPath);
    case DecodingKind::dataCorrupted:
        break;
    }
    return dataCorrupted();
}

// Whatever the encoder reports becomes invalidValue, the one case used for encoding.
JSONParsingError JSONParsingError::fromEncodingError(const fnd::EncodingError& error) {
    return invalidValue(error.valueDescription, error.codingPath);
}

std::string JSONParsingError::errorDescription() const {
    std::string path = fnd::codingPathText(codingPath_);
    switch (kind_) {
    case Kind::keyNotFound:
        return "Key '" + subject_ + "' not found. Coding Path: " + path;
    case Kind::valueNotFound:
        return "Unable to parse value for coding path " + path + ". Value type: " + subject_;
    case Kind::invalidValue:
        return "Invalid value for coding path " + path + ". Value: " + subject_;
    case Kind::typeMismatch:
        return "Type mismatch for coding path " + path + " for type " + subject_;
    case Kind::unknownError:
        return wrapped_.localizedDescription();
    case Kind::dataCorrupted:
        break;
    }
    // Stands after the switch so that a value is returned on every path; it names no path because
    // dataCorrupted stores none.
    return "Unable to parse Data. Data corrupted";
}

// The code is the position in Kind, so typeMismatch gives 3 and dataCorrupted 5; reordering or
// inserting kinds changes the codes. Of a wrapped error only the message is handed on.
fnd::Error JSONParsingError::toError() const {
    return fnd::errorFromEnumeration("JSONParsingError", static_cast<long>(kind_), errorDescription());
}

} // namespace brivant
