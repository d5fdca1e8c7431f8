/*
 * Reads locales and their translations from the definition, checking keys one by one and returning
 * an error for the first that is missing or of the wrong kind. TranslationLocale::parse() runs
 * Translation::parse() on each element, so a single bad translation rejects its whole locale.
 */
#include "Configuration/Translation.h"

namespace brivant {

std::expected<Translation, ParseError> Translation::parse(const fnd::Json& json) {
    auto id = fnd::jsonInteger(json, "id");
    // Tests presence, not value, so an id of 0 is accepted.
    if (!id) {
        return std::unexpected(ParseError::invalidAppData("No translation Id"));
    }
    auto from = fnd::jsonString(json, "from");
    if (!from) {
        return std::unexpected(ParseError::invalidAppData("No base language string"));
    }
    auto to = fnd::jsonString(json, "to");
    if (!to) {
        return std::unexpected(ParseError::invalidAppData("No translated string"));
    }
    auto localeId = fnd::jsonInteger(json, "locale_id");
    if (!localeId) {
        return std::unexpected(ParseError::invalidAppData("No translation locale Id"));
    }
    // Filled by position: the base text must come before the translated one, and swapping these
    // two strings would still compile.
    return Translation{*id, std::move(*from), std::move(*to), *localeId};
}

std::expected<TranslationLocale, ParseError> TranslationLocale::parse(const fnd::Json& json) {
    auto languageId = fnd::jsonString(json, "language_id");
    if (!languageId) {
        return std::unexpected(ParseError::invalidAppData("No language id"));
    }
    const fnd::Json* translations = fnd::jsonArrayOfObjects(json, "translations");
    if (translations == nullptr) {
        return std::unexpected(ParseError::invalidAppData("No translations provided"));
    }
    auto parsed = parseEach(*translations, &Translation::parse);
    if (!parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    return TranslationLocale{std::move(*languageId), std::move(*parsed)};
}

} // namespace brivant
