/*
 * Implements colours that are either four fixed components or a provider, a function that picks a
 * colour from the current traits such as light or dark style. Reading components first resolves
 * the provider, following it until a fixed colour is left. The named system colours are providers
 * built once from a table of light and dark shades, with extra dark shades for elevated
 * backgrounds. Equality depends on this sharing, because dynamic colours are compared by provider
 * identity and not by what they look like.
 */
#include "ui/Color.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

bool finite(const Color::RGBA& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// Colour channels run from 0 to 255 but alpha from 0 to 1. For example {0, 122, 255, 1} becomes
// roughly (0, 0.478, 1, 1).
struct Shade {
    double red, green, blue, alpha;
    Color color() const { return Color::rgba(red / 255, green / 255, blue / 255, alpha); }
};

// The order must match the rows of palette, which is indexed by these values: systemBlue is 18 and
// reads row 18. Add or move an entry in both places together.
enum class System {
    label,
    secondaryLabel,
    tertiaryLabel,
    placeholderText,
    separator,
    systemBackground,
    secondarySystemBackground,
    systemGroupedBackground,
    secondarySystemGroupedBackground,
    tertiarySystemGroupedBackground,
    systemFill,
    tertiarySystemFill,
    systemGray,
    systemGray2,
    systemGray3,
    systemGray4,
    systemGray5,
    systemGray6,
    systemBlue,
    systemRed,
    systemGreen,
    systemOrange,
    systemYellow,
    systemPink,
    systemPurple,
    systemTeal,
    systemIndigo,
};

// Light and dark values chosen to match what phone users know: red, green, blue out of 255, then alpha.
constexpr Shade palette[][2] = {
    {{0, 0, 0, 1}, {255, 255, 255, 1}},             // label
    {{60, 60, 67, 0.6}, {235, 235, 245, 0.6}},      // secondaryLabel
    {{60, 60, 67, 0.3}, {235, 235, 245, 0.3}},      // tertiaryLabel
    {{60, 60, 67, 0.3}, {235, 235, 245, 0.3}},      // placeholderText
    {{60, 60, 67, 0.29}, {84, 84, 88, 0.6}},        // separator
    {{255, 255, 255, 1}, {0, 0, 0, 1}},             // systemBackground
    {{242, 242, 247, 1}, {28, 28, 30, 1}},          // secondarySystemBackground
    {{242, 242, 247, 1}, {0, 0, 0, 1}},             // systemGroupedBackground
    {{255, 255, 255, 1}, {28, 28, 30, 1}},          // secondarySystemGroupedBackground
    {{242, 242, 247, 1}, {44, 44, 46, 1}},          // tertiarySystemGroupedBackground
    {{120, 120, 128, 0.2}, {120, 120, 128, 0.36}},  // systemFill
    {{118, 118, 128, 0.12}, {118, 118, 128, 0.24}}, // tertiarySystemFill
    {{142, 142, 147, 1}, {142, 142, 147, 1}},       // systemGray
    {{174, 174, 178, 1}, {99, 99, 102, 1}},         // systemGray2
    {{199, 199, 204, 1}, {72, 72, 74, 1}},          // systemGray3
    {{209, 209, 214, 1}, {58, 58, 60, 1}},          // systemGray4
    {{229, 229, 234, 1}, {44, 44, 46, 1}},          // systemGray5
    {{242, 242, 247, 1}, {28, 28, 30, 1}},          // systemGray6
    {{0, 122, 255, 1}, {10, 132, 255, 1}},          // systemBlue
    {{255, 59, 48, 1}, {255, 69, 58, 1}},           // systemRed
    {{52, 199, 89, 1}, {48, 209, 88, 1}},           // systemGreen
    {{255, 149, 0, 1}, {255, 159, 10, 1}},          // systemOrange
    {{255, 204, 0, 1}, {255, 214, 10, 1}},          // systemYellow
    {{255, 45, 85, 1}, {255, 55, 95, 1}},           // systemPink
    {{175, 82, 222, 1}, {191, 90, 242, 1}},         // systemPurple
    {{48, 176, 199, 1}, {64, 200, 224, 1}},         // systemTeal
    {{88, 86, 214, 1}, {94, 92, 230, 1}},           // systemIndigo
};

// The backgrounds that lighten in the dark where the content is elevated, and what they become.
struct ElevatedShade {
    System which;
    Shade dark;
};
// Found by the which field, so the order here is free. No light shade is listed because elevation
// changes only the dark one.
constexpr ElevatedShade elevatedPalette[] = {
    {System::systemBackground, {28, 28, 30, 1}},
    {System::secondarySystemBackground, {44, 44, 46, 1}},
    {System::systemGroupedBackground, {28, 28, 30, 1}},
    {System::secondarySystemGroupedBackground, {44, 44, 46, 1}},
    {System::tertiarySystemGroupedBackground, {58, 58, 60, 1}},
};

// Each system colour is made once, so that every read gives an equal colour.
Color systemColor(System which) {
    // Built on the first call and kept for the life of the program; initialisation of a local
    // static is thread-safe. Building a colour afresh on each call would create a new provider
    // each time, and two reads of label() would then compare unequal.
    static const std::vector<Color> colours = [] {
        std::vector<Color> out;
        for (std::size_t index = 0; index < std::size(palette); ++index) {
            const auto& shades = palette[index];
            auto elevated = std::ranges::find_if(elevatedPalette, [index](const ElevatedShade& shade) {
                return static_cast<std::size_t>(shade.which) == index;
            });
            if (elevated == std::end(elevatedPalette)) {
                out.push_back(Color::dynamic(shades[0].color(), shades[1].color()));
                continue;
            }
            // The three colours are captured by value, since the provider outlives this loop.
            out.push_back(Color::dynamic([light = shades[0].color(), dark = shades[1].color(),
                                          lifted = elevated->dark.color()](const TraitCollection& traits) {
                // Style is tested before level, so elevation has no effect in light mode.
                // systemBackground is white in light, black in dark, and 28, 28, 30 in dark when
                // elevated.
                if (traits.userInterfaceStyle != UserInterfaceStyle::dark) {
                    return light;
                }
                return traits.userInterfaceLevel == UserInterfaceLevel::elevated ? lifted : dark;
            }));
        }
        return out;
    }();
    return colours[static_cast<std::size_t>(which)];
}

} // namespace

// Components are stored as given, without clamping. Values outside 0 to 1 survive, and non-finite
// ones are caught later in getRGBA.
Color Color::rgba(double red, double green, double blue, double alpha) {
    Color c;
    c.components_ = {red, green, blue, alpha};
    return c;
}

Color Color::whiteAlpha(double white, double alpha) {
    return rgba(white, white, white, alpha);
}

Color Color::hsba(double hue, double saturation, double brightness, double alpha) {
    double h = clamp01(hue);
    double s = clamp01(saturation);
    double v = clamp01(brightness);
    // Without saturation the colour is a grey, and the hue makes no difference.
    if (s == 0) {
        return rgba(v, v, v, alpha);
    }
    double sector = h * 6;
    // Hue 1 is the same red as hue 0. Left at 6, the sector would fall into the default case and
    // give magenta at full saturation and brightness.
    if (sector >= 6) {
        sector = 0;
    }
    int i = static_cast<int>(std::floor(sector));
    // f is the position within the sector; p is the lowest channel, q falls and t rises across it.
    // With hue 0.25 and full saturation and brightness, sector is 1.5, i is 1 and f is 0.5, so p
    // is 0 and q is 0.5, giving (0.5, 1, 0).
    double f = sector - i;
    double p = v * (1 - s);
    double q = v * (1 - s * f);
    double t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        return rgba(v, t, p, alpha);
    case 1:
        return rgba(q, v, p, alpha);
    case 2:
        return rgba(p, v, t, alpha);
    case 3:
        return rgba(p, q, v, alpha);
    case 4:
        return rgba(t, p, v, alpha);
    default:
        return rgba(v, p, q, alpha);
    }
}

// Any style other than dark gets the light colour.
Color Color::dynamic(Color light, Color dark) {
    return dynamic([light, dark](const TraitCollection& traits) {
        return traits.userInterfaceStyle == UserInterfaceStyle::dark ? dark : light;
    });
}

Color Color::dynamic(Provider provider) {
    Color c;
    // Copies of the colour share this one provider and so stay equal to each other, while a second
    // call with the same function makes a colour that is not equal.
    c.provider_ = std::make_shared<const Provider>(std::move(provider));
    return c;
}

Color Color::resolved(const TraitCollection& traits) const {
    Color c = *this;
    // A provider may hand back another dynamic colour.
    while (c.provider_) {
        // The result replaces c entirely, provider included. The loop ends when a provider returns
        // a fixed colour, so a chain of providers must lead to one.
        c = (*c.provider_)(traits);
    }
    return c;
}

std::optional<Color::RGBA> Color::getRGBA() const {
    // Uses the traits current at the time of the call, so one dynamic colour can give different
    // numbers at different times.
    RGBA c = resolved(TraitCollection::current()).components_;
    if (!finite(c)) {
        return std::nullopt;
    }
    return c;
}

std::optional<Color::HSBA> Color::getHSBA() const {
    auto c = getRGBA();
    if (!c) {
        return std::nullopt;
    }
    double max = std::max({c->red, c->green, c->blue});
    double min = std::min({c->red, c->green, c->blue});
    double delta = max - min;
    // Black has max 0, so its saturation is set to 0 instead of dividing by zero.
    HSBA out{0, max == 0 ? 0 : delta / max, max, c->alpha};
    // A grey has no dominant channel, so its hue stays 0 and the division by delta is avoided.
    if (delta > 0) {
        double h;
        // The largest channel picks the third of the colour wheel, and the other two give the
        // offset within it. For (0.5, 1, 0) green leads, h is 2 + (0 - 0.5) / 1 = 1.5, and
        // dividing by 6 gives hue 0.25.
        if (max == c->red) {
            h = (c->green - c->blue) / delta;
        } else if (max == c->green) {
            h = 2 + (c->blue - c->red) / delta;
        } else {
            h = 4 + (c->red - c->green) / delta;
        }
        h /= 6;
        // Red with more blue than green comes out negative and is wrapped round: (1, 0, 0.5) gives
        // about -0.083, which becomes 0.917.
        out.hue = h < 0 ? h + 1 : h;
    }
    return out;
}

Color Color::withAlphaComponent(double alpha) const {
    // A dynamic colour stays dynamic: the new provider resolves the source for the traits it is
    // asked about and then replaces the alpha. Fixing the components here would freeze the colour
    // to one style.
    if (provider_) {
        Color source = *this;
        return dynamic([source, alpha](const TraitCollection& traits) {
            return source.resolved(traits).withAlphaComponent(alpha);
        });
    }
    return rgba(components_.red, components_.green, components_.blue, alpha);
}

bool Color::operator==(const Color& other) const {
    // If just one side is dynamic, its provider is compared with null and the result is false,
    // even where both would resolve to the same components.
    if (provider_ || other.provider_) {
        return provider_ == other.provider_;
    }
    return components_ == other.components_;
}

// This and the other system accessors return copies of the cached entries, which share their
// providers.
Color Color::label() {
    return systemColor(System::label);
}
Color Color::secondaryLabel() {
    return systemColor(System::secondaryLabel);
}
Color Color::tertiaryLabel() {
    return systemColor(System::tertiaryLabel);
}
Color Color::placeholderText() {
    return systemColor(System::placeholderText);
}
Color Color::separator() {
    return systemColor(System::separator);
}
Color Color::systemBackground() {
    return systemColor(System::systemBackground);
}
Color Color::secondarySystemBackground() {
    return systemColor(System::secondarySystemBackground);
}
Color Color::systemGroupedBackground() {
    return systemColor(System::systemGroupedBackground);
}
Color Color::secondarySystemGroupedBackground() {
    return systemColor(System::secondarySystemGroupedBackground);
}
Color Color::tertiarySystemGroupedBackground() {
    return systemColor(System::tertiarySystemGroupedBackground);
}
Color Color::systemFill() {
    return systemColor(System::systemFill);
}
Color Color::tertiarySystemFill() {
    return systemColor(System::tertiarySystemFill);
}
Color Color::systemGray() {
    return systemColor(System::systemGray);
}
Color Color::systemGray2() {
    return systemColor(System::systemGray2);
}
Color Color::systemGray3() {
    return systemColor(System::systemGray3);
}
Color Color::systemGray4() {
    return systemColor(System::systemGray4);
}
Color Color::systemGray5() {
    return systemColor(System::systemGray5);
}
Color Color::systemGray6() {
    return systemColor(System::systemGray6);
}
Color Color::systemBlue() {
    return systemColor(System::systemBlue);
}
Color Color::systemRed() {
    return systemColor(System::systemRed);
}
Color Color::systemGreen() {
    return systemColor(System::systemGreen);
}
Color Color::systemOrange() {
    return systemColor(System::systemOrange);
}
Color Color::systemYellow() {
    return systemColor(System::systemYellow);
}
Color Color::systemPink() {
    return systemColor(System::systemPink);
}
Color Color::systemPurple() {
    return systemColor(System::systemPurple);
}
Color Color::systemTeal() {
    return systemColor(System::systemTeal);
}
Color Color::systemIndigo() {
    return systemColor(System::systemIndigo);
}
// From here on the colours are fixed and do not follow light or dark style.
Color Color::lightGray() {
    return whiteAlpha(2.0 / 3.0);
}
Color Color::gray() {
    return whiteAlpha(0.5);
}
Color Color::yellow() {
    return rgba(1, 1, 0);
}
Color Color::white() {
    return whiteAlpha(1.0);
}
Color Color::black() {
    return whiteAlpha(0.0);
}
// Black with zero alpha; since equality compares all components, white with zero alpha is a
// different colour.
Color Color::clear() {
    return whiteAlpha(0.0, 0.0);
}

} // namespace ui
