#pragma once

#include "Configuration/AppData.h"
#include "Configuration/Theme.h"
#include "ui/Color.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The theme of an app definition: the default theme for its tint, with the button metrics and the light and dark
// colours of its theme configuration put over it. Every unusable setting falls back to the default; without a
// configuration the default theme itself is returned.
std::shared_ptr<Theme> makeTheme(const AppData& appData);

// A navigation bar's shadow line for each appearance: clear when hidden, else the valid colour text, else the
// fallback.
ui::Color navBarShadowColor(bool lightHidden, const std::optional<std::string>& lightHex, bool darkHidden,
                            const std::optional<std::string>& darkHex, const ui::Color& fallback);

} // namespace brivant
