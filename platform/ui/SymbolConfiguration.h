#pragma once

#include "ui/Font.h"

#include <optional>

namespace ui {

enum class SymbolScale { unspecified, small, medium, large };

// How a symbol image is sized: a point size or a text style (the body size when neither is given), a weight that
// sets its line thickness, and a scale relative to that size.
struct SymbolConfiguration {
    std::optional<double> pointSize;
    std::optional<FontWeight> weight;
    SymbolScale scale = SymbolScale::unspecified;
    std::optional<TextStyle> textStyle;

    bool operator==(const SymbolConfiguration&) const = default;

    static SymbolConfiguration withPointSize(double pointSize, FontWeight weight = FontWeight::regular,
                                             SymbolScale scale = SymbolScale::medium) {
        return {pointSize, weight, scale, std::nullopt};
    }
    static SymbolConfiguration withTextStyle(TextStyle style, SymbolScale scale = SymbolScale::unspecified) {
        return {std::nullopt, std::nullopt, scale, style};
    }
    static SymbolConfiguration withFont(const Font& font, SymbolScale scale = SymbolScale::unspecified) {
        return {font.pointSize(), font.isBold() ? FontWeight::bold : font.weight(), scale, std::nullopt};
    }
    static SymbolConfiguration withScale(SymbolScale scale) {
        return {std::nullopt, std::nullopt, scale, std::nullopt};
    }
};

} // namespace ui
