/*
 * Converts image styles to and from their text names through one constant table, so both
 * directions use the same pairs; other text gives no style.
 */
#include "Components/ImageStyle.h"

#include "foundation/RawValueTable.h"

namespace brivant {

namespace {
constexpr auto imageStyleNames = fnd::rawValueTable<ImageStyle>({
    {ImageStyle::fullWidth, "fullWidth"},
    {ImageStyle::profile, "profile"},
});
} // namespace

std::string rawValue(ImageStyle style) {
    return std::string(imageStyleNames.rawValue(style));
}

std::optional<ImageStyle> fromRawValue(std::type_identity<ImageStyle>, std::string_view raw) {
    return imageStyleNames.value(raw);
}

} // namespace brivant
