/*
 * Checks how amounts become currency text and how text is read back as amounts. Most tests make a
 * formatter with a fixed locale and currency, change a setting and compare exact strings, so
 * spaces, signs and separators count. The typed-text tests treat the input as a run of digits in
 * which the last ones are the fraction, wherever separators stood before. The last tests cover
 * overriding in a subclass and the string helper that places the separator.
 */
#include "Components/Currency/CurrencyFormatter.h"
#include "Components/Currency/CurrencyString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using brivant::Currency;
using brivant::CurrencyFormatter;
using brivant::CurrencyLocale;

namespace {

// Sets both locale and currency, so that the results do not depend on the machine's settings. The
// callback may capture the arguments by reference because it runs before create returns.
std::shared_ptr<CurrencyFormatter> formatter(const char* locale = "en_US", const char* code = "USD") {
    return CurrencyFormatter::create([&](CurrencyFormatter& f) {
        f.setNsLocale(fnd::Locale(locale));
        f.setCurrencyCode(code);
    });
}

// The formatter's defaults follow the current locale; pin it for the test.
class CurrencyFormatterDefaults : public ::testing::Test {
protected:
    void SetUp() override { fnd::Locale::setCurrent(fnd::Locale("en_US")); }
    // The current locale is shared by the whole process, so the override is removed again for the
    // tests that follow.
    void TearDown() override { fnd::Locale::setCurrent(std::nullopt); }
};

} // namespace

TEST_F(CurrencyFormatterDefaults, StartsWithTwoFractionDigitsAndTheCurrentLocalesCurrency) {
    int calls = 0;
    CurrencyFormatter* configured = nullptr;
    const auto made = CurrencyFormatter::create([&](CurrencyFormatter& f) {
        ++calls;
        configured = &f;
        EXPECT_EQ(f.decimalDigits(), 2); // the defaults are in place before the callback
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(configured, made.get());

    EXPECT_EQ(made->locale().identifier(), "en_US");
    EXPECT_EQ(made->currency(), Currency::dollar);
    EXPECT_EQ(made->currencySymbol(), "$");
    EXPECT_TRUE(made->showCurrencySymbol());
    EXPECT_EQ(made->decimalDigits(), 2);
    EXPECT_TRUE(made->hasDecimals());
    EXPECT_FALSE(made->alwaysShowsDecimalSeparator());
    EXPECT_EQ(made->minValue(), std::nullopt);
    EXPECT_EQ(made->maxValue(), std::nullopt);
    EXPECT_EQ(made->maxIntegers(), 13);
    // The 13 integer digits plus the 2 fraction digits.
    EXPECT_EQ(made->maxDigitsCount(), 15);
    EXPECT_EQ(made->initialText(), "$0.00");
    EXPECT_EQ(made->string(0.5), "$0.50");
    EXPECT_NE(CurrencyFormatter::create(), nullptr);
}

TEST(CurrencyFormatter, FormatsInTheConventionsOfItsLocale) {
    // Checked against ICU 72 (CLDR 42); U+00A0 and U+202F are no-break spaces.
    struct Case {
        CurrencyLocale locale;
        const char* code;
        const char* positive;
        const char* negative;
        const char* zero;
    };
    // The seven integer digits show the grouping: India groups by two above the last three, giving
    // 12,34,567. The minus sign moves too: Switzerland puts it in place of the space after the
    // symbol, the Netherlands between that space and the number. The yen keeps two fraction
    // digits, because the formatter's own setting of two applies and not the currency's custom.
    const Case cases[] = {
        {CurrencyLocale::englishUnitedStates, "USD", "$1,234,567.89", "-$1,234,567.89", "$0.00"},
        {CurrencyLocale::germanGermany, "EUR", "1.234.567,89\u00A0\u20AC", "-1.234.567,89\u00A0\u20AC",
         "0,00\u00A0\u20AC"},
        {CurrencyLocale::frenchFrance, "EUR", "1\u202F234\u202F567,89\u00A0\u20AC",
         "-1\u202F234\u202F567,89\u00A0\u20AC", "0,00\u00A0\u20AC"},
        {CurrencyLocale::germanSwitzerland, "CHF", "CHF\u00A01\u2019234\u2019567.89", "CHF-1\u2019234\u2019567.89",
         "CHF\u00A00.00"},
        {CurrencyLocale::englishIndia, "INR", "\u20B912,34,567.89", "-\u20B912,34,567.89", "\u20B90.00"},
        {CurrencyLocale::dutchNetherlands, "EUR", "\u20AC\u00A01.234.567,89", "\u20AC\u00A0-1.234.567,89",
         "\u20AC\u00A00,00"},
        {CurrencyLocale::japaneseJapan, "JPY", "\uFFE51,234,567.89", "-\uFFE51,234,567.89", "\uFFE50.00"},
    };
    for (const auto& c : cases) {
        const auto f = CurrencyFormatter::create([&](CurrencyFormatter& made) {
            made.setLocale(c.locale);
            made.setCurrencyCode(c.code);
        });
        const auto name = rawValue(c.locale);
        EXPECT_EQ(f->string(1234567.89), c.positive) << name;
        EXPECT_EQ(f->string(-1234567.89), c.negative) << name;
        EXPECT_EQ(f->initialText(), c.zero) << name;
        // The text with its symbol reads back through the number formatter.
        EXPECT_EQ(f->doubleFrom(c.positive), 1234567.89) << name;
        EXPECT_EQ(f->doubleFrom(c.negative), -1234567.89) << name;
    }
}

TEST(CurrencyFormatter, ReadsPlainNumbersFirstThenCurrencyText) {
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> expected;
    };
    // A plain number has to use up the whole text, so "12abc" is refused, while an exponent is
    // accepted and "1e3" is 1000. Text with a symbol is read by the rules of the formatter's own
    // currency, so a euro sign is refused by a dollar formatter.
    const Case cases[] = {
        {"en_US", "$1,234.56", 1234.56},
        {"en_US", "1234.56", 1234.56},
        {"en_US", "-5", -5},
        {"en_US", "1e3", 1000},
        {"en_US", "12abc", std::nullopt},
        {"en_US", "", std::nullopt},
        {"en_US", "€1.00", std::nullopt},
        {"de_DE", "1.234,56\u00A0\u20AC", 1234.56},
        // The point is a decimal point in every locale, though in German it groups thousands.
        {"de_DE", "1.234", 1.234},
        {"de_DE", "1234.56", 1234.56},
    };
    for (const auto& c : cases) {
        // The German case with the euro sign is readable just because its formatter is set to EUR.
        const auto f = formatter(c.locale, std::string(c.locale) == "en_US" ? "USD" : "EUR");
        EXPECT_EQ(f->doubleFrom(c.text), c.expected) << c.locale << " \"" << c.text << '"';
        EXPECT_EQ(f->doubleAsNSNumberFrom(c.text), c.expected) << c.locale << " \"" << c.text << '"';
    }
}

TEST(CurrencyFormatter, TextWithLeadingWhiteSpaceFallsToTheNumberFormatter) {
    const auto f = formatter();
    // " 12" is no plain number; the number formatter reads it when it is lenient and refuses it otherwise.
    EXPECT_EQ(f->doubleFrom(" 12"), std::nullopt);
    // This changes the formatter's inner number formatter in place, so the next doubleFrom call
    // already reads leniently.
    f->numberFormatter().setLenient(true);
    EXPECT_EQ(f->doubleFrom(" 12"), 12);
    EXPECT_EQ(f->doubleFrom("\t$12"), 12);
}

TEST(CurrencyFormatter, StringClampsToTheLimits) {
    const auto f = formatter();
    EXPECT_EQ(f->string(5), "$5.00");
    EXPECT_EQ(f->string(150), "$150.00");
    f->setMinValue(10);
    f->setMaxValue(100);
    EXPECT_EQ(f->string(5), "$10.00");
    EXPECT_EQ(f->string(150), "$100.00");
    EXPECT_EQ(f->string(42.5), "$42.50");
    EXPECT_EQ(f->stringFrom(-1), "$10.00");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits of 10 and 100 are in force here, yet NaN is not replaced by either: the text is
    // what the number formatter itself gives for it.
    EXPECT_EQ(f->string(nan), f->numberFormatter().string(nan));

    // Absent leaves the earlier limits in force.
    f->setMinValue(std::nullopt);
    f->setMaxValue(std::nullopt);
    EXPECT_EQ(f->minValue(), 10);
    EXPECT_EQ(f->maxValue(), 100);
    EXPECT_EQ(f->string(5), "$10.00");
}

TEST(CurrencyFormatter, TypedDigitsAreHundredthsWhereverTheSeparatorsWere) {
    struct Case {
        const char* typed;
        std::optional<std::string> adjusted;
    };
    // The separators are dropped and a new one is put before the last two digits: "$1,234.5"
    // becomes 12345 and then 123.45. A lone "5" is too short for that and stays five whole
    // dollars, while "05" is five hundredths. A minus sign makes the amount negative even between
    // digits, so "1-2" is -0.12.
    const Case cases[] = {
        {"0573", "$5.73"},
        {"5", "$5.00"},
        {"05", "$0.05"},
        {"$1,234.5", "$123.45"},
        {"-$0.05", "-$0.05"},
        {"12345678", "$123,456.78"},
        {"1-2", "-$0.12"},
        {"", std::nullopt},
        {"abc", std::nullopt},
        // The "-" counts as a character, so one digit after it cannot take the separator.
        {"-5", std::nullopt},
    };
    const auto f = formatter();
    for (const auto& c : cases) {
        EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator(c.typed), c.adjusted) << '"' << c.typed << '"';
        // No limits are set, so both readings must agree; the next test sets limits to tell them
        // apart.
        EXPECT_EQ(f->formattedStringAdjustedToFitAllowedValues(c.typed), c.adjusted) << '"' << c.typed << '"';
    }
}

TEST(CurrencyFormatter, OnlyTheAdjustingReadingThatFitsClamps) {
    const auto f = formatter();
    f->setMinValue(1);
    f->setMaxValue(100);
    // "15000" reads as 150.00, which is above the maximum of 100. This reading leaves it alone,
    // and the fitting one lowers it to 100.00.
    EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator("15000"), "$150.00");
    EXPECT_EQ(f->formattedStringAdjustedToFitAllowedValues("15000"), "$100.00");
    EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator("5"), "$5.00");
    // "50" reads as 0.50 and is raised to the minimum of 1.
    EXPECT_EQ(f->formattedStringAdjustedToFitAllowedValues("50"), "$1.00");
}

TEST(CurrencyFormatter, WithoutDecimalsTypedDigitsAreWholeUnits) {
    const auto f = formatter();
    f->setHasDecimals(false);
    EXPECT_FALSE(f->hasDecimals());
    EXPECT_EQ(f->decimalDigits(), 0);
    EXPECT_FALSE(f->alwaysShowsDecimalSeparator());
    EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator("1234"), "$1,234");
    EXPECT_EQ(f->string(12.4), "$12");
    // With no fraction digits just the 13 integer digits are left.
    EXPECT_EQ(f->maxDigitsCount(), 13);

    // Turning decimals on again brings back two fraction digits, but it also makes the separator
    // permanent, which a new formatter does not have.
    f->setHasDecimals(true);
    EXPECT_TRUE(f->alwaysShowsDecimalSeparator());
    EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator("1234"), "$12.34");

    // The number of fraction digits also decides where typed text is split: "1234" is now 1.234,
    // and the digit limit grows to 13 + 3 = 16.
    f->setDecimalDigits(3);
    EXPECT_EQ(f->formattedStringWithAdjustedDecimalSeparator("1234"), "$1.234");
    EXPECT_EQ(f->maxDigitsCount(), 16);
}

TEST(CurrencyFormatter, HidingTheSymbolEmptiesItUntilSetAgain) {
    const auto f = formatter();
    f->setShowCurrencySymbol(false);
    EXPECT_EQ(f->currencySymbol(), "");
    EXPECT_EQ(f->string(5), "5.00");
    // A symbol set while symbols are hidden is dropped and not kept for later.
    f->setCurrencySymbol("US$");
    EXPECT_EQ(f->currencySymbol(), "");

    // Showing symbols again does not bring one back, so the symbol has to be set after this call.
    f->setShowCurrencySymbol(true);
    EXPECT_EQ(f->currencySymbol(), "");
    EXPECT_EQ(f->initialText(), "0.00");
    f->setCurrencySymbol("US$");
    EXPECT_EQ(f->string(5), "US$5.00");
}

TEST(CurrencyFormatter, CurrencyOutsideTheTableReadsAsDollar) {
    const auto f = formatter("de_DE", "EUR");
    EXPECT_EQ(f->currency(), Currency::euro);
    f->setCurrency(Currency::yen);
    EXPECT_EQ(f->currencyCode(), "JPY");
    EXPECT_EQ(f->currency(), Currency::yen);
    // XAU is a valid currency code without a case in Currency. A result of dollar therefore does
    // not prove that the code is USD.
    f->setCurrencyCode("XAU");
    EXPECT_EQ(f->currency(), Currency::dollar);
}

TEST(CurrencyFormatter, LocaleTakesAPlatformLocaleOrACase) {
    const auto f = formatter();
    f->setLocale(CurrencyLocale::germanGermany);
    EXPECT_EQ(f->nsLocale().identifier(), "de_DE");
    EXPECT_EQ(f->decimalSeparator(), ",");
    f->setLocale(fnd::Locale("en_GB"));
    EXPECT_EQ(f->locale().identifier(), "en_GB");
    // Changing the locale keeps the currency code: it is still USD, which British English writes
    // as "US$" to tell it from other dollars.
    EXPECT_EQ(f->string(2.5), "US$2.50");
}

TEST(CurrencyFormatter, MaxIntegersBoundsTheDigitCount) {
    const auto f = formatter();
    f->setMaxIntegers(6);
    EXPECT_EQ(f->maxDigitsCount(), 8);
    // As with the value limits, an absent value is ignored and the earlier 6 stays.
    f->setMaxIntegers(std::nullopt);
    EXPECT_EQ(f->maxIntegers(), 6);
}

TEST(CurrencyFormatter, SeparatorsAreTheCurrencyStyleOnes) {
    const auto f = formatter();
    f->setHasGroupingSeparator(false);
    EXPECT_EQ(f->string(1234.5), "$1234.50");
    // Setting a separator also turns grouping back on, although it was switched off above.
    f->setGroupingSeparator("'");
    EXPECT_TRUE(f->hasGroupingSeparator());
    f->setDecimalSeparator(",");
    EXPECT_EQ(f->groupingSeparator(), "'");
    EXPECT_EQ(f->decimalSeparator(), ",");
    EXPECT_EQ(f->string(1234.5), "$1'234,50");
    // The last three digits stay together and those before them are grouped by two: 1234567
    // becomes 12'34'567.
    f->setSecondaryGroupingSize(2);
    EXPECT_EQ(f->string(1234567), "$12'34'567,00");
    // The zero symbol replaces the whole text, currency symbol and decimals included.
    f->setZeroSymbol("free");
    EXPECT_EQ(f->initialText(), "free");
}

TEST(CurrencyFormatter, UnformattedKeepsOnlyAsciiDigits) {
    const auto f = formatter();
    // Sign and decimal point are lost, so the result alone no longer tells -1.25 from 125.
    EXPECT_EQ(f->unformatted("-$1.25"), "125");
    // The first two characters are Arabic-Indic digits, which are digits in Unicode but not in
    // ASCII, so they are dropped.
    EXPECT_EQ(f->unformatted("\u0661\u0662 3 x4"), "34");
    EXPECT_EQ(f->unformatted(""), "");
}

namespace {

// Overrides the two dynamically reached operations.
class MarkingFormatter : public CurrencyFormatter {
public:
    explicit MarkingFormatter(Private p) : CurrencyFormatter(p) {
        setNsLocale(fnd::Locale("en_US"));
        setCurrencyCode("USD");
    }
    std::optional<std::string> stringFrom(double value) const override {
        // The base version is called by its qualified name; a plain call would come back here
        // without end.
        return "<" + CurrencyFormatter::stringFrom(value).value_or("") + ">";
    }
    std::string unformattedWithString(std::string_view) const override { return "0"; }
};

} // namespace

TEST(CurrencyFormatter, OverriddenOperationsAreReachedThroughTheContracts) {
    const auto marking = std::make_shared<MarkingFormatter>(CurrencyFormatter::Private{});
    const std::shared_ptr<brivant::CurrencyFormatting> formatting = marking;
    const std::shared_ptr<brivant::CurrencyAdjusting> adjusting = marking;
    EXPECT_EQ(formatting->string(1), "<$1.00>");
    EXPECT_EQ(formatting->unformatted("12"), "0");
    // The fitting reading produces its text through stringFrom and so carries the marks, while the
    // plain adjusting one below does not. Both still read "100" as 1.00, so neither takes its
    // digits from the overridden unformattedWithString, which would give "0".
    EXPECT_EQ(adjusting->formattedStringAdjustedToFitAllowedValues("100"), "<$1.00>");
    EXPECT_EQ(adjusting->formattedStringWithAdjustedDecimalSeparator("100"), "$1.00");
}

TEST(CurrencyString, DecimalSeparatorGoesBeforeTheLastDigits) {
    // The position is counted in characters from the end, not in digits or bytes. "-5" has two
    // characters and becomes ".-5", and the letter with its combining accent counts as one. Text
    // shorter than the number of digits stays as it is, text of just that length gets the
    // separator in front, and zero digits add none.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"12345", 2, "123.45"},
        {"05", 2, ".05"},
        {"5", 2, "5"},
        {"", 2, ""},
        {"-5", 2, ".-5"},
        {"123", 0, "123"},
        {"a\u0301bc", 2, "a\u0301.bc"},
        {"1234", 3, "1.234"},
    };
    for (const auto& [text, digits, expected] : cases) {
        // The function changes its argument in place, so it gets a copy of the case's text.
        std::string changed = text;
        brivant::updateDecimalSeparator(changed, digits);
        EXPECT_EQ(changed, expected) << '"' << text << "\" " << digits;
    }
}
