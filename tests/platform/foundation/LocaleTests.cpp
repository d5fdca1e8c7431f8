/*
 * Checks how a Locale splits an identifier into parts, names other locales in its own language and
 * reports its measuring system. The current locale is shared state: without an explicit setting it
 * comes from LC_ALL, then LANG. Tests that change it use a fixture that puts both variables back
 * and clears the setting, since leftovers would reach later tests in the process. The
 * preferred-language override is shared too, and its test resets it at the end.
 */
#include "foundation/Locale.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fnd::Locale;

namespace {

// Leaves the current locale and LC_ALL/LANG as they were.
class CurrentLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LANG"}) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt, which keeps it apart from one set to an
            // empty string, so TearDown knows whether to write it back or remove it.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
        Locale::setCurrent(std::nullopt);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST(Locale, IdentifierPartsIncludeScriptsNumericRegionsAndVariants) {
    struct Case {
        const char* identifier;
        const char* language;
        const char* script;
        const char* region;
        const char* variant;
    };
    // A three-digit second part such as 419 is a region, while a four-letter one such as Hans is a
    // script. The hyphen in en-GB separates parts like an underscore, yet identifier() returns the
    // text as it was given.
    const Case cases[] = {
        {"ar_001", "ar", "", "001", ""},        {"es_419", "es", "", "419", ""},
        {"en_150", "en", "", "150", ""},        {"en_US_POSIX", "en", "", "US", "POSIX"},
        {"zh_Hans_HK", "zh", "Hans", "HK", ""}, {"az_Cyrl_AZ", "az", "Cyrl", "AZ", ""},
        {"en-GB", "en", "", "GB", ""},          {"agq", "agq", "", "", ""},
    };
    for (const auto& c : cases) {
        const Locale locale(c.identifier);
        EXPECT_EQ(locale.identifier(), c.identifier);
        EXPECT_EQ(locale.languageCode(), c.language) << c.identifier;
        EXPECT_EQ(locale.scriptCode(), c.script) << c.identifier;
        EXPECT_EQ(locale.regionCode(), c.region) << c.identifier;
        EXPECT_EQ(locale.variantCode(), c.variant) << c.identifier;
    }
}

TEST(Locale, EnglishDisplayNamesLeaveOutTheScriptALanguageIsWrittenInByDefault) {
    // The script is named when it differs from what the language and region already imply:
    // zh_Hans_HK keeps Simplified, while zh_Hant_HK drops Traditional. Without a region, both
    // zh_Hans and zh_Hant name their script, which tells the two apart.
    const std::pair<const char*, const char*> cases[] = {
        {"af", "Afrikaans"},
        {"af_NA", "Afrikaans (Namibia)"},
        {"az_Latn", "Azerbaijani"},
        {"az_Cyrl", "Azerbaijani (Cyrillic)"},
        {"zh_Hans_CN", "Chinese (China)"},
        {"zh_Hans", "Chinese (Simplified)"},
        {"zh_Hans_HK", "Chinese (Simplified, Hong Kong SAR China)"},
        {"zh_Hant_HK", "Chinese (Hong Kong SAR China)"},
        {"zh_Hant", "Chinese (Traditional)"},
        {"sr_Cyrl", "Serbian"},
        {"sr_Latn", "Serbian (Latin)"},
        {"ar_001", "Arabic (world)"},
        {"en_150", "English (Europe)"},
        {"es_419", "Spanish (Latin America)"},
        {"en_US", "English (United States)"},
        {"en_US_POSIX", "English (United States, Computer)"},
        {"nl_CW", "Dutch (Cura\u00E7ao)"},
        {"fr_CI", "French (C\u00F4te d\u2019Ivoire)"},
        {"nb", "Norwegian Bokm\u00E5l"},
        {"sv_AX", "Swedish (\u00C5land Islands)"},
        {"zu_ZA", "Zulu (South Africa)"},
    };
    const Locale english("en");
    for (const auto& [identifier, name] : cases) {
        EXPECT_EQ(english.localizedString(identifier), name) << identifier;
    }
    // The receiver picks the language of the answer; the argument is the locale being named.
    EXPECT_EQ(Locale("de").localizedString("en_US"), "Englisch (Vereinigte Staaten)");
}

TEST_F(CurrentLocale, SettingTheCurrentLocaleMovesAutoupdatingLocalesAndNotifiesObservers) {
    Locale::setCurrent(Locale("fr_FR"));
    const Locale snapshot = Locale::current();
    // Both locales are taken while fr_FR is set. The later change leaves the snapshot alone, but
    // this one answers with whatever is current when it is asked.
    const Locale following = Locale::autoupdatingCurrent();
    int calls = 0;
    std::string seen;
    auto center = fnd::NotificationCenter::defaultCenter();
    const auto token = center->addObserver(std::string(Locale::currentLocaleDidChangeNotification), nullptr,
                                           [&](const fnd::Notification&) {
                                               ++calls;
                                               // Reading the current locale inside the callback
                                               // shows that the new value is in place before
                                               // observers are told.
                                               seen = Locale::current().identifier();
                                           });

    Locale::setCurrent(Locale("de_CH"));

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "de_CH");
    EXPECT_EQ(snapshot.identifier(), "fr_FR");
    EXPECT_EQ(following.identifier(), "de_CH");
    EXPECT_EQ(following.regionCode(), "CH");
    EXPECT_TRUE(following.isAutoupdating());
    // Equality takes the autoupdating state into account, so a matching identifier is not enough.
    EXPECT_NE(following, Locale("de_CH"));

    center->removeObserver(token);
    Locale::setCurrent(Locale("it_IT"));
    EXPECT_EQ(calls, 1);
}

TEST_F(CurrentLocale, WithoutASettingTheEnvironmentNamesTheCurrentLocale) {
    Locale::setCurrent(std::nullopt);
    setenv("LC_ALL", "fr_CH.UTF-8", 1);
    EXPECT_EQ(Locale::current().identifier(), "fr_CH");
    unsetenv("LC_ALL");
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_EQ(Locale::current().identifier(), "pt_BR");
    // LANG still says pt_BR here: a C locale in LC_ALL yields en_US and does not fall through to
    // LANG.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(Locale::current().identifier(), "en_US");
}

TEST(Locale, PreferredLanguagesAreTheUsers) {
    fnd::setPreferredLanguagesOverride(std::vector<std::string>{"pt-BR", "en"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"pt-BR", "en"}));
    fnd::setPreferredLanguagesOverride(std::nullopt);
}

TEST(Locale, OnlyTheUnitedStatesSystemIsNotMetric) {
    // en_US against en_GB, and es_US beside it, show that the region decides and not the language.
    for (auto [identifier, metric] : std::vector<std::pair<std::string, bool>>{
             {"en_US", false}, {"es_US", false}, {"en_GB", true}, {"de_DE", true}, {"fr_CA", true}, {"en_LR", false}}) {
        EXPECT_EQ(Locale(identifier).usesMetricSystem(), metric) << identifier;
    }
}
