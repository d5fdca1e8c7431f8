#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivant {

// The four looks of the themed button; step definitions name them by their raw values.
enum class ButtonStyle { primary, danger, outline, textOnly };

// "primary", "danger", "outline", "textOnly".
std::string rawValue(ButtonStyle style);
// Only the exact raw values (case-sensitive); anything else gives nothing.
std::optional<ButtonStyle> fromRawValue(std::type_identity<ButtonStyle>, std::string_view raw);

} // namespace brivant
