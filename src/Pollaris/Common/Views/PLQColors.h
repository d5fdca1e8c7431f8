#pragma once

#include "ui/Color.h"
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace pollaris {

// Fixed colours, each made once.
const ui::Color& plq_midGrayTintColor();
const ui::Color& plq_redColor();
const ui::Color& plq_grayColor();
const ui::Color& plq_darkGrayColor();
const ui::Color& plq_borderGrayColor();

// Keys of the colour table; each constant's value is its key text.
inline constexpr std::string_view PLQSignatureColorKey = "PLQSignatureColorKey";
inline constexpr std::string_view PLQBackgroundColorKey = "PLQBackgroundColorKey";
inline constexpr std::string_view PLQConsentBackgroundColorKey = "PLQConsentBackgroundColorKey";
inline constexpr std::string_view PLQToolBarTintColorKey = "PLQToolBarTintColorKey";
inline constexpr std::string_view PLQLightTintColorKey = "PLQLightTintColorKey";
inline constexpr std::string_view PLQDarkTintColorKey = "PLQDarkTintColorKey";
inline constexpr std::string_view PLQCaptionTextColorKey = "PLQCaptionTextColorKey";
inline constexpr std::string_view PLQBlueHighlightColorKey = "PLQBlueHighlightColorKey";
inline constexpr std::string_view PLQChartDefaultTextColorKey = "PLQChartDefaultTextColorKey";
inline constexpr std::string_view PLQGraphAxisColorKey = "PLQGraphAxisColorKey";
inline constexpr std::string_view PLQGraphAxisTitleColorKey = "PLQGraphAxisTitleColorKey";
inline constexpr std::string_view PLQGraphReferenceLineColorKey = "PLQGraphReferenceLineColorKey";
inline constexpr std::string_view PLQGraphScrubberLineColorKey = "PLQGraphScrubberLineColorKey";
inline constexpr std::string_view PLQGraphScrubberThumbColorKey = "PLQGraphScrubberThumbColorKey";
inline constexpr std::string_view PLQAuxiliaryImageTintColorKey = "PLQAuxiliaryImageTintColorKey";
inline constexpr std::string_view PLQNavigationContainerColorKey = "PLQNavigationContainerColorKey";
inline constexpr std::string_view PLQNavigationContainerShadowColorKey = "PLQNavigationContainerShadowColorKey";
inline constexpr std::string_view PLQProgressLabelColorKey = "PLQProgressLabelColorKey";
// The key text has always been spelt this way; stored tables and callers use it.
inline constexpr std::string_view PLQiPadBackgroundViewColorKey = "PLQiPadBacgroundViewColorKey";
inline constexpr std::string_view PLQTopContentImageViewBackgroundColorKey = "PLQTopContentImageViewBackgroundColorKey";
inline constexpr std::string_view PLQBulletItemTextColorKey = "PLQBulletItemTextColorKey";

// The colour for a key: the current theme's primary background for PLQBackgroundColorKey and its margin background
// for PLQiPadBackgroundViewColorKey (read at each call), else the table's entry; none for a key it does not hold.
// Main queue only.
std::optional<ui::Color> PLQColor(std::string_view key);
// Stores the colour under the key; none removes the entry. The two theme keys keep following the theme.
void PLQColorSetColorForKey(std::string_view key, std::optional<ui::Color> color);

// A colour from 0xRRGGBB, each channel its byte / 255 in single precision.
ui::Color PLQRGBA(std::uint32_t rgb, double alpha);
ui::Color PLQRGB(std::uint32_t rgb);

// A 1 by 1 point image of the colour.
std::shared_ptr<ui::Image> PLQImageWithColor(const ui::Color& color);

} // namespace pollaris
