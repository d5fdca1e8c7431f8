/*
 * Encodes, decodes and hashes a file record; the key names here are the stored format, so both
 * directions must change together.
 */
#include "Session/FileInformation.h"

namespace brivant {

void FileInformation::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("fileURL", fileURL);
    container.encode("contentType", contentType);
    container.encode("identifier", identifier);
}

FileInformation FileInformation::decode(fnd::KeyedDecodingContainer& container) {
    auto fileURL = container.decode<fnd::URL>("fileURL");
    auto contentType = container.decode<std::string>("contentType");
    // The fields are read in the order they were written, with the identifier last.
    return FileInformation{std::move(fileURL), std::move(contentType), container.decode<std::string>("identifier")};
}

std::size_t FileInformation::hash() const {
    std::size_t value = fileURL.hash();
    for (const std::string* field : {&contentType, &identifier}) {
        // Multiplying by 31 before adding makes position count, so swapping content type and
        // identifier normally changes the hash. Overflow just wraps, as the type is unsigned.
        value = value * 31 + std::hash<std::string>()(*field);
    }
    return value;
}

} // namespace brivant
