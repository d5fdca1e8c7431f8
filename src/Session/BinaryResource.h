#pragma once

#include "foundation/Coding.h"
#include "foundation/Data.h"

#include <optional>
#include <string>

namespace brivant {

// One stored file with its bytes, named by its session key (result identifier, ".", file identifier).
struct BinaryResource {
    std::string identifier;
    // The content type.
    std::optional<std::string> fileType;
    fnd::Data data;

    // {"identifier", "fileType" only when present, "data" as Base64 text}.
    static auto codingKeys() {
        return std::make_tuple(fnd::field("identifier", &BinaryResource::identifier),
                               fnd::field("fileType", &BinaryResource::fileType),
                               fnd::field("data", &BinaryResource::data));
    }

    bool operator==(const BinaryResource&) const = default;
};

} // namespace brivant
