/*
 * Checks that the two enums and their raw strings map onto each other exactly, and that the locale
 * identifiers among them are ones ICU recognises. The name tables are generated from the same .inc
 * lists that hold the raw strings, and several tests cast a table index straight to an enum value,
 * so table order has to match enum order. Lookups from text go through two small helpers that
 * yield an empty optional when nothing matches. The last test changes the shared current locale
 * and clears that setting again before it ends.
 */
#include "Components/Currency/Currency.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

using brivant::Currency;
using brivant::CurrencyLocale;
using brivant::fromRawValue;
using brivant::rawValue;

namespace {

// The position of a name here is used as the numeric value of its enum case. The two cases written
// by hand come first, at 0 and 1, and the macro turns each entry of the included list into a
// string after them.
const std::vector<std::string> localeCaseNames = {
    "current",
    "autoUpdating",
#define BRIVANT_CURRENCY_LOCALE(name, raw) #name,
#include "Components/Currency/CurrencyLocaleCases.inc"
#undef BRIVANT_CURRENCY_LOCALE
};

// Here the extra case comes last instead of first: with 162 names, "none" sits at index 161, and
// that is the value the round-trip test casts for it.
const std::vector<std::string> currencyCaseNames = {
#define BRIVANT_CURRENCY(name, raw) #name,
#include "Components/Currency/CurrencyCases.inc"
#undef BRIVANT_CURRENCY
    "none",
};

// The empty type_identity object only selects the overload, since C++ cannot choose one by return
// type alone.
std::optional<CurrencyLocale> currencyLocale(std::string_view raw) {
    return fromRawValue(std::type_identity<CurrencyLocale>{}, raw);
}
std::optional<Currency> currency(std::string_view raw) {
    return fromRawValue(std::type_identity<Currency>{}, raw);
}

// Lower-case names that only differ in letter case would still compile, and read as one name.
void expectDistinctLowerCamelNames(const std::vector<std::string>& names) {
    std::set<std::string> folded;
    for (const auto& name : names) {
        // Stops this helper before front() is called on an empty string, which would be undefined
        // behaviour.
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(name.front()))) << name;
        std::string lower;
        for (char c : name) {
            // The cast to unsigned char matters for names such as "bolívar", whose UTF-8 bytes can
            // be negative as plain char, and tolower is undefined for such values.
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(folded.insert(lower).second) << "repeated: " << name;
    }
}

// ICU shows a code it does not know as the code itself.
bool icuNamesPart(const char* code, icu::UnicodeString shown) {
    // An empty code means the locale lacks that part, as with the script of "en_US", so there is
    // nothing for ICU to name and the check passes.
    return *code == '\0' || shown != icu::UnicodeString(code);
}

} // namespace

TEST(CurrencyLocale, RawValuesAreComparedExactly) {
    // The near misses differ from a real raw value by one hyphen, by letter case or by a trailing
    // space. "autoUpdating" fails because it is the case name, while the raw value is
    // "currentAutoUpdating".
    const std::pair<const char*, std::optional<CurrencyLocale>> cases[] = {
        {"en_US", CurrencyLocale::englishUnitedStates},
        {"en-US", std::nullopt},
        {"EN_US", std::nullopt},
        {"en_us", std::nullopt},
        {"en_US ", std::nullopt},
        {"", std::nullopt},
        {"current", CurrencyLocale::current},
        {"autoUpdating", std::nullopt},
        {"currentAutoUpdating", CurrencyLocale::autoUpdating},
        {"en_US_POSIX", CurrencyLocale::englishUnitedStatesComputer},
        {"zh_Hans_CN", CurrencyLocale::chineseChina},
        {"zh_Hans", CurrencyLocale::chineseSimplified},
        {"zh_Hant_HK", CurrencyLocale::chineseHongKongSarChina},
        {"az_Latn", CurrencyLocale::azerbaijani},
        {"bn_IN", CurrencyLocale::engaliIndia},
        {"zu_ZA", CurrencyLocale::zuluSouthAfrica},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(currencyLocale(raw), expected) << '"' << raw << '"';
    }
    EXPECT_EQ(rawValue(CurrencyLocale::autoUpdating), "currentAutoUpdating");
    EXPECT_EQ(rawValue(CurrencyLocale::arabicWorld), "ar_001");
}

TEST(Currency, RawValuesAreComparedExactly) {
    const std::pair<const char*, std::optional<Currency>> cases[] = {
        {"USD", Currency::dollar},  {"usd", std::nullopt},
        {"none", Currency::none},   {"None", std::nullopt},
        {"", std::nullopt},         {"VEF", Currency::bolívar},
        {"CHE", Currency::wirEuro}, {"KPW", Currency::northKoreanWon},
        {"PLN", Currency::zloty},   {"XXX", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(currency(raw), expected) << '"' << raw << '"';
    }
}

TEST(CurrencyTables, EveryCaseRoundTripsThroughItsRawValue) {
    // A changed list fails here first, before the loops cast any index to an enum value. The
    // expected counts need updating together with the lists.
    ASSERT_EQ(localeCaseNames.size(), 717u);
    ASSERT_EQ(currencyCaseNames.size(), 162u);
    std::set<std::string> localeRaws;
    for (std::size_t i = 0; i < localeCaseNames.size(); ++i) {
        const auto value = static_cast<CurrencyLocale>(i);
        localeRaws.insert(rawValue(value));
        EXPECT_EQ(currencyLocale(rawValue(value)), value) << localeCaseNames[i];
    }
    std::set<std::string> currencyRaws;
    for (std::size_t i = 0; i < currencyCaseNames.size(); ++i) {
        const auto value = static_cast<Currency>(i);
        currencyRaws.insert(rawValue(value));
        EXPECT_EQ(currency(rawValue(value)), value) << currencyCaseNames[i];
    }
    // The sets drop duplicates, so two cases sharing one raw string would make a set smaller than
    // its name table.
    EXPECT_EQ(localeRaws.size(), localeCaseNames.size());
    EXPECT_EQ(currencyRaws.size(), currencyCaseNames.size());
}

TEST(CurrencyTables, CaseNamesAreDistinctLowerCamelCase) {
    expectDistinctLowerCamelNames(localeCaseNames);
    expectDistinctLowerCamelNames(currencyCaseNames);
}

TEST(CurrencyLocale, EveryIdentifierIsALocaleIcuKnows) {
    const icu::Locale english("en");
    // Starts at 2 to skip "current" and "autoUpdating", whose raw values are keywords and not
    // locale identifiers.
    for (std::size_t i = 2; i < localeCaseNames.size(); ++i) {
        const auto raw = rawValue(static_cast<CurrencyLocale>(i));
        const icu::Locale locale(raw.c_str());
        ASSERT_FALSE(locale.isBogus()) << raw;
        // ICU normalises a name when it builds a locale, so equality shows that the raw value is
        // already in ICU's own form.
        EXPECT_EQ(std::string(locale.getName()), raw);
        icu::UnicodeString language, script, country, variant;
        EXPECT_TRUE(icuNamesPart(locale.getLanguage(), locale.getDisplayLanguage(english, language))) << raw;
        EXPECT_TRUE(icuNamesPart(locale.getScript(), locale.getDisplayScript(english, script))) << raw;
        EXPECT_TRUE(icuNamesPart(locale.getCountry(), locale.getDisplayCountry(english, country))) << raw;
        EXPECT_TRUE(icuNamesPart(locale.getVariant(), locale.getDisplayVariant(english, variant))) << raw;
    }
}

TEST(CurrencyLocale, CurrentIsTheLocaleOfTheMomentItIsRead) {
    // Built before either setCurrent call, yet it must report "fr_CA" below. That proves the
    // current locale is looked up on reading and not captured on construction.
    const brivant::LocaleConvertible current = CurrencyLocale::current;
    fnd::Locale::setCurrent(fnd::Locale("fr_CA"));
    EXPECT_EQ(current.locale().identifier(), "fr_CA");
    EXPECT_FALSE(current.locale().isAutoupdating());
    fnd::Locale::setCurrent(fnd::Locale("de_CH"));
    EXPECT_EQ(brivant::locale(CurrencyLocale::current).identifier(), "de_CH");
    EXPECT_TRUE(brivant::locale(CurrencyLocale::autoUpdating).isAutoupdating());
    // Keeps "de_CH" from carrying over into later tests. The checks above are all EXPECTs, which
    // do not return on failure, so this line is still reached after one fails.
    fnd::Locale::setCurrent(std::nullopt);

    EXPECT_EQ(brivant::locale(CurrencyLocale::spanishLatinAmerica).identifier(), "es_419");
    EXPECT_EQ(brivant::LocaleConvertible(fnd::Locale("ja_JP")).locale().identifier(), "ja_JP");
}
