/*
 * Checks the text a NumberFormatter writes for a locale and style, and the values it reads back
 * from such text. Settings come in two layers: the locale and currency supply defaults, and a
 * value set by the caller replaces its default and survives later changes of locale or currency.
 * Reading returns an empty optional when the text does not fit, so parsing and range failures look
 * alike to the caller. Most currency cases start from a fresh US dollar formatter, which keeps one
 * case's settings out of the next.
 */
#include "foundation/CLocaleNumber.h"
#include "foundation/NumberFormatter.h"

#include <gtest/gtest.h>

#include <functional>

using fnd::Locale;
using fnd::NumberFormatter;
using Style = NumberFormatter::Style;

namespace {

// Returns a new formatter by value on each call, so callers may change its settings freely. The
// currency code is set outright and does not depend on the locale's default.
NumberFormatter usDollars() {
    NumberFormatter formatter(Style::currency, Locale("en_US"));
    formatter.setCurrencyCode("USD");
    return formatter;
}

} // namespace

// Pinned to ICU 72 (CLDR 42).
TEST(NumberFormatter, LocalesFormatInTheirOwnConventions) {
    struct Case {
        const char* locale;
        const char* currency;
        const char* decimal;
        const char* decimalSeparator;
        const char* groupingSeparator;
        // What the currency text reads back as, which is the rounded amount and not the input:
        // -1234567.891 comes back as -1234567.89 with two fraction digits, and as -1234568 in yen,
        // which has none.
        double readBack;
    };
    // Currency text is made from the negative amount and decimal text from the positive one.
    // en_US_POSIX still reports a comma as its grouping separator although its text is written
    // without grouping, so the separator alone does not tell whether groups appear.
    const Case cases[] = {
        {"en_US", "-$1,234,567.89", "1,234,567.891", ".", ",", -1234567.89},
        {"de_DE", "-1.234.567,89\u00A0\u20AC", "1.234.567,891", ",", ".", -1234567.89},
        {"ja_JP", "-\uFFE51,234,568", "1,234,567.891", ".", ",", -1234568},
        {"ar_001", "\u061C-\u200F\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667\u066B\u0668\u0669\u00A0\u20AC",
         "\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667\u066B\u0668\u0669\u0661", "\u066B", "\u066C",
         -1234567.89},
        {"en_US_POSIX", "-$\u00A01234567.89", "1234567.891", ".", ",", -1234567.89},
    };
    for (const auto& c : cases) {
        NumberFormatter currency(Style::currency, Locale(c.locale));
        if (std::string(c.locale) == "ar_001") {
            currency.setCurrencyCode("EUR"); // the world region has no currency of its own
        }
        const NumberFormatter decimal(Style::decimal, Locale(c.locale));
        EXPECT_EQ(currency.string(-1234567.891), c.currency) << c.locale;
        EXPECT_EQ(decimal.string(1234567.891), c.decimal) << c.locale;
        EXPECT_EQ(decimal.decimalSeparator(), c.decimalSeparator) << c.locale;
        EXPECT_EQ(decimal.groupingSeparator(), c.groupingSeparator) << c.locale;
        EXPECT_EQ(currency.number(c.currency), c.readBack) << c.locale;
    }
}

TEST(NumberFormatter, PlainDecimalWithoutGroupingWritesEveryFractionDigit) {
    NumberFormatter formatter(Style::decimal, Locale("en-US"));
    // This is an upper limit and not a width: 0.1 stays "0.1", and 1.0 / 3 stops after the 16
    // digits that identify the double, with no zeros added. The limit itself reads back unchanged.
    formatter.setMaximumFractionDigits(32767);
    formatter.setUsesGroupingSeparator(false);
    EXPECT_EQ(formatter.string(1234.5), "1234.5");
    EXPECT_EQ(formatter.string(0.1), "0.1");
    EXPECT_EQ(formatter.string(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(formatter.string(-20), "-20");
    EXPECT_EQ(formatter.maximumFractionDigits(), 32767);
}

TEST(NumberFormatter, ExplicitSettingsChangeTheText) {
    struct Case {
        const char* name;
        // Applied to a fresh dollar formatter before the value is formatted, so each row shows the
        // effect of its own settings alone.
        std::function<void(NumberFormatter&)> set;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"defaults", [](NumberFormatter&) {}, 1234567.5, "$1,234,567.50"},
        {"currency symbol", [](NumberFormatter& f) { f.setCurrencySymbol("US$ "); }, 12, "US$ 12.00"},
        {"empty symbol", [](NumberFormatter& f) { f.setCurrencySymbol(""); }, 12, "12.00"},
        {"currency code", [](NumberFormatter& f) { f.setCurrencyCode("EUR"); }, 12, "\u20AC12.00"},
        {"yen has no fraction", [](NumberFormatter& f) { f.setCurrencyCode("JPY"); }, 12.4, "\u00A512"},
        {"currency separators",
         [](NumberFormatter& f) {
             // Currency text has its own pair of separators. The decimal-style pair set in the
             // next row leaves "$1,234.50" as it was.
             f.setCurrencyDecimalSeparator(",");
             f.setCurrencyGroupingSeparator(".");
         },
         1234567.5, "$1.234.567,50"},
        {"decimal-style separators do not touch currency text",
         [](NumberFormatter& f) {
             f.setDecimalSeparator(",");
             f.setGroupingSeparator(" ");
         },
         1234.5, "$1,234.50"},
        {"no grouping", [](NumberFormatter& f) { f.setUsesGroupingSeparator(false); }, 1234567.5, "$1234567.50"},
        {"grouping sizes",
         [](NumberFormatter& f) {
             // The first size covers the group next to the decimal separator and the secondary
             // size the groups to its left: 1234567 splits into 567, then 34, then 12.
             f.setGroupingSize(3);
             f.setSecondaryGroupingSize(2);
         },
         1234567.5, "$12,34,567.50"},
        {"no fraction, separator always shown",
         [](NumberFormatter& f) {
             f.setMaximumFractionDigits(0);
             f.setAlwaysShowsDecimalSeparator(true);
         },
         12, "$12."},
        {"three fraction digits", [](NumberFormatter& f) { f.setMinimumFractionDigits(3); }, 1.5, "$1.500"},
        {"integer digits",
         [](NumberFormatter& f) {
             f.setMinimumIntegerDigits(3);
             // The maximum drops leading digits and keeps the low ones: 123456 is written as
             // 3,456, with no sign in the text that anything was cut.
             f.setMaximumIntegerDigits(4);
         },
         123456, "$3,456.00"},
        {"zero symbol", [](NumberFormatter& f) { f.setZeroSymbol("free"); }, 0, "free"},
    };
    for (const auto& c : cases) {
        NumberFormatter formatter = usDollars();
        c.set(formatter);
        EXPECT_EQ(formatter.string(c.value), c.expected) << c.name;
    }
}

TEST(NumberFormatter, SettingsReadBackWhatTheLocaleOrTheCallerGave) {
    NumberFormatter formatter = usDollars();
    EXPECT_EQ(formatter.currencySymbol(), "$");
    EXPECT_EQ(formatter.currencyDecimalSeparator(), ".");
    EXPECT_EQ(formatter.currencyGroupingSeparator(), ",");
    EXPECT_TRUE(formatter.usesGroupingSeparator());
    EXPECT_EQ(formatter.groupingSize(), 3);
    // 0 means that no separate secondary size applies. The en_IN formatter below reports 2, which
    // comes from its locale.
    EXPECT_EQ(formatter.secondaryGroupingSize(), 0);
    EXPECT_EQ(formatter.minimumFractionDigits(), 2);
    EXPECT_EQ(formatter.maximumFractionDigits(), 2);
    EXPECT_EQ(formatter.minimumIntegerDigits(), 1);
    EXPECT_FALSE(formatter.alwaysShowsDecimalSeparator());
    EXPECT_EQ(NumberFormatter(Style::decimal, Locale("en_IN")).secondaryGroupingSize(), 2);

    // An empty symbol counts as an explicit setting and is not the same as leaving it unset, so
    // switching to EUR and de_DE does not bring a symbol back.
    formatter.setCurrencySymbol("");
    formatter.setCurrencyDecimalSeparator(",");
    formatter.setMinimumFractionDigits(3);
    formatter.setCurrencyCode("EUR");
    formatter.setLocale(Locale("de_DE"));
    EXPECT_EQ(formatter.currencySymbol(), "") << "explicit settings outlive a change of currency and locale";
    EXPECT_EQ(formatter.currencyDecimalSeparator(), ",");
    // This separator was never set by the caller, so it follows the new locale and turns from a
    // comma into a full stop.
    EXPECT_EQ(formatter.currencyGroupingSeparator(), ".");
    EXPECT_EQ(formatter.minimumFractionDigits(), 3);
    EXPECT_EQ(formatter.currencyCode(), "EUR");
}

TEST(NumberFormatter, FractionDigitLimitsPushEachOther) {
    // Whichever limit is set last wins and drags the other along, so the minimum never exceeds the
    // maximum. A minimum of 4 lifts the maximum from 2 to 4, and a maximum of 1 then lowers the
    // minimum to 1. Integer digits behave alike: a minimum of 8 lifts the maximum from 6 to 8, so
    // the final sum is 8 + 1 = 9.
    NumberFormatter formatter(Style::decimal, Locale("en_US"));
    formatter.setMaximumFractionDigits(2);
    formatter.setMinimumFractionDigits(4);
    EXPECT_EQ(formatter.maximumFractionDigits(), 4);
    formatter.setMaximumFractionDigits(1);
    EXPECT_EQ(formatter.minimumFractionDigits(), 1);
    formatter.setMaximumIntegerDigits(6);
    formatter.setMinimumIntegerDigits(8);
    EXPECT_EQ(formatter.maximumIntegerDigits(), 8);
    EXPECT_EQ(formatter.maximumIntegerDigits() + formatter.maximumFractionDigits(), 9);
}

TEST(NumberFormatter, ReadingNeedsTheWholeTextInTheLocalesForm) {
    const NumberFormatter dollars = usDollars();
    EXPECT_EQ(dollars.number("$1,234.50"), 1234.5);
    EXPECT_EQ(dollars.number("-$0.05"), -0.05);
    // Trailing text makes the whole reading fail; the valid "$5.73" at the front is not returned
    // as a partial result.
    EXPECT_EQ(dollars.number("$5.73x"), std::nullopt);
    EXPECT_EQ(dollars.number(""), std::nullopt);
    EXPECT_EQ(dollars.number(" 12"), std::nullopt);
    EXPECT_EQ(dollars.number("1234.5"), std::nullopt) << "strict reading wants the symbol";

    NumberFormatter lenient = usDollars();
    // Leniency lets the currency symbol be absent, or be followed by a space that the strict form
    // would not write.
    lenient.setLenient(true);
    EXPECT_EQ(lenient.number("1234.5"), 1234.5);
    EXPECT_EQ(lenient.number("$ 1,234.5"), 1234.5);

    const NumberFormatter german(Style::decimal, Locale("de_DE"));
    EXPECT_EQ(german.number("1.234,5"), 1234.5);
    // Grouping separators are optional when reading, even in strict mode, whereas the decimal
    // separator has to be the locale's own.
    EXPECT_EQ(german.number("1234,5"), 1234.5);
    EXPECT_EQ(german.number("abc"), std::nullopt);
}

TEST(NumberFormatter, LimitsBoundReadingAndSymbolsStandForZeroAndNothing) {
    NumberFormatter formatter(Style::decimal, Locale("en_US"));
    // Both limits are inclusive, so 0 and 10 are accepted. A value outside them gives no result
    // and is not moved to the nearest limit.
    formatter.setMinimum(0);
    formatter.setMaximum(10);
    EXPECT_EQ(formatter.number("10"), 10);
    EXPECT_EQ(formatter.number("0"), 0);
    EXPECT_EQ(formatter.number("10.5"), std::nullopt);
    EXPECT_EQ(formatter.number("-1"), std::nullopt);
    EXPECT_EQ(formatter.string(15), "15") << "formatting does not clamp";

    formatter.setZeroSymbol("none");
    formatter.setNilSymbol("n/a");
    EXPECT_EQ(formatter.string(0), "none");
    // The zero symbol works in both directions, and the value it stands for still has to pass the
    // limits, here with 0 as the minimum.
    EXPECT_EQ(formatter.number("none"), 0);
    // string takes a plain number, so the nil symbol is reached through stringFor, which accepts
    // an empty optional.
    EXPECT_EQ(formatter.stringFor(std::nullopt), "n/a");
    EXPECT_EQ(formatter.stringFor(2.5), "2.5");
}

// Typing 5, 7, 3 into an empty two-decimal amount field gives the texts below (digits as hundredths); the
// C-locale reading and the formatter turn them into what the field shows, and the shown text reads back.
TEST(NumberFormatter, TypedAmountsShowAndReadBack) {
    const NumberFormatter dollars = usDollars();
    const std::pair<const char*, const char*> cases[] = {
        {"0.05", "$0.05"}, {"0.57", "$0.57"}, {"05.73", "$5.73"}, {"5", "$5.00"}, {"-0.05", "-$0.05"}};
    for (const auto& [typed, shown] : cases) {
        const auto value = fnd::readCLocaleDouble(typed);
        // Stops the test on an unreadable text, because the next lines dereference the optional.
        ASSERT_TRUE(value) << typed;
        EXPECT_EQ(dollars.string(*value), shown);
        // The comparison is exact: the shown text must parse to the very same double as the typed
        // text, as with "05.73" and "$5.73".
        EXPECT_EQ(dollars.number(shown), *value) << shown;
    }
}

TEST(NumberFormatter, CopiesAreIndependent) {
    NumberFormatter original = usDollars();
    NumberFormatter copy = original;
    copy.setCurrencyCode("EUR");
    // The fraction settings go to the copy alone, so the original still writes "$3.00". The
    // assignment further down then carries both the currency and the digit limits across.
    copy.setMinimumFractionDigits(0);
    copy.setMaximumFractionDigits(0);
    EXPECT_EQ(original.string(3), "$3.00");
    EXPECT_EQ(copy.string(3), "\u20AC3");
    original = copy;
    EXPECT_EQ(original.string(3), "\u20AC3");
}
