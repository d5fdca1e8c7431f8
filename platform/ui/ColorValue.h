#pragma once

// Colours as platform objects, so that key-value coding, archives and class-wide defaults can carry them.

#include "foundation/Boxed.h"
#include "ui/Color.h"

#include <string>

namespace fnd {

// A fixed colour codes its four components; a dynamic one codes what it resolves to in the light and the dark
// style, and decodes as a light/dark pair (a provider with more cases than these two is not kept).
template <> struct ValueTraits<ui::Color> {
    static constexpr std::string_view className = "Color";
    static std::size_t hash(const ui::Color& value);
    static std::string description(const ui::Color& value);
    static void encode(const ui::Color& value, KeyedArchiver& coder);
    static std::optional<ui::Color> decode(KeyedUnarchiver& coder);
};

} // namespace fnd
