/*
 * Reads values that may be stored as text or as an integer and returns them as text, from a
 * dictionary, a keyed archive or a decoding container. The dictionary reader tries text first, the
 * two decoders the integer first, and each falls through to the other form.
 */
#include "Components/CodingHelpers.h"

#include "foundation/Boxed.h"
#include "foundation/Number.h"

#include <fmt/format.h>

namespace brivant {

std::optional<std::string> getString(const fnd::Any::Map& dictionary, const std::string& key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) {
        return std::nullopt;
    }
    const auto& value = found->second;
    if (auto text = value.as<std::string>()) {
        return text;
    }
    if (const auto* integer = value.getIf<std::int64_t>()) {
        return fmt::format("{}", *integer);
    }
    const auto* object = value.object();
    // An integer may also arrive boxed as a Number object. The flavour check admits only integers,
    // so a boxed 42 gives "42" while a boxed 4.5 gives nothing.
    const auto* number = object ? dynamic_cast<const fnd::Number*>(object->get()) : nullptr;
    if (number && number->flavour() == fnd::Number::Flavour::integer) {
        return fmt::format("{}", number->integerValue());
    }
    return std::nullopt;
}

std::optional<std::string> decodeAsString(fnd::KeyedUnarchiver& coder, std::string_view key) {
    if (auto integer = coder.decodeIntegerIfPresent(key)) {
        return fmt::format("{}", *integer);
    }
    // Reached only when no integer was decoded for the key.
    if (auto text = coder.decodeObjectOfClass<fnd::String>(key)) {
        return text->value();
    }
    return std::nullopt;
}

std::expected<std::string, fnd::DecodingError> decodeAsString(const fnd::KeyedDecodingContainer& container,
                                                              std::string_view key) {
    if (auto integer = container.tryDecode<std::int64_t>(key)) {
        return fmt::format("{}", *integer);
    }
    return container.tryDecode<std::string>(key);
}

} // namespace brivant
