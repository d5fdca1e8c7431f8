/*
 * Gives colours a hash, a text form and an archive form by reducing them to plain components. A
 * fixed colour yields one set; a dynamic one is resolved for the light style and, except in the
 * hash, for the dark style too. encode and decode have to agree on the key prefixes and on the
 * flag that says whether a dark set follows.
 */
#include "ui/ColorValue.h"

#include <fmt/format.h>

namespace fnd {
namespace {

ui::Color::RGBA componentsIn(const ui::Color& color, ui::UserInterfaceStyle style) {
    // Only the interface style is set here, so a provider that looks at other traits sees their
    // defaults. Components that are not numbers come back as all zeros.
    ui::TraitCollection traits;
    traits.userInterfaceStyle = style;
    return color.resolved(traits).getRGBA().value_or(ui::Color::RGBA{});
}

void encodeComponents(KeyedArchiver& coder, std::string_view prefix, const ui::Color::RGBA& c) {
    auto key = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
    coder.encodeDouble(key("red"), c.red);
    coder.encodeDouble(key("green"), c.green);
    coder.encodeDouble(key("blue"), c.blue);
    coder.encodeDouble(key("alpha"), c.alpha);
}

ui::Color decodeComponents(KeyedUnarchiver& coder, std::string_view prefix) {
    auto key = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
    return ui::Color::rgba(coder.decodeDouble(key("red")), coder.decodeDouble(key("green")),
                           coder.decodeDouble(key("blue")), coder.decodeDouble(key("alpha")));
}

std::string describeComponents(const ui::Color::RGBA& c) {
    return fmt::format("rgba({:g}, {:g}, {:g}, {:g})", c.red, c.green, c.blue, c.alpha);
}

} // namespace

std::size_t ValueTraits<ui::Color>::hash(const ui::Color& value) {
    auto c = componentsIn(value, ui::UserInterfaceStyle::light);
    // Equal dynamic colours share a provider, so the light components are enough for the hash;
    // leaving out the dark ones only costs collisions.
    std::size_t hash = value.isDynamic() ? 1 : 0;
    for (double component : {c.red, c.green, c.blue, c.alpha}) {
        hash = hash * 31 + detail::hashDouble(component);
    }
    return hash;
}

std::string ValueTraits<ui::Color>::description(const ui::Color& value) {
    auto light = componentsIn(value, ui::UserInterfaceStyle::light);
    if (!value.isDynamic()) {
        return describeComponents(light);
    }
    return "dynamic(light: " + describeComponents(light) +
           ", dark: " + describeComponents(componentsIn(value, ui::UserInterfaceStyle::dark)) + ")";
}

void ValueTraits<ui::Color>::encode(const ui::Color& value, KeyedArchiver& coder) {
    coder.encodeBool("dynamic", value.isDynamic());
    encodeComponents(coder, "", componentsIn(value, ui::UserInterfaceStyle::light));
    if (value.isDynamic()) {
        encodeComponents(coder, "dark.", componentsIn(value, ui::UserInterfaceStyle::dark));
    }
}

std::optional<ui::Color> ValueTraits<ui::Color>::decode(KeyedUnarchiver& coder) {
    ui::Color light = decodeComponents(coder, "");
    // The dark keys are read only when the flag is set, because encode writes none for a fixed
    // colour.
    if (!coder.decodeBool("dynamic")) {
        return light;
    }
    return ui::Color::dynamic(light, decodeComponents(coder, "dark."));
}

} // namespace fnd
