#pragma once

#include "foundation/Coding.h"
#include "foundation/URL.h"

#include <cstddef>
#include <functional>
#include <string>

namespace brivant {

// One file that a step captured or produced, as its result records it.
struct FileInformation {
    fnd::URL fileURL;
    // The MIME type, such as "image/jpeg".
    std::string contentType;
    // The file's name within its result, such as "jpg".
    std::string identifier;

    // {"fileURL": the URL's absolute text, "contentType", "identifier"}; all three required.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static FileInformation decode(fnd::KeyedDecodingContainer& container);

    bool operator==(const FileInformation&) const = default;
    // Combines the three fields in order.
    std::size_t hash() const;
};

} // namespace brivant

template <> struct std::hash<brivant::FileInformation> {
    std::size_t operator()(const brivant::FileInformation& file) const noexcept { return file.hash(); }
};
