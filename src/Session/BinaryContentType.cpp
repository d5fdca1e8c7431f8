/*
 * Looks a content type up in a small table and falls back to the text after its last slash.
 */
#include "Session/BinaryContentType.h"

#include <array>
#include <utility>

namespace brivant::BinaryContentType {

std::optional<std::string> getExtension(std::string_view type) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> known{{
        {"image/heif", "heif"},
        {"image/jpeg", "jpg"},
        {"video/mp4", "mp4"},
        {"application/pdf", "pdf"},
    }};
    // The match is exact and case-sensitive: "IMAGE/JPEG" misses the table and comes out as
    // "JPEG", not "jpg".
    for (const auto& [contentType, extension] : known) {
        if (type == contentType) {
            return std::string(extension);
        }
    }
    // "image/svg+xml" gives "svg+xml", and "image/" gives an empty text, which callers must be
    // ready for.
    auto slash = type.rfind('/');
    return std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
}

} // namespace brivant::BinaryContentType
