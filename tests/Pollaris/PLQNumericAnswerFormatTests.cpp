/*
 * Pins how numeric and currency answer formats judge, read, clean up and display numbers. Typed
 * text is first read in the current locale, or through the currency formatter for currency
 * formats, and the number is then held against the optional limits. Display text goes the other
 * way and is withheld for answers that are not valid. The locale is process-wide, so tests that
 * depend on it pin it with a scoped object. The last tests cover copying, archiving and use from
 * two threads.
 */
#include "Components/Currency/CurrencyFormatter.h"
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Exception.h"
#include "foundation/Locale.h"
#include "foundation/Null.h"
#include "foundation/StringFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace pollaris {
namespace {

using fnd::makeString;
using testing::raisedReason;
using testsupport::archiveRoundTrip;

std::shared_ptr<fnd::Number> number(double value) {
    return fnd::Number::floating(value);
}

// Makes a new format on every call, so a test can change the limits without affecting another.
std::shared_ptr<PLQNumericAnswerFormat> zeroToTen(PLQNumericAnswerStyle style = PLQNumericAnswerStyle::Decimal) {
    return PLQNumericAnswerFormat::create(style, std::nullopt, fnd::Number::integer(0), fnd::Number::integer(10));
}

// Pins the process-wide locale for a scope. The destructor clears the override instead of
// restoring an earlier one, so once an inner pin ends, an outer pin no longer applies. Two pins in
// the same scope work because the later one wins until both end.
class CurrentLocale {
public:
    explicit CurrentLocale(const char* identifier) { fnd::Locale::setCurrent(fnd::Locale(identifier)); }
    ~CurrentLocale() { fnd::Locale::setCurrent(std::nullopt); }
};

TEST(PLQNumericFormats, LimitsAreInclusiveAndNaNIsInvalid) {
    auto format = zeroToTen();
    // A boolean counts as a number, here 1, while the string "5" is not converted. The don't-know
    // answer is valid without being held against the limits.
    const std::pair<fnd::Id, bool> cases[] = {
        {fnd::Number::integer(0), true},
        {fnd::Number::integer(10), true},
        {number(5.5), true},
        {number(-0.001), false},
        {number(10.5), false},
        {number(std::nan("")), false},
        {fnd::Number::boolean(true), true},
        {PLQDontKnowAnswer::answer(), true},
        {makeString("5"), false},
        {fnd::Null::null(), false},
        {nullptr, false},
    };
    for (const auto& [answer, valid] : cases) {
        EXPECT_EQ(format->isAnswerValid(answer), valid) << fnd::describe(answer);
    }
    auto unbounded = PLQAnswerFormat::integerAnswerFormatWithUnit(std::nullopt);
    EXPECT_TRUE(unbounded->isAnswerValid(number(-1e300)));
    // NaN compares false with everything, so a test for "below minimum" or "above maximum" would
    // let it through. It has to be refused by itself, even where there are no limits.
    EXPECT_FALSE(unbounded->isAnswerValid(number(std::nan(""))));
    EXPECT_FALSE(unbounded->isAnswerValidWithNumber(nullptr));

    // Only a minimum, only a maximum.
    format->setMaximum(nullptr);
    // A null limit means no limit on that side, so 1e9 passes once the maximum of 10 is gone.
    EXPECT_TRUE(format->isAnswerValid(number(1e9)));
    format->setMaximum(number(3));
    format->setMinimum(nullptr);
    EXPECT_TRUE(format->isAnswerValid(number(-1e9)));
    EXPECT_FALSE(format->isAnswerValid(number(3.01)));
}

TEST(PLQNumericFormats, TypedTextIsReadInTheCurrentLocale) {
    CurrentLocale pinned("en_US");
    auto format = zeroToTen();
    // A comma reads as the decimal separator too, where it cannot be grouping thousands.
    const std::pair<std::string, bool> english[] = {
        {"10", true},  {"0", true},      {"10.5", false},  {"-1", false},    {"2.5", true}, {"1e1", true},
        {"", false},   {"abc", false},   {"5abc", false},  {".", false},     {"2,5", true}, {"nan", false},
        {"0,1", true}, {"1,000", false}, {"2.5,1", false}, {"2,5,1", false},
    };
    // In "2,5" the comma cannot group thousands, so the text reads as 2.5. In "1,000" it could, so
    // the text is refused instead of being taken as 1. "1e1" is 10 and just meets the maximum.
    for (const auto& [text, valid] : english) {
        EXPECT_EQ(format->isAnswerValidWithString(text), valid) << text;
    }
    EXPECT_FALSE(format->isAnswerValidWithString(std::nullopt));

    // Takes over from the en_US pin for the rest of the test.
    CurrentLocale german("de_DE");
    EXPECT_TRUE(format->isAnswerValidWithString("2,5"));
    EXPECT_TRUE(format->isAnswerValidWithString("2.5")) << "a point where it cannot group thousands";
    EXPECT_FALSE(format->isAnswerValidWithString("2.500")) << "the grouping separator is no decimal separator";
    // This text is readable; it fails because 10.5 lies above the maximum.
    EXPECT_FALSE(format->isAnswerValidWithString("10,5"));
}

// What a number field keeps while the user types: a number, or a start of one; the value read, NaN until then.
TEST(PLQNumericFormats, TypedTextIsANumberAStartOfOneOrNeither) {
    struct Case {
        const char* locale;
        std::string text;
        bool canBecome;
        double value; // NaN: no number (yet)
    };
    const double none = std::nan("");
    // A separator that the locale also uses for grouping is ambiguous only where grouping would
    // fit. "1,234" gives no number in en_US, but "1,2345" has four digits after the comma and
    // "12345,678" has five before it, so both are decimals. In fr_FR the point does not group, so
    // "1.234" reads as 1.234.
    const Case cases[] = {
        {"en_US", "-", true, none},      {"en_US", "-7.5", true, -7.5},     {"en_US", "-0.", true, -0.0},
        {"en_US", "12,", true, 12},      {"en_US", "3,5", true, 3.5},       {"en_US", "12345,678", true, 12345.678},
        {"en_US", "1,234", true, none},  {"en_US", "1,2345", true, 1.2345}, {"en_US", "1e", true, none},
        {"en_US", "1-2", false, none},   {"en_US", "1.2.3", false, none},   {"en_US", "abc", false, none},
        {"de_DE", "-0,", true, -0.0},    {"de_DE", "-7,5", true, -7.5},     {"de_DE", "12345,678", true, 12345.678},
        {"de_DE", "3.5", true, 3.5},     {"de_DE", "1.234", true, none},    {"de_DE", "1,5.2", false, none},
        {"fr_FR", "1.234", true, 1.234}, {"fr_FR", "1,5", true, 1.5},
    };
    for (const auto& c : cases) {
        CurrentLocale pinned(c.locale);
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        // The two functions answer different questions: "-" and "1e" may still become numbers but
        // have no value yet, so a field must keep them.
        EXPECT_EQ(PLQDecimalTextCanBecomeNumber(c.text), c.canBecome);
        const double read = PLQDecimalNumberInCurrentLocale(c.text);
        // NaN is not equal to itself, so the "no number" cases need their own test.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(read)) << read;
        } else {
            EXPECT_DOUBLE_EQ(read, c.value);
        }
    }
}

TEST(PLQNumericFormats, RangeMessagesNameTheBrokenLimit) {
    CurrentLocale pinned("en_US");
    auto format = zeroToTen();
    // Expected messages are built from the string table, so rewording a translation does not break
    // the test.
    const std::string below = PLQLocalizedString("RANGE_ALERT_MESSAGE_BELOW_MAXIMUM");
    const std::string above = PLQLocalizedString("RANGE_ALERT_MESSAGE_ABOVE_MAXIMUM");
    const std::string other = PLQLocalizedString("RANGE_ALERT_MESSAGE_OTHER");
    // A missing key comes back as the key itself. Both sides of the later comparisons would then
    // agree, and the test would prove nothing.
    ASSERT_NE(below, "RANGE_ALERT_MESSAGE_BELOW_MAXIMUM") << "the table has the key";
    ASSERT_NE(above, below);

    // The message takes the typed text first and then the limit it broke: -1 is under 0, and 10.5
    // is over 10.
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("-1"), fnd::formatString(below, {"-1", "0"}));
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("10.5"), fnd::formatString(above, {"10.5", "10"}));
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("abc"), fnd::formatString(other, {"abc"}));
    // 5 is within the limits, so neither limit can be named and the general message is used. Empty
    // or absent text gets no message at all.
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("5"), fnd::formatString(other, {"5"}));
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString(""), std::nullopt);
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString(std::nullopt), std::nullopt);

    // Limits are shown in "en-US" digits without grouping, whatever the locale.
    format->setMinimum(number(1234.25));
    format->setMaximum(number(99999.5));
    CurrentLocale german("de_DE");
    // "12,5" is read as 12.5 and so falls below 1234.25. The typed text is repeated as the user
    // wrote it, while the limit keeps its decimal point.
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("12,5"),
              fnd::formatString(below, {"12,5", "1234.25"}));
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("100000"),
              fnd::formatString(above, {"100000", "99999.5"}));

    // A currency format reads the text as a plain number here, so a currency symbol makes it unreadable.
    auto currency = PLQCurrencyAnswerFormat::create("en_US", "USD");
    // 1.00 would be below this minimum, but the text is never read as a number here, so the
    // general message appears and not the one for the minimum.
    currency->setMinimum(number(5));
    EXPECT_EQ(currency->localizedInvalidValueStringWithAnswerString("$1.00"), fnd::formatString(other, {"$1.00"}));
}

TEST(PLQNumericFormats, ContradictoryLimitsRaiseAtCreation) {
    EXPECT_EQ(raisedReason(
                  [] { PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Integer, "kg", number(2), number(1)); }),
              "NSInvalidArgumentException: Expect maximumValue larger than minimumValue");
    // Equal limits are accepted, even though the message speaks of a larger maximum; only a
    // maximum below the minimum raises.
    EXPECT_EQ(raisedReason(
                  [] { PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Decimal, "kg", number(1), number(1)); }),
              "no exception");
    EXPECT_EQ(raisedReason([] { PLQNumericAnswerFormat::create(); }),
              "NSInternalInconsistencyException: method unavailable");

    // Limits set later are checked when the step checks its formats.
    auto format = zeroToTen();
    // The setter accepts 11 against a maximum of 10 without complaint, so the contradiction shows
    // only when `validateParameters` runs.
    format->setMinimum(number(11));
    EXPECT_EQ(raisedReason([&] { format->validateParameters(); }),
              "NSInvalidArgumentException: Expect maximumValue larger than minimumValue");
}

TEST(PLQNumericFormats, DisplayTextUsesFixedDigitsAndTheUnit) {
    auto kilograms = PLQAnswerFormat::decimalAnswerFormatWithUnit("kg");
    // The text has no grouping separator and small values keep all their digits. Answers that are
    // not numbers, such as don't-know or a string, give no text.
    EXPECT_EQ(kilograms->stringForAnswer(number(1234.5)), "1234.5 kg");
    EXPECT_EQ(kilograms->stringForAnswer(number(0.000125)), "0.000125 kg");
    EXPECT_EQ(kilograms->stringForAnswer(PLQDontKnowAnswer::answer()), std::nullopt);
    EXPECT_EQ(kilograms->stringForAnswer(makeString("1")), std::nullopt);
    {
        CurrentLocale german("de_DE");
        EXPECT_EQ(kilograms->stringForAnswer(number(1234.5)), "1234.5 kg");
    }
    // An empty unit acts like no unit, so no space is left hanging after the number.
    EXPECT_EQ(PLQAnswerFormat::decimalAnswerFormatWithUnit("")->stringForAnswer(number(1234.5)), "1234.5");
    EXPECT_EQ(PLQAnswerFormat::integerAnswerFormatWithUnit(std::nullopt)->stringForAnswer(fnd::Number::integer(42)),
              "42");
    auto bounded = zeroToTen();
    // 11 is over the maximum, and an answer that is not valid has no display text.
    EXPECT_EQ(bounded->stringForAnswer(number(11)), std::nullopt);
}

TEST(PLQNumericFormats, SanitisingKeepsOneSeparatorAndCapsFractionDigits) {
    auto integer = PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Integer);
    auto decimal = PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Decimal);
    auto oneDigit = PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Decimal, std::nullopt, nullptr, nullptr,
                                                   fnd::Number::integer(1));
    struct Case {
        std::string text;
        std::string separator;
        std::string integer;
        std::string decimal;
        std::string oneDigit;
    };
    // The integer style removes every separator and keeps all digits, so "12.345678" becomes
    // "12345678". The decimal style keeps the first separator: "1.2.3" becomes "1.23", and a cap
    // of one digit cuts that to "1.2". Only the separator passed in counts, so with "," the
    // integer style turns "1,2.3" into "12.3".
    const Case cases[] = {
        {"1.2.3", ".", "123", "1.23", "1.2"},   {"1,2,3", ",", "123", "1,23", "1,2"},
        {"1,2.3", ",", "12.3", "1,2.3", "1,2"}, {"12.345678", ".", "12345678", "12.345678", "12.3"},
        {".5.", ".", "5", ".5", ".5"},          {"12", ".", "12", "12", "12"},
        {"12.", ".", "12", "12.", "12."},       {"", ",", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " with " + c.separator);
        EXPECT_EQ(integer->sanitizedTextFieldText(c.text, c.separator), c.integer);
        EXPECT_EQ(decimal->sanitizedTextFieldText(c.text, c.separator), c.decimal);
        EXPECT_EQ(oneDigit->sanitizedTextFieldText(c.text, c.separator), c.oneDigit);
    }
    // The number says how many separators survive, counted from the left: the first two "--" stay
    // and the third goes. An empty separator leaves the text unchanged.
    EXPECT_EQ(PLQNumericAnswerFormat::removeDecimalSeparatorsFromText("a--b--c--d", 2, "--"), "a--b--cd");
    EXPECT_EQ(PLQNumericAnswerFormat::removeDecimalSeparatorsFromText("1.2", 0, ""), "1.2");
    // A style value other than the two above leaves the text alone.
    auto otherStyle = PLQNumericAnswerFormat::create(PLQNumericAnswerStyle(7));
    EXPECT_EQ(otherStyle->sanitizedTextFieldText("1.2.3", "."), "1.2.3");
}

TEST(PLQNumericFormats, ResultsCarryTheStylesQuestionType) {
    auto decimal = PLQAnswerFormat::decimalAnswerFormatWithUnit("kg");
    auto integer = PLQAnswerFormat::integerAnswerFormatWithUnit(std::nullopt);
    auto currency = PLQCurrencyAnswerFormat::create("de_DE", "EUR");
    const std::pair<std::shared_ptr<PLQNumericAnswerFormat>, PLQQuestionType> cases[] = {
        {decimal, PLQQuestionType::Decimal},
        {integer, PLQQuestionType::Integer},
        {currency, PLQQuestionType::Currency},
    };
    // Even the currency format yields a plain PLQNumericQuestionResult, so the question type is
    // what tells the results apart. The don't-know answer is stored like any other.
    for (const auto& [format, type] : cases) {
        EXPECT_EQ(format->questionType(), type);
        auto result = format->resultWithIdentifier("amount", PLQDontKnowAnswer::answer());
        ASSERT_TRUE(result->isMemberOf(PLQNumericQuestionResult::staticClass()));
        EXPECT_EQ(result->questionType, type);
        EXPECT_EQ(result->answer(), PLQDontKnowAnswer::answer());
    }
    decimal->showDontKnowButton = true;
    currency->showDontKnowButton = true;
    EXPECT_TRUE(decimal->shouldShowDontKnowButton());
    // Currency formats never offer the button, even when the flag is set as it is here.
    EXPECT_FALSE(currency->shouldShowDontKnowButton());
    EXPECT_TRUE(decimal->hideUnitWhenAnswerIsEmpty());
    EXPECT_EQ(decimal->placeholder(), std::nullopt);
}

TEST(PLQNumericFormats, EveryFieldIsComparedCopiedAndArchived) {
    using testing::Participation;
    // A field's value must differ from what the factory sets, or a change could not be noticed.
    // Hiding the unit starts out true, so its row uses false.
    auto flag = fnd::Id(fnd::Number::boolean(false));
    auto dontKnowFlag = fnd::Id(fnd::Number::boolean(true));
    // The two rows about the don't-know button end in two flags that are off, unlike all the other
    // rows. A new field needs a row of its own here.
    std::vector<Participation> table{
        {"style", fnd::Number::integer(1), true, true, true, true},
        {"unit", makeString("m"), true, true, true, true},
        {"minimum", number(-3), true, true, true, true},
        {"maximum", number(30), true, true, true, true},
        {"defaultNumericAnswer", number(4), true, true, true, true},
        {"maximumFractionDigits", fnd::Number::integer(2), true, true, true, true},
        {"hideUnitWhenAnswerIsEmpty", flag, true, true, true, true},
        {"placeholder", makeString("p"), true, true, true, true},
        {"showDontKnowButton", dontKnowFlag, true, true, false, false},
        {"customDontKnowButtonText", makeString("c"), true, true, false, false},
    };
    // A factory is passed instead of one object, so the helper can make as many fresh formats as
    // it needs.
    testing::expectParticipation([] { return PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Decimal); }, table);
    // Currency formats inherit all the rows above and add their own two, so the same table is
    // extended and used again.
    table.push_back({"localeIdentifier", makeString("fr_FR"), true, true, true, true});
    table.push_back({"currencyCode", makeString("CHF"), true, true, true, true});
    testing::expectParticipation([] { return PLQCurrencyAnswerFormat::create("en_US", "USD"); }, table);
}

TEST(PLQNumericFormats, CurrencyReadsAndWritesThroughItsFormatter) {
    auto format = PLQCurrencyAnswerFormat::create("en_US", "USD");
    format->setMinimum(number(1));
    format->setMaximum(number(5000));
    EXPECT_EQ(format->stringForAnswer(number(1234.5)), "$1,234.50");
    EXPECT_EQ(format->stringForAnswer(number(0.5)), std::nullopt);
    // Don't-know is a valid answer but has no amount to write, so validity and display text differ
    // here.
    EXPECT_EQ(format->stringForAnswer(PLQDontKnowAnswer::answer()), std::nullopt);
    EXPECT_TRUE(format->isAnswerValid(PLQDontKnowAnswer::answer()));
    EXPECT_EQ(format->currencyFormatter(), format->currencyFormatter()) << "made once and kept";
    EXPECT_EQ(format->currencyFormatter()->currencyCode(), "USD");

    // Currency text is read by the currency formatter, so "$1,234.50" gives 1234.5, symbol and
    // grouping included; bare "12.5" is read too. "$0.50" and "$6,000.00" are readable but break
    // the limits.
    const std::pair<std::string, bool> texts[] = {
        {"$1,234.50", true}, {"12.5", true}, {"$0.50", false}, {"$6,000.00", false}, {"", false}, {"dollars", false},
    };
    for (const auto& [text, valid] : texts) {
        EXPECT_EQ(format->isAnswerValidWithString(text), valid) << text;
    }

    auto euros = PLQCurrencyAnswerFormat::create("de_DE", "EUR");
    // The gap before the euro sign is a no-break space; an ordinary space would not match.
    EXPECT_EQ(euros->stringForAnswer(number(1234.5)), "1.234,50\u00a0\u20ac");
    EXPECT_EQ(euros->localizedStringForNumber(*number(2)), "2,00\u00a0\u20ac");
}

TEST(PLQNumericFormats, CopiedAndDecodedCurrencyFormatsWorkBeforeAnyCellReadsTheFormatter) {
    auto format = PLQCurrencyAnswerFormat::create("en_US", "USD");
    format->setMinimum(number(1));
    // Nothing here has asked the original for its formatter yet, so the copy cannot count on one
    // being there and must make its own from the locale and currency code.
    auto copy = std::dynamic_pointer_cast<PLQCurrencyAnswerFormat>(format->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, format);
    EXPECT_TRUE(copy->isEqual(*format));
    EXPECT_EQ(copy->hash(), format->hash());
    EXPECT_EQ(copy->stringForAnswer(number(2)), "$2.00");

    // The same holds after decoding: "$2.00" shows that both the locale and the currency code came
    // through.
    auto decoded = std::dynamic_pointer_cast<PLQCurrencyAnswerFormat>(archiveRoundTrip(format));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*format));
    EXPECT_EQ(decoded->stringForAnswer(number(2)), "$2.00");
    EXPECT_FALSE(decoded->isAnswerValid(number(0.5))) << "the minimum came through";
}

TEST(PLQNumericFormats, WritableSettingsAreReadWhole) {
    auto format = zeroToTen();
    // Set before the thread starts, so the reader finds a placeholder from its first pass on.
    format->setPlaceholder("");
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Lengths run from 0 to 63 and every character is 'x', so any other character the
            // reader sees means it caught a half-written string.
            format->setPlaceholder(std::string(std::size_t(i % 64), 'x'));
            format->setMaximum(number(i));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto placeholder = format->placeholder();
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->find_first_not_of('x'), std::string::npos);
        // The result is ignored because the maximum moves between 0 and 1999 meanwhile; the call
        // is there to read the limit while it is being written.
        format->isAnswerValid(number(5));
    }
    // The thread uses `format` by reference, and destroying a `std::thread` that was not joined
    // ends the program.
    writer.join();
}

} // namespace
} // namespace pollaris
