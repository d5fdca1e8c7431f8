/*
 * Reads colours from hexadecimal text and judges or adjusts them so that text stays legible.
 * colorFromHex brings the text to eight characters, scans them into one number and cuts that
 * number into four bytes. The contrast adjustment compares HSBA brightness, while the dark
 * background test and the status bar style built on it weigh red, green and blue, so the two
 * measures can disagree about the same colour. Nothing here keeps state.
 */
#include "Configuration/ColorHelpers.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace brivant {

namespace {

int hexDigitValue(char32_t scalar) {
    if (scalar >= '0' && scalar <= '9') {
        return static_cast<int>(scalar - '0');
    }
    if (scalar >= 'a' && scalar <= 'f') {
        return static_cast<int>(scalar - 'a') + 10;
    }
    if (scalar >= 'A' && scalar <= 'F') {
        return static_cast<int>(scalar - 'A') + 10;
    }
    return -1;
}

// The scanner's rule. Callers pass at most eight characters, so the value cannot overflow.
std::optional<std::uint64_t> scanHexadecimal(std::string_view text) {
    std::u32string scalars = fnd::unicodeScalars(text);
    std::size_t i = 0;
    while (i < scalars.size() && fnd::isWhitespaceOrNewline(scalars[i])) {
        ++i;
    }
    // A "0x" that no digit follows is the number 0 followed by other text.
    if (i + 2 < scalars.size() && scalars[i] == '0' && (scalars[i + 1] == 'x' || scalars[i + 1] == 'X') &&
        hexDigitValue(scalars[i + 2]) >= 0) {
        // At least one digit must follow the prefix. "0x1234ff" is read from the "1" on and gives
        // 0x001234ff: red 0, green 0x12, blue 0x34, alpha 0xff.
        i += 2;
    }
    // Stays empty until a digit is read, which keeps "no number" apart from the number 0.
    std::optional<std::uint64_t> value;
    for (; i < scalars.size() && hexDigitValue(scalars[i]) >= 0; ++i) {
        value = value.value_or(0) * 16 + static_cast<std::uint64_t>(hexDigitValue(scalars[i]));
    }
    return value;
}

double component(std::uint64_t value, int shift) {
    return static_cast<double>((value >> shift) & 255) / 255.0;
}

} // namespace

std::optional<ui::Color> colorFromHex(std::string_view text) {
    if (!text.starts_with('#')) {
        return std::nullopt;
    }
    std::string digits(text.substr(1));
    if (fnd::characterCount(digits) == 6) {
        // Six characters carry no alpha, so an opaque one is appended before the scan.
        digits += "ff";
    }
    if (fnd::characterCount(digits) != 8) {
        return std::nullopt;
    }
    auto value = scanHexadecimal(digits);
    if (!value) {
        return std::nullopt;
    }
    return ui::Color::rgba(component(*value, 24), component(*value, 16), component(*value, 8), component(*value, 0));
}

ui::Color adjustedColorForBestContrast(const ui::Color& color, const ui::Color& withColor) {
    auto own = color.getHSBA();
    auto other = withColor.getHSBA();
    if (!own || !other) {
        return color;
    }
    double bS = own->brightness;
    double bO = other->brightness;
    constexpr double wanted = 15.0;
    double ratio = (std::max(bS, bO) + 0.05) / (std::min(bS, bO) + 0.05);
    if (ratio >= wanted) {
        return color;
    }
    // Solves the ratio for this colour's brightness. Brightness 0.5 against 0 has ratio 0.55 /
    // 0.05 = 11, so it rises to 0.05 * 15 - 0.05 = 0.70; against 1 it drops to 1.05 / 15 - 0.05 =
    // 0.02.
    double target = bO < bS ? (bO + 0.05) * wanted - 0.05 : (bO + 0.05) / wanted - 0.05;
    return ui::Color::hsba(own->hue, own->saturation, target, own->alpha);
}

bool isDarkBackgroundForText(const ui::Color& color) {
    auto rgba = color.getRGBA().value_or(ui::Color::RGBA{});
    // Pure green weighs 0.7152 and counts as dark; yellow weighs 0.9278 and does not.
    return 0.2126 * rgba.red + 0.7152 * rgba.green + 0.0722 * rgba.blue < 0.75;
}

StatusBarStyle statusBarStyleForBestContrast(const ui::Color& color) {
    return isDarkBackgroundForText(color) ? StatusBarStyle::lightContent : StatusBarStyle::darkContent;
}

} // namespace brivant
