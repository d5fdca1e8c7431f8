/*
 * Holds a fixed set of colours and two button metrics, each read through a const accessor. Values
 * enter once, through the constructor, and there are no setters, so many holders can share one
 * instance without one changing what another sees. Beside the instances stands one replaceable
 * process-wide theme, reached through current() and swapped through setCurrent(). describe()
 * publishes the accessors by name for lookup at run time, so a new property needs a constructor
 * parameter, a field, an accessor and an entry there.
 */
#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/Color.h"
#include "ui/ColorValue.h"

#include <memory>

namespace brivant {

// The app's colours and button metrics (in points). Immutable and shared: screens hold the theme they were built
// with. Registered as "BVTheme", whose key-value coding answers each colour, and each metric as a number.
class Theme : public fnd::Subclass<Theme, fnd::Object> {
public:
    // Every value is stored as given.
    Theme(ui::Color primaryTintColor, ui::Color primaryNavBarBackgroundColor, ui::Color primaryNavBarTintColor,
          ui::Color primaryNavBarTitleColor, ui::Color primaryNavBarShadowColor, ui::Color primaryBackgroundColor,
          ui::Color marginBackgroundColor, ui::Color imagePlaceholderBackgroundColor, ui::Color primaryTextColor,
          ui::Color secondaryTextColor, ui::Color warningTextColor, ui::Color primaryButtonColor,
          ui::Color primaryButtonTextColor, ui::Color destructiveButtonColor, ui::Color destructiveButtonTextColor,
          double buttonBorderWidth, double buttonCornerRadius, ui::Color groupedNavBarBackgroundColor,
          ui::Color groupedNavBarTintColor, ui::Color groupedNavBarTitleColor, ui::Color groupedNavBarShadowColor,
          ui::Color groupedBackgroundColor, ui::Color groupedCellBackgroundColor);

    // The tint in the four tint properties and the system palette elsewhere. The primary button's text is fixed
    // white or black, chosen for the tint as it resolves now.
    static std::shared_ptr<Theme> defaultTheme(const ui::Color& tintColor);

    // The process-wide theme, created on first use as the default theme for the system blue. Read and written on
    // the main thread; setting a null theme keeps the current one.
    static std::shared_ptr<Theme> current();
    // Replaces only the shared pointer. A caller that took the earlier theme from current() keeps
    // that object alive and unchanged, and nothing here tells it of the switch.
    static void setCurrent(std::shared_ptr<Theme> theme);

    // The compiler checks the member pointers but not the key strings. Renaming an accessor leaves
    // its key as it was, and changing a key breaks lookups by the former name even though
    // everything still compiles. Each entry names a getter alone, in keeping with a theme that
    // does not change after construction.
    static void describe(fnd::ClassBuilder<Theme>& builder) {
        builder.name("BVTheme")
            .readOnly("primaryTintColor", &Theme::primaryTintColor)
            .readOnly("primaryNavBarBackgroundColor", &Theme::primaryNavBarBackgroundColor)
            .readOnly("primaryNavBarTintColor", &Theme::primaryNavBarTintColor)
            .readOnly("primaryNavBarTitleColor", &Theme::primaryNavBarTitleColor)
            .readOnly("primaryNavBarShadowColor", &Theme::primaryNavBarShadowColor)
            .readOnly("primaryBackgroundColor", &Theme::primaryBackgroundColor)
            .readOnly("marginBackgroundColor", &Theme::marginBackgroundColor)
            .readOnly("imagePlaceholderBackgroundColor", &Theme::imagePlaceholderBackgroundColor)
            .readOnly("primaryTextColor", &Theme::primaryTextColor)
            .readOnly("secondaryTextColor", &Theme::secondaryTextColor)
            .readOnly("warningTextColor", &Theme::warningTextColor)
            .readOnly("primaryButtonColor", &Theme::primaryButtonColor)
            .readOnly("primaryButtonTextColor", &Theme::primaryButtonTextColor)
            .readOnly("destructiveButtonColor", &Theme::destructiveButtonColor)
            .readOnly("destructiveButtonTextColor", &Theme::destructiveButtonTextColor)
            .readOnly("buttonBorderWidth", &Theme::buttonBorderWidth)
            .readOnly("buttonCornerRadius", &Theme::buttonCornerRadius)
            .readOnly("groupedNavBarBackgroundColor", &Theme::groupedNavBarBackgroundColor)
            .readOnly("groupedNavBarTintColor", &Theme::groupedNavBarTintColor)
            .readOnly("groupedNavBarTitleColor", &Theme::groupedNavBarTitleColor)
            .readOnly("groupedNavBarShadowColor", &Theme::groupedNavBarShadowColor)
            .readOnly("groupedBackgroundColor", &Theme::groupedBackgroundColor)
            .readOnly("groupedCellBackgroundColor", &Theme::groupedCellBackgroundColor);
    }

    // Like the other colour accessors, this returns a reference into the theme, valid only while
    // the theme lives. Copy the colour if it must outlast the shared pointer.
    // StepContext::systemTintColor() passes this reference on, so the same limit holds for its
    // result.
    const ui::Color& primaryTintColor() const { return primaryTintColor_; }
    const ui::Color& primaryNavBarBackgroundColor() const { return primaryNavBarBackgroundColor_; }
    const ui::Color& primaryNavBarTintColor() const { return primaryNavBarTintColor_; }
    const ui::Color& primaryNavBarTitleColor() const { return primaryNavBarTitleColor_; }
    const ui::Color& primaryNavBarShadowColor() const { return primaryNavBarShadowColor_; }
    const ui::Color& primaryBackgroundColor() const { return primaryBackgroundColor_; }
    const ui::Color& marginBackgroundColor() const { return marginBackgroundColor_; }
    const ui::Color& imagePlaceholderBackgroundColor() const { return imagePlaceholderBackgroundColor_; }
    const ui::Color& primaryTextColor() const { return primaryTextColor_; }
    const ui::Color& secondaryTextColor() const { return secondaryTextColor_; }
    const ui::Color& warningTextColor() const { return warningTextColor_; }
    const ui::Color& primaryButtonColor() const { return primaryButtonColor_; }
    // Contrast with primaryButtonColor() is not checked here. Code that calls the constructor
    // directly has to choose a readable pair, as defaultTheme() does by testing how dark the tint
    // is.
    const ui::Color& primaryButtonTextColor() const { return primaryButtonTextColor_; }
    const ui::Color& destructiveButtonColor() const { return destructiveButtonColor_; }
    const ui::Color& destructiveButtonTextColor() const { return destructiveButtonTextColor_; }
    // The two metrics are returned by value, so unlike the colours they stay usable after the
    // theme is gone.
    double buttonBorderWidth() const { return buttonBorderWidth_; }
    double buttonCornerRadius() const { return buttonCornerRadius_; }
    // The grouped set repeats the navigation bar and background colours and adds one for cells. It
    // has no text or button colours of its own; the theme holds just one set of those.
    const ui::Color& groupedNavBarBackgroundColor() const { return groupedNavBarBackgroundColor_; }
    const ui::Color& groupedNavBarTintColor() const { return groupedNavBarTintColor_; }
    const ui::Color& groupedNavBarTitleColor() const { return groupedNavBarTitleColor_; }
    const ui::Color& groupedNavBarShadowColor() const { return groupedNavBarShadowColor_; }
    const ui::Color& groupedBackgroundColor() const { return groupedBackgroundColor_; }
    const ui::Color& groupedCellBackgroundColor() const { return groupedCellBackgroundColor_; }

private:
    // Declared in the order of the constructor's parameters and initialiser list. C++ initialises
    // members in declaration order whatever the list says, so move a field in both places
    // together.
    ui::Color primaryTintColor_;
    ui::Color primaryNavBarBackgroundColor_;
    ui::Color primaryNavBarTintColor_;
    ui::Color primaryNavBarTitleColor_;
    ui::Color primaryNavBarShadowColor_;
    ui::Color primaryBackgroundColor_;
    // Separate from primaryBackgroundColor_: the default theme uses the system background there
    // and systemGray5 here.
    ui::Color marginBackgroundColor_;
    ui::Color imagePlaceholderBackgroundColor_;
    ui::Color primaryTextColor_;
    ui::Color secondaryTextColor_;
    ui::Color warningTextColor_;
    ui::Color primaryButtonColor_;
    ui::Color primaryButtonTextColor_;
    ui::Color destructiveButtonColor_;
    ui::Color destructiveButtonTextColor_;
    // Neither double has a default initialiser, so any further constructor must set both or they
    // would hold indeterminate values.
    double buttonBorderWidth_;
    double buttonCornerRadius_;
    ui::Color groupedNavBarBackgroundColor_;
    ui::Color groupedNavBarTintColor_;
    ui::Color groupedNavBarTitleColor_;
    ui::Color groupedNavBarShadowColor_;
    // In the default theme this equals the grouped navigation bar's background, while cells get
    // the secondary grouped colour and so can stand out from it.
    ui::Color groupedBackgroundColor_;
    ui::Color groupedCellBackgroundColor_;
};

} // namespace brivant
