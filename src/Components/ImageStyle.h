#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivant {

// How an image row lays out its image: across the full width, or as a centred circle.
enum class ImageStyle { fullWidth, profile };

// "fullWidth", "profile".
std::string rawValue(ImageStyle style);
// Only the exact raw values.
std::optional<ImageStyle> fromRawValue(std::type_identity<ImageStyle>, std::string_view raw);

} // namespace brivant
