/*
 * Converts button styles to and from their text names through a single constexpr table, so both
 * directions agree; a new style needs a row in it.
 */
#include "Components/ButtonStyle.h"

#include "foundation/RawValueTable.h"

namespace brivant {

namespace {
constexpr auto names = fnd::rawValueTable<ButtonStyle>({
    {ButtonStyle::primary, "primary"},
    {ButtonStyle::danger, "danger"},
    {ButtonStyle::outline, "outline"},
    {ButtonStyle::textOnly, "textOnly"},
});
} // namespace

std::string rawValue(ButtonStyle style) {
    return std::string(names.rawValue(style));
}

std::optional<ButtonStyle> fromRawValue(std::type_identity<ButtonStyle>, std::string_view raw) {
    return names.value(raw);
}

} // namespace brivant
