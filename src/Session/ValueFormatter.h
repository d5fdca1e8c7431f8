#pragma once

#include "Session/StringConvertableValue.h"
#include "Session/URLTemplateText.h"
#include "foundation/Any.h"
#include "foundation/Boxed.h"
#include "foundation/Number.h"
#include "foundation/URL.h"
#include "foundation/ValueObjects.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivant {

class ContentProvider;

namespace detail {
template <class T> struct IsObjectPointer : std::false_type {};
template <class T>
struct IsObjectPointer<std::shared_ptr<T>> : std::bool_constant<std::derived_from<T, fnd::Object>> {};
// The types a value can be cast to with the platform's bridging.
template <class T>
concept CastableFromAny = std::integral<T> || std::same_as<T, double> || std::same_as<T, float> ||
    std::same_as<T, std::string> || std::same_as<T, fnd::Date> || IsObjectPointer<T>::value;
} // namespace detail

// Fills placeholders such as {profile.name} or {profile.nickname || profile.name} in texts from a content
// provider, or reads the value of a one-placeholder template as a typed value.
class ValueFormatter {
public:
    static constexpr std::string_view DefaultValueComposerRegex =
        R"(\{([a-zA-Z0-9_]{1,}[\.]{1}){1,}([a-zA-Z0-9_.|\s]{1,})\})";

    ValueFormatter() : ValueFormatter(std::string(DefaultValueComposerRegex)) {}
    // The pattern is compiled once; one that does not compile makes every search find nothing.
    explicit ValueFormatter(std::string regex);

    const std::string& regex() const { return regex_; }

    // Every placeholder with a value replaced by the value's text form (by nothing when it has none); placeholders
    // without a value stay as written. Values are not searched for placeholders. Nothing without a provider.
    std::optional<std::string> parse(std::string_view valueString, const ContentProvider* provider) const;
    // The body of the first placeholder.
    std::optional<std::string> parseIdentifier(std::string_view valueString,
                                               const ContentProvider* provider = nullptr) const;
    // The value of the first placeholder's first alternative that has one.
    fnd::Any fetchFirst(std::string_view valueString, const ContentProvider* provider) const;
    // A value already of type T (with the platform's bridging casts); else the value's text form (the template
    // itself when there is no value) converted to T; else the first literal alternative of the template's first
    // placeholder that converts. T is a text, String, integer, double, float, bool, Number or URL.
    template <class T>
    std::optional<T> parseResponse(const fnd::Any& resolvedValue, std::string_view templateText) const;
    // Whether the text is exactly one placeholder.
    bool valueConsistsOfSingleIdentifier(std::string_view text) const;

    // The same filling for a URL template: each value becomes a value piece, to be encoded as one URL component.
    // The text as one literal piece when the pattern does not compile.
    URLTemplateText fillURLTemplate(std::string_view text, const ContentProvider* provider) const;

    // A text converted to T as the typed conversion reads it; nothing when it does not convert.
    template <class T> static std::optional<T> convert(const std::string& text);

private:
    template <class Literal, class Value>
    bool replacePlaceholders(std::string_view text, const ContentProvider& provider, Literal&& literal,
                             Value&& value) const;
    std::vector<std::string> firstAlternatives(std::string_view text) const;

    static std::optional<std::int64_t> readInteger(const std::string& text);
    static std::optional<double> readDouble(const std::string& text);
    static double leadingDouble(const std::string& text);

    std::string regex_;
    std::shared_ptr<const fnd::RegularExpression> compiled_;
};

template <class T> std::optional<T> ValueFormatter::convert(const std::string& text) {
    if constexpr (std::same_as<T, std::string>) {
        return text;
    } else if constexpr (std::same_as<T, std::shared_ptr<fnd::String>>) {
        return fnd::makeString(text);
    } else if constexpr (std::same_as<T, bool>) {
        return text == "true" ? std::optional(true) : text == "false" ? std::optional(false) : std::nullopt;
    } else if constexpr (std::integral<T>) {
        auto value = readInteger(text);
        return value && std::in_range<T>(*value) ? std::optional(static_cast<T>(*value)) : std::nullopt;
    } else if constexpr (std::same_as<T, double>) {
        return readDouble(text);
    } else if constexpr (std::same_as<T, float>) {
        auto value = readDouble(text);
        if (!value) {
            return std::nullopt;
        }
        constexpr float infinity = std::numeric_limits<float>::infinity();
        if (std::isfinite(*value) && std::abs(*value) > std::numeric_limits<float>::max()) {
            return *value > 0 ? infinity : -infinity;
        }
        return static_cast<float>(*value);
    } else if constexpr (std::same_as<T, std::shared_ptr<fnd::Number>>) {
        return fnd::Number::floating(leadingDouble(text));
    } else if constexpr (std::same_as<T, fnd::URL>) {
        return fnd::URL::parse(text);
    } else {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> ValueFormatter::parseResponse(const fnd::Any& resolvedValue, std::string_view templateText) const {
    if constexpr (std::same_as<T, fnd::URL>) {
        const fnd::Id* object = resolvedValue.object();
        if (auto* url = object ? dynamic_cast<const fnd::Boxed<fnd::URL>*>(object->get()) : nullptr) {
            return url->value();
        }
    } else if constexpr (detail::CastableFromAny<T>) {
        if (auto value = resolvedValue.as<T>()) {
            return value;
        }
    }
    auto text = brivant::stringValue(resolvedValue);
    if (auto converted = convert<T>(text ? *text : std::string(templateText))) {
        return converted;
    }
    for (const auto& alternative : firstAlternatives(templateText)) {
        if (auto converted = convert<T>(alternative)) {
            return converted;
        }
    }
    return std::nullopt;
}

} // namespace brivant
