#include "Configuration/LocalizationService.h"

#include <gtest/gtest.h>

using brivant::AppData;
using brivant::TranslationLocale;
using brivant::TranslationTable;

namespace {

// A locale whose one translation names its own language, so the chosen table shows which locale won.
TranslationLocale locale(const std::string& languageId) {
    return TranslationLocale{languageId, {{1, "Hello", "Hello in " + languageId, 1}}};
}

AppData withLocales(std::optional<std::vector<TranslationLocale>> locales) {
    AppData app;
    app.translationLocales = std::move(locales);
    return app;
}

} // namespace

TEST(LanguageChoice, ThePreferredTagWinsWithTheLocaleItMatches) {
    const struct {
        std::vector<std::string> preferred;
        std::optional<std::vector<std::string>> locales;
        std::string language;
        std::optional<std::string> hello;
    } cases[] = {
        {{"fr-FR", "en-US"}, std::vector<std::string>{"fr", "en"}, "fr-FR", "Hello in fr"},
        {{"fr-FR", "en-US"}, std::vector<std::string>{"en", "de"}, "en-US", "Hello in en"},
        // The English locale put in front when the definition has none.
        {{"en-US"}, std::vector<std::string>{"fr"}, "en-US", std::nullopt},
        {{"de-DE"}, std::vector<std::string>{"fr"}, "en", std::nullopt},
        {{"en-GB"}, std::nullopt, "en-GB", std::nullopt},
        {{"ja-JP"}, std::nullopt, "en", std::nullopt},
        {{}, std::vector<std::string>{"fr"}, "en", std::nullopt},
        // An exact match beats an earlier two-character one for the same tag...
        {{"pt-BR"}, std::vector<std::string>{"pt", "pt-BR"}, "pt-BR", "Hello in pt-BR"},
        // ...but a two-character match of the first tag beats an exact one of the second.
        {{"de-AT", "fr"}, std::vector<std::string>{"fr", "de-DE"}, "de-AT", "Hello in de-DE"},
        // "EN" is not English by its first two characters: an empty English locale comes first.
        {{"en-US"}, std::vector<std::string>{"EN"}, "en-US", std::nullopt},
        {{"e"}, std::vector<std::string>{"fr", "e"}, "e", "Hello in e"},
    };
    for (const auto& c : cases) {
        std::optional<std::vector<TranslationLocale>> locales;
        if (c.locales) {
            locales.emplace();
            for (const auto& id : *c.locales) {
                locales->push_back(locale(id));
            }
        }
        SCOPED_TRACE(c.language);
        auto [language, table] = withLocales(locales).languageAndTranslations(c.preferred);
        EXPECT_EQ(language, c.language);
        if (c.hello) {
            EXPECT_EQ(table, (TranslationTable{{"Hello", *c.hello}}));
        } else {
            EXPECT_TRUE(table.empty());
        }
    }
}

TEST(LanguageChoice, TheFirstTranslationOfABaseTextWins) {
    AppData app = withLocales(std::vector<TranslationLocale>{
        {"fr", {{1, "Hello", "Bonjour", 1}, {2, "Bye", "Au revoir", 1}, {3, "Hello", "Salut", 1}}}});
    auto [language, table] = app.languageAndTranslations({"fr-CA"});
    EXPECT_EQ(language, "fr-CA");
    EXPECT_EQ(table, (TranslationTable{{"Hello", "Bonjour"}, {"Bye", "Au revoir"}}));
}

TEST(LocalizationService, TranslatesExactlyAndKeepsTextsWithoutANonEmptyTranslation) {
    brivant::LocalizationService service{{{"Hello", "Hallo"}, {"Empty", ""}}};
    EXPECT_EQ(service.translate("Hello"), "Hallo");
    EXPECT_EQ(service.translate("hello"), "hello");
    EXPECT_EQ(service.translate("Hello "), "Hello ");
    EXPECT_EQ(service.translate("Empty"), "Empty");
    EXPECT_EQ(service.translate(std::nullopt), std::nullopt);
}
