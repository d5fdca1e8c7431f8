#include "Components/ButtonStyle.h"

#include <array>
#include <utility>

namespace brivant {

namespace {
constexpr std::array<std::pair<ButtonStyle, std::string_view>, 4> names{{
    {ButtonStyle::primary, "primary"},
    {ButtonStyle::danger, "danger"},
    {ButtonStyle::outline, "outline"},
    {ButtonStyle::textOnly, "textOnly"},
}};
} // namespace

std::string rawValue(ButtonStyle style) {
    for (const auto& [candidate, name] : names) {
        if (candidate == style) {
            return std::string(name);
        }
    }
    return {};
}

std::optional<ButtonStyle> fromRawValue(std::type_identity<ButtonStyle>, std::string_view raw) {
    for (const auto& [style, name] : names) {
        if (name == raw) {
            return style;
        }
    }
    return std::nullopt;
}

} // namespace brivant
