#pragma once

// Attributed texts as values of platform objects, so that models can archive them.

#include "foundation/Boxed.h"
#include "ui/AttributedString.h"

namespace fnd {

// Archives hold the text and, per run, the font's family, size and weight, the colour's components (a dynamic
// colour as it resolves now), the paragraph style and an attachment's image and bounds.
template <> struct ValueTraits<ui::AttributedString> {
    static constexpr std::string_view className = "AttributedString";
    static std::size_t hash(const ui::AttributedString& value);
    static std::string description(const ui::AttributedString& value) { return value.string(); }
    static std::optional<std::string> stringValue(const ui::AttributedString& value) { return value.string(); }
    static void encode(const ui::AttributedString& value, KeyedArchiver& coder);
    static std::optional<ui::AttributedString> decode(KeyedUnarchiver& coder);
};

} // namespace fnd
