#pragma once

#include "ui/TraitCollection.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {

// A colour: either fixed sRGB components (doubles, not clamped) or dynamic, resolved against a trait collection
// whenever it is used. A value: copies of a dynamic colour share its provider, and equality of dynamic colours is
// the identity of that provider.
class Color {
public:
    struct RGBA {
        double red = 0, green = 0, blue = 0, alpha = 0;
        bool operator==(const RGBA&) const = default;
    };
    struct HSBA {
        double hue = 0, saturation = 0, brightness = 0, alpha = 0;
        bool operator==(const HSBA&) const = default;
    };
    using Provider = std::function<Color(const TraitCollection&)>;

    // Clear.
    Color() = default;

    static Color rgba(double red, double green, double blue, double alpha = 1.0);
    static Color whiteAlpha(double white, double alpha = 1.0);
    // Hue, saturation and brightness outside 0...1 are taken as 0 or 1, as the platform does.
    static Color hsba(double hue, double saturation, double brightness, double alpha = 1.0);
    // The dark colour for the dark interface style, the light one for light and unspecified.
    static Color dynamic(Color light, Color dark);
    static Color dynamic(Provider provider);

    bool isDynamic() const { return provider_ != nullptr; }
    // A fixed colour: itself; a dynamic one: what its provider gives for these traits.
    Color resolved(const TraitCollection& traits) const;

    // The components, of the colour resolved against the current trait collection; none for a colour whose
    // components are not numbers.
    std::optional<RGBA> getRGBA() const;
    std::optional<HSBA> getHSBA() const;

    // The same colour with another alpha; for a dynamic colour, a dynamic colour applying it after resolution.
    Color withAlphaComponent(double alpha) const;

    bool operator==(const Color& other) const;

    // The system palette: dynamic where the platform's colours follow the appearance.
    static Color label();
    static Color secondaryLabel();
    static Color tertiaryLabel();
    static Color placeholderText();
    static Color separator();
    static Color systemBackground();
    static Color secondarySystemBackground();
    static Color systemGroupedBackground();
    static Color secondarySystemGroupedBackground();
    static Color tertiarySystemGroupedBackground();
    static Color systemFill();
    static Color tertiarySystemFill();
    static Color systemGray();
    static Color systemGray2();
    static Color systemGray3();
    static Color systemGray4();
    static Color systemGray5();
    static Color systemGray6();
    static Color systemBlue();
    static Color systemRed();
    static Color systemGreen();
    static Color systemOrange();
    static Color systemYellow();
    static Color systemPink();
    static Color systemPurple();
    static Color systemTeal();
    static Color systemIndigo();
    // Fixed colours.
    static Color lightGray();
    static Color gray();
    static Color yellow();
    static Color white();
    static Color black();
    static Color clear();

private:
    RGBA components_;
    std::shared_ptr<const Provider> provider_;
};

} // namespace ui
