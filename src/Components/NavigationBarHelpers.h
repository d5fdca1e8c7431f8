#pragma once

#include "Configuration/Theme.h"
#include "ui/Color.h"
#include "ui/ViewController.h"

#include <optional>

namespace brivant {

// The theme's primary navigation-bar look for this screen; no shadow line when `navBarShadowHidden`.
void configureNavBarAsDefaultPrimary(ui::ViewController& controller, const Theme& theme, bool navBarShadowHidden);
// The same with the theme's grouped colours.
void configureNavBarAsDefaultGrouped(ui::ViewController& controller, const Theme& theme, bool navBarShadowHidden);

// Shows the screen's navigation bar (when it has one) with large titles and the tint, and gives the screen's own
// navigation item an opaque appearance of these colours for every scroll position. No shadow colour removes the
// shadow line.
void configureNavBar(ui::ViewController& controller, const ui::Color& backgroundColor, const ui::Color& tintColor,
                     const ui::Color& titleColor, const std::optional<ui::Color>& shadowColor);

// The screen's status-bar style that reads best over a bar of this colour.
ui::StatusBarStyle statusBarStyleOverBar(const ui::Color& barColor);

} // namespace brivant
