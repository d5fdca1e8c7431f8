#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivant {

namespace BinaryContentType {

// The file extension for a content type: "image/heif" "heif", "image/jpeg" "jpg", "video/mp4" "mp4",
// "application/pdf" "pdf"; any other type the text after its last "/" (the whole text without one), which may be
// empty. Every text gives one.
std::optional<std::string> getExtension(std::string_view type);

} // namespace BinaryContentType

} // namespace brivant
