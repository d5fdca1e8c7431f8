#include "ui/Color.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

bool finite(const Color::RGBA& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

Color rgb255(double r, double g, double b, double alpha = 1.0) {
    return Color::rgba(r / 255, g / 255, b / 255, alpha);
}

// One system colour, created once so that every read gives an equal colour.
Color adaptive(Color light, Color dark) {
    return Color::dynamic(light, dark);
}

} // namespace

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
    if (s == 0) {
        return rgba(v, v, v, alpha);
    }
    double sector = h * 6;
    if (sector >= 6) {
        sector = 0;
    }
    int i = static_cast<int>(std::floor(sector));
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

Color Color::dynamic(Color light, Color dark) {
    return dynamic([light, dark](const TraitCollection& traits) {
        return traits.userInterfaceStyle == UserInterfaceStyle::dark ? dark : light;
    });
}

Color Color::dynamic(Provider provider) {
    Color c;
    c.provider_ = std::make_shared<const Provider>(std::move(provider));
    return c;
}

Color Color::resolved(const TraitCollection& traits) const {
    Color c = *this;
    // A provider may hand back another dynamic colour.
    while (c.provider_) {
        c = (*c.provider_)(traits);
    }
    return c;
}

std::optional<Color::RGBA> Color::getRGBA() const {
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
    HSBA out{0, max == 0 ? 0 : delta / max, max, c->alpha};
    if (delta > 0) {
        double h;
        if (max == c->red) {
            h = (c->green - c->blue) / delta;
        } else if (max == c->green) {
            h = 2 + (c->blue - c->red) / delta;
        } else {
            h = 4 + (c->red - c->green) / delta;
        }
        h /= 6;
        out.hue = h < 0 ? h + 1 : h;
    }
    return out;
}

Color Color::withAlphaComponent(double alpha) const {
    if (provider_) {
        Color source = *this;
        return dynamic([source, alpha](const TraitCollection& traits) {
            return source.resolved(traits).withAlphaComponent(alpha);
        });
    }
    return rgba(components_.red, components_.green, components_.blue, alpha);
}

bool Color::operator==(const Color& other) const {
    if (provider_ || other.provider_) {
        return provider_ == other.provider_;
    }
    return components_ == other.components_;
}

// Light and dark values chosen to match what phone users know.
Color Color::label() {
    static const Color c = adaptive(black(), white());
    return c;
}
Color Color::secondaryLabel() {
    static const Color c = adaptive(rgb255(60, 60, 67, 0.6), rgb255(235, 235, 245, 0.6));
    return c;
}
Color Color::tertiaryLabel() {
    static const Color c = adaptive(rgb255(60, 60, 67, 0.3), rgb255(235, 235, 245, 0.3));
    return c;
}
Color Color::placeholderText() {
    static const Color c = adaptive(rgb255(60, 60, 67, 0.3), rgb255(235, 235, 245, 0.3));
    return c;
}
Color Color::separator() {
    static const Color c = adaptive(rgb255(60, 60, 67, 0.29), rgb255(84, 84, 88, 0.6));
    return c;
}
Color Color::systemBackground() {
    static const Color c = adaptive(white(), black());
    return c;
}
Color Color::secondarySystemBackground() {
    static const Color c = adaptive(rgb255(242, 242, 247), rgb255(28, 28, 30));
    return c;
}
Color Color::systemGroupedBackground() {
    static const Color c = adaptive(rgb255(242, 242, 247), black());
    return c;
}
Color Color::secondarySystemGroupedBackground() {
    static const Color c = adaptive(white(), rgb255(28, 28, 30));
    return c;
}
Color Color::tertiarySystemGroupedBackground() {
    static const Color c = adaptive(rgb255(242, 242, 247), rgb255(44, 44, 46));
    return c;
}
Color Color::systemFill() {
    static const Color c = adaptive(rgb255(120, 120, 128, 0.2), rgb255(120, 120, 128, 0.36));
    return c;
}
Color Color::tertiarySystemFill() {
    static const Color c = adaptive(rgb255(118, 118, 128, 0.12), rgb255(118, 118, 128, 0.24));
    return c;
}
Color Color::systemGray() {
    static const Color c = adaptive(rgb255(142, 142, 147), rgb255(142, 142, 147));
    return c;
}
Color Color::systemGray2() {
    static const Color c = adaptive(rgb255(174, 174, 178), rgb255(99, 99, 102));
    return c;
}
Color Color::systemGray3() {
    static const Color c = adaptive(rgb255(199, 199, 204), rgb255(72, 72, 74));
    return c;
}
Color Color::systemGray4() {
    static const Color c = adaptive(rgb255(209, 209, 214), rgb255(58, 58, 60));
    return c;
}
Color Color::systemGray5() {
    static const Color c = adaptive(rgb255(229, 229, 234), rgb255(44, 44, 46));
    return c;
}
Color Color::systemGray6() {
    static const Color c = adaptive(rgb255(242, 242, 247), rgb255(28, 28, 30));
    return c;
}
Color Color::systemBlue() {
    static const Color c = adaptive(rgb255(0, 122, 255), rgb255(10, 132, 255));
    return c;
}
Color Color::systemRed() {
    static const Color c = adaptive(rgb255(255, 59, 48), rgb255(255, 69, 58));
    return c;
}
Color Color::systemGreen() {
    static const Color c = adaptive(rgb255(52, 199, 89), rgb255(48, 209, 88));
    return c;
}
Color Color::systemOrange() {
    static const Color c = adaptive(rgb255(255, 149, 0), rgb255(255, 159, 10));
    return c;
}
Color Color::systemYellow() {
    static const Color c = adaptive(rgb255(255, 204, 0), rgb255(255, 214, 10));
    return c;
}
Color Color::systemPink() {
    static const Color c = adaptive(rgb255(255, 45, 85), rgb255(255, 55, 95));
    return c;
}
Color Color::systemPurple() {
    static const Color c = adaptive(rgb255(175, 82, 222), rgb255(191, 90, 242));
    return c;
}
Color Color::systemTeal() {
    static const Color c = adaptive(rgb255(48, 176, 199), rgb255(64, 200, 224));
    return c;
}
Color Color::systemIndigo() {
    static const Color c = adaptive(rgb255(88, 86, 214), rgb255(94, 92, 230));
    return c;
}
Color Color::lightGray() {
    return whiteAlpha(2.0 / 3.0);
}
Color Color::gray() {
    return whiteAlpha(0.5);
}
Color Color::white() {
    return whiteAlpha(1.0);
}
Color Color::black() {
    return whiteAlpha(0.0);
}
Color Color::clear() {
    return whiteAlpha(0.0, 0.0);
}

} // namespace ui
