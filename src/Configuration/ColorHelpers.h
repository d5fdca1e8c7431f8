#pragma once

#include "ui/Color.h"

#include <optional>
#include <string_view>

namespace brivant {

// The platform's status bar styles, with its raw values.
enum class StatusBarStyle { defaultStyle = 0, lightContent = 1, darkContent = 3 };

// "#RRGGBB" or "#RRGGBBAA" (lengths in characters). The digits are read as the platform's scanner reads a
// hexadecimal number: leading white space and a "0x" prefix are skipped and reading stops at the first character
// that is not a digit, so "#0x1234" and "#12345G" are colours. None when no digit can be read or the text is not
// of that form.
std::optional<ui::Color> colorFromHex(std::string_view text);

// The colour itself when its brightness contrasts with the other's by a ratio of at least 15, otherwise the
// colour with its brightness moved (away from the other's) to make that ratio exactly 15. The colour itself too
// when either has no components.
ui::Color adjustedColorForBestContrast(const ui::Color& color, const ui::Color& withColor);

// Whether light text reads better on the colour: its weighted red, green and blue (no linearisation) below 0.75.
// A dynamic colour is judged as it resolves now; one without components counts as black.
bool isDarkBackgroundForText(const ui::Color& color);

// lightContent for a dark background, darkContent otherwise.
StatusBarStyle statusBarStyleForBestContrast(const ui::Color& color);

} // namespace brivant
