/*
 * Supplies colours in three ways: fixed ones built on first use, a table looked up by key that
 * callers can change, and conversion from packed hex values. PLQColor answers two keys from the
 * current theme and the others from the table, which PLQColorSetColorForKey edits in place. Both
 * work on the same table for the whole program, so a change is seen by later lookups, while
 * colours already handed out are copies and stay as they were.
 */
#include "Pollaris/Common/Views/PLQColors.h"

#include "Components/ImageHelpers.h"
#include "Configuration/Theme.h"

#include <map>
#include <string>

namespace pollaris {

namespace {

// Scales the three channels from 0-255 to 0-1 but passes alpha through as it is: 142 becomes about
// 0.557, and an alpha of 1 is opaque. The division is in double precision, so a channel can differ
// in its last digits from the same byte sent through PLQRGB.
ui::Color bytes(int red, int green, int blue, double alpha) {
    return ui::Color::rgba(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

using ColorTable = std::map<std::string, ui::Color, std::less<>>;

// Made once, under the static's guard; read and changed on the main queue only after that.
ColorTable& colorTable() {
    static ColorTable table{
        {std::string(PLQSignatureColorKey), bytes(0, 0, 0, 1)},
        {std::string(PLQBackgroundColorKey), PLQRGB(0xEFEFF4)},
        {std::string(PLQConsentBackgroundColorKey), PLQRGB(0xFFFFFF)},
        {std::string(PLQToolBarTintColorKey), PLQRGB(0xFFFFFF)},
        {std::string(PLQLightTintColorKey), PLQRGB(0xEEEEEE)},
        {std::string(PLQDarkTintColorKey), PLQRGB(0x888888)},
        {std::string(PLQCaptionTextColorKey), PLQRGB(0xCCCCCC)},
        {std::string(PLQBlueHighlightColorKey), bytes(0, 122, 255, 1)},
        {std::string(PLQChartDefaultTextColorKey), ui::Color::lightGray()},
        {std::string(PLQGraphAxisColorKey), PLQRGB(0xD9D9D9)},
        {std::string(PLQGraphAxisTitleColorKey), PLQRGB(0x8E8E93)},
        {std::string(PLQGraphReferenceLineColorKey), PLQRGB(0xE1E1E5)},
        {std::string(PLQGraphScrubberLineColorKey), ui::Color::gray()},
        {std::string(PLQGraphScrubberThumbColorKey), ui::Color::whiteAlpha(1.0, 1)},
        {std::string(PLQAuxiliaryImageTintColorKey), PLQRGB(0xE4E9EB)},
        {std::string(PLQNavigationContainerColorKey), bytes(249, 249, 251, 0)},
        {std::string(PLQNavigationContainerShadowColorKey), ui::Color::black()},
        {std::string(PLQProgressLabelColorKey), PLQRGB(0x8E8E8E)},
        {std::string(PLQiPadBackgroundViewColorKey), bytes(249, 249, 251, 1)},
        {std::string(PLQTopContentImageViewBackgroundColorKey), PLQRGB(0xD7D7D7)},
        {std::string(PLQBulletItemTextColorKey), ui::Color::rgba(0.56, 0.56, 0.58, 1)},
    };
    return table;
}

} // namespace

const ui::Color& plq_midGrayTintColor() {
    // Lives until the program exits, so callers may keep the reference; the same goes for the
    // other fixed colours below.
    static const ui::Color color = bytes(0, 0, 25, 0.22);
    return color;
}

const ui::Color& plq_redColor() {
    static const ui::Color color = bytes(255, 59, 48, 1);
    return color;
}

const ui::Color& plq_grayColor() {
    static const ui::Color color = bytes(142, 142, 147, 1);
    return color;
}

const ui::Color& plq_darkGrayColor() {
    static const ui::Color color = bytes(102, 102, 102, 1);
    return color;
}

const ui::Color& plq_borderGrayColor() {
    static const ui::Color color = bytes(239, 239, 244, 1);
    return color;
}

std::optional<ui::Color> PLQColor(std::string_view key) {
    // Tested before the table, so an entry stored under either theme key is never returned.
    if (key == PLQBackgroundColorKey) {
        return brivant::Theme::current()->primaryBackgroundColor();
    }
    if (key == PLQiPadBackgroundViewColorKey) {
        return brivant::Theme::current()->marginBackgroundColor();
    }
    const ColorTable& table = colorTable();
    // The table's transparent comparison lets find take the string_view without building a string.
    auto found = table.find(key);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

void PLQColorSetColorForKey(std::string_view key, std::optional<ui::Color> color) {
    ColorTable& table = colorTable();
    if (color) {
        // Adds a new key or replaces the old colour. The key is copied into a string, so the
        // caller's text need not outlive the call.
        table.insert_or_assign(std::string(key), std::move(*color));
    } else if (auto found = table.find(key); found != table.end()) {
        // A built-in colour removed this way does not come back: PLQColor gives none for its key
        // until a new one is stored.
        table.erase(found);
    }
}

ui::Color PLQRGBA(std::uint32_t rgb, double alpha) {
    // Moves the wanted byte to the bottom and masks off the rest. For 0xEFEFF4, shift 16 gives
    // 0xEF = 239, about 0.937, and shift 0 gives 0xF4 = 244, about 0.957. Bits above the lowest 24
    // are ignored, so opacity comes from alpha alone.
    auto channel = [rgb](int shift) { return static_cast<double>(static_cast<float>((rgb >> shift) & 0xFF) / 255.0F); };
    return ui::Color::rgba(channel(16), channel(8), channel(0), alpha);
}

ui::Color PLQRGB(std::uint32_t rgb) {
    return PLQRGBA(rgb, 1);
}

std::shared_ptr<ui::Image> PLQImageWithColor(const ui::Color& color) {
    return brivant::coloredImage({1, 1}, color);
}

} // namespace pollaris
