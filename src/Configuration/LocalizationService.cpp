/*
 * Chooses the translations for the user's language and looks texts up in them.
 * AppData::languageAndTranslations passes the definition's locales, with English added when
 * absent, to matchingLocale and flattens the winner into a table keyed by base text. The language
 * it returns with the table is the user's own tag, not the id of the matched locale.
 * LocalizationService::translate looks up in such a table and falls back to the base text.
 */
#include "Configuration/LocalizationService.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <string_view>

namespace brivant {

namespace {
// The first two characters (grapheme clusters), or the whole text when it is shorter.
std::string languagePrefix(std::string_view tag) {
    // The third byte is checked too, since a combining mark there would belong to the second
    // character.
    std::string_view head = tag.substr(0, 3);
    // A carriage return takes the slower path because it forms one character with a following line
    // feed.
    bool plainAscii = std::ranges::all_of(head, [](char c) { return c > 0 && c < 0x7f && c != '\r'; });
    if (plainAscii) {
        return std::string(tag.substr(0, 2));
    }
    std::vector<std::string> characters = fnd::characters(tag);
    std::string prefix;
    for (std::size_t i = 0; i < characters.size() && i < 2; ++i) {
        prefix += characters[i];
    }
    return prefix;
}
} // namespace

std::optional<std::string> LocalizationService::translate(const std::optional<std::string>& text) const {
    if (!text) {
        return std::nullopt;
    }
    auto found = translations.find(*text);
    if (found != translations.end() && !found->second.empty()) {
        return found->second;
    }
    return text;
}

std::optional<std::pair<std::string, TranslationLocale>>
matchingLocale(const std::vector<std::string>& preferredLanguages, const std::vector<TranslationLocale>& locales) {
    for (const std::string& tag : preferredLanguages) {
        // Both searches run for one tag before the next tag is tried. With "fr-CA", "de" preferred
        // and locales "de", "fr", the result is "fr-CA" with the "fr" locale, although "de" has an
        // exact match.
        auto exact = std::ranges::find(locales, tag, &TranslationLocale::languageId);
        if (exact != locales.end()) {
            return std::pair{tag, *exact};
        }
        auto sameLanguage = std::ranges::find_if(locales, [&](const TranslationLocale& locale) {
            return languagePrefix(locale.languageId) == languagePrefix(tag);
        });
        if (sameLanguage != locales.end()) {
            return std::pair{tag, *sameLanguage};
        }
    }
    return std::nullopt;
}

std::pair<std::string, TranslationTable>
AppData::languageAndTranslations(const std::vector<std::string>& preferredLanguages) const {
    std::vector<TranslationLocale> locales = translationLocales.value_or(std::vector<TranslationLocale>{});
    bool hasEnglish = std::ranges::any_of(
        locales, [](const TranslationLocale& locale) { return languagePrefix(locale.languageId) == "en"; });
    if (!hasEnglish) {
        // Without this entry, "en-GB", "de" against a German-only definition would choose German.
        // The empty English locale matches first, and its empty table leaves the base texts as
        // they are.
        locales.insert(locales.begin(), TranslationLocale{"en", {}});
    }
    auto match = matchingLocale(preferredLanguages, locales);
    if (!match) {
        return {"en", {}};
    }
    TranslationTable table;
    for (const Translation& translation : match->second.translations) {
        // The first translation of a base text wins.
        table.emplace(translation.baseLanguageString, translation.translatedString);
    }
    return {std::move(match->first), std::move(table)};
}

} // namespace brivant
