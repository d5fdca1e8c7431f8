#pragma once

#include "foundation/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace fnd {

// One step of a coding path: a key of a keyed container, or a position in an array ("Index 2", intValue 2).
struct CodingKey {
    std::string stringValue;
    std::optional<int> intValue;

    static CodingKey index(int position);
    bool operator==(const CodingKey&) const = default;
};

// From the outermost container inwards.
using CodingPath = std::vector<CodingKey>;

// The string values joined with "."; the empty path gives the empty text.
std::string codingPathText(const CodingPath& path);

// The platform's four decoding errors. typeName is the unqualified name of the expected type ("String", "Int",
// "Dictionary<String, Any>") for typeMismatch and valueNotFound; key is the missing key for keyNotFound, whose
// codingPath is the path of the container that lacked it.
struct DecodingError {
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    Kind kind = Kind::dataCorrupted;
    std::string typeName;
    std::optional<CodingKey> key;
    CodingPath codingPath;
    std::string debugDescription;
    std::optional<Error> underlyingError;

    static DecodingError typeMismatch(std::string typeName, CodingPath path, std::string debugDescription);
    static DecodingError valueNotFound(std::string typeName, CodingPath path, std::string debugDescription);
    static DecodingError keyNotFound(CodingKey key, CodingPath path, std::string debugDescription);
    static DecodingError dataCorrupted(CodingPath path, std::string debugDescription,
                                       std::optional<Error> underlying = std::nullopt);

    // As a platform error: NSCocoaErrorDomain, 4865 for a missing key or value, 4864 otherwise.
    Error toError() const;
};

// The encoding error: a value the format cannot hold (a non-finite number, text that is not UTF-8).
struct EncodingError {
    std::string valueDescription;
    CodingPath codingPath;
    std::string debugDescription;

    static EncodingError invalidValue(std::string valueDescription, CodingPath path, std::string debugDescription);

    // As a platform error: NSCocoaErrorDomain, 4866.
    Error toError() const;
};

} // namespace fnd
