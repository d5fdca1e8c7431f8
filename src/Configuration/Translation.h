#pragma once

#include "Configuration/ParseError.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <cstdint>
#include <expected>
#include <string>
#include <tuple>
#include <vector>

namespace brivant {

// A base-language text of the definition and its translation.
struct Translation {
    std::int64_t id = 0;
    std::string baseLanguageString;
    std::string translatedString;
    // Not compared with the holding locale.
    std::int64_t translationLocaleId = 0;

    // Reads one element of a locale's "translations"; all four keys are required.
    static std::expected<Translation, ParseError> parse(const fnd::Json& json);

    // Archived with the definition's keys, all written and all required.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("id", &Translation::id), fnd::field("from", &Translation::baseLanguageString),
                          fnd::field("to", &Translation::translatedString),
                          fnd::field("locale_id", &Translation::translationLocaleId)};
    }

    bool operator==(const Translation&) const = default;
};

// One language of the definition with its translations, in document order.
struct TranslationLocale {
    // A language tag such as "pt-BR", compared with the user's tags as text.
    std::string languageId;
    std::vector<Translation> translations;

    // Reads one element of the definition's "locales".
    static std::expected<TranslationLocale, ParseError> parse(const fnd::Json& json);

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("language_id", &TranslationLocale::languageId),
                          fnd::field("translations", &TranslationLocale::translations)};
    }

    bool operator==(const TranslationLocale&) const = default;
};

} // namespace brivant
