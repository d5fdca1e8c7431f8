/*
 * Checks the answer formats whose answers are picked rather than typed: yes or no, time of day,
 * date, and location. A test typically builds a format through a PLQAnswerFormat factory, asks it
 * to turn boxed answers into text, and has it make the matching question result. Copy, equality
 * and archive round trips then show which settings belong to a format's identity. Some tests
 * replace the process-wide locale or time zone and must clear the override before they end, or
 * later tests would run under it.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Calendar.h"
#include "foundation/Exception.h"
#include "foundation/Locale.h"
#include "foundation/Number.h"
#include "foundation/RegularExpression.h"
#include "foundation/TimeZone.h"
#include "foundation/ValueObjects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using testing::raisedReason;
using testsupport::archiveRoundTrip;

// Answers travel as fnd::Id objects, so a plain date has to be boxed before a format can take it.
fnd::Id boxedDate(fnd::Date date) {
    return fnd::Boxed<fnd::Date>::make(date);
}

// Sets the hour and minute alone; the other components keep their defaults.
fnd::DateComponents timeOfDay(int hour, int minute) {
    fnd::DateComponents components;
    components.hour = hour;
    components.minute = minute;
    return components;
}

// Looks for the first match anywhere in the text, so a caller that means the whole string must
// anchor its pattern with ^ and $.
bool matches(std::string_view pattern, const std::string& text) {
    return fnd::RegularExpression::create(pattern).value().firstMatch(text).has_value();
}

// 2024-03-01 12:00:00 UTC: the same day in every zone within eleven hours of UTC.
constexpr fnd::Date noonOfMarchFirst = fnd::Date::fromTimeIntervalSince1970(1709294400);

// Boolean

TEST(PLQBooleanFormat, EmptyLabelsTakeTheLocalisedTextsAndKeepThem) {
    auto format = PLQAnswerFormat::booleanAnswerFormatWithYesString("", "Nope");
    const std::string yes = PLQLocalizedString("BOOL_YES");
    // Stops here if the lookup merely returned its key, since the label comparisons below would
    // then pass without any real translation.
    ASSERT_NE(yes, "BOOL_YES") << "the table has the key";

    auto implied = std::dynamic_pointer_cast<const PLQTextChoiceAnswerFormat>(format->impliedAnswerFormat());
    ASSERT_TRUE(implied);
    // Read after the implied format was built: the empty label has become the localised text,
    // while the given "Nope" is untouched.
    EXPECT_EQ(format->yes(), yes);
    EXPECT_EQ(format->no(), "Nope");
    EXPECT_EQ(implied->style(), PLQChoiceAnswerStyle::SingleChoice);
    ASSERT_EQ(implied->textChoices().size(), 2u);
    EXPECT_EQ(implied->textChoices()[0]->text(), yes);
    EXPECT_TRUE(fnd::isEqual(implied->textChoices()[0]->value(), fnd::Number::boolean(true)));
    EXPECT_EQ(implied->textChoices()[1]->text(), "Nope");
    EXPECT_TRUE(fnd::isEqual(implied->textChoices()[1]->value(), fnd::Number::boolean(false)));

    // Each of these two calls builds a new object, so the pointers differ although the contents
    // are equal.
    auto again = format->impliedAnswerFormat();
    EXPECT_NE(again, implied);
    EXPECT_TRUE(again->isEqual(*implied));

    // Without labels, yes() is unset rather than empty, and the text for an answer still falls
    // back to the localised label.
    auto plain = PLQAnswerFormat::booleanAnswerFormat();
    EXPECT_EQ(plain->yes(), std::nullopt);
    EXPECT_EQ(plain->stringForAnswer(fnd::Number::boolean(false)), PLQLocalizedString("BOOL_NO"));
}

TEST(PLQBooleanFormat, AnswersShowTheirRowsLabel) {
    auto format = PLQBooleanAnswerFormat::create("Sure", "Never");
    EXPECT_EQ(format->stringForAnswer(fnd::Number::boolean(true)), "Sure");
    EXPECT_EQ(format->stringForAnswer(fnd::Number::boolean(false)), "Never");
    EXPECT_EQ(format->stringForAnswer(fnd::Number::integer(0)), "Never") << "numbers compare across kinds";
    // An answer that matches neither row may give no text or an empty one; value_or accepts both.
    EXPECT_EQ(format->stringForAnswer(makeString("maybe")).value_or(""), "");
    EXPECT_EQ(format->stringForAnswer(nullptr).value_or(""), "");
    EXPECT_TRUE(format->isAnswerValid(makeString("anything")));

    // The flag can be set and survives the archive below, yet a boolean format still reports that
    // the button should not be shown.
    format->showDontKnowButton = true;
    EXPECT_FALSE(format->shouldShowDontKnowButton());
    auto result = format->resultWithIdentifier("agree", fnd::Number::boolean(true));
    ASSERT_TRUE(result->isMemberOf(PLQBooleanQuestionResult::staticClass()));
    EXPECT_EQ(result->questionType, PLQQuestionType::Boolean);

    // Pointers are compared here: copy() hands back the same instance.
    EXPECT_EQ(format->copy(), format);
    EXPECT_TRUE(format->isEqual(*PLQBooleanAnswerFormat::create("Sure", "Never")));
    EXPECT_FALSE(format->isEqual(*PLQBooleanAnswerFormat::create("Sure", "No")));
    auto decoded = std::dynamic_pointer_cast<PLQBooleanAnswerFormat>(archiveRoundTrip(format));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*format));
    EXPECT_TRUE(decoded->showDontKnowButton);
}

// Time of day

TEST(PLQTimeAndDateFormats, TimeOfDayIsWrittenTheSameInEveryLocale) {
    auto format = PLQAnswerFormat::timeOfDayAnswerFormat();
    auto answer = fnd::Boxed<fnd::DateComponents>::make(timeOfDay(17, 5));
    // The US locale would normally write 5:05 PM, so a locale-dependent formatter would fail on
    // the first pass. EXPECT checks do not leave the test, so a failed one still lets the reset
    // after the loop run.
    for (const char* locale : {"en_US", "de_DE"}) {
        fnd::Locale::setCurrent(fnd::Locale(locale));
        EXPECT_EQ(format->stringForAnswer(answer), "17:05") << locale;
        EXPECT_EQ(format->stringForAnswer(fnd::Boxed<fnd::DateComponents>::make(timeOfDay(9, 0))), "09:00") << locale;
    }
    fnd::Locale::setCurrent(std::nullopt);
    // Text that already looks right is still not a boxed DateComponents, so it yields nothing.
    EXPECT_EQ(format->stringForAnswer(makeString("17:05")), std::nullopt);
    EXPECT_EQ(format->questionType(), PLQQuestionType::TimeOfDay);
    EXPECT_TRUE(format->resultWithIdentifier("t", answer)->isMemberOf(PLQTimeOfDayQuestionResult::staticClass()));
}

TEST(PLQTimeAndDateFormats, TimeOfDayPickerStartsAtTheDefaultOrNow) {
    auto withDefault = PLQAnswerFormat::timeOfDayAnswerFormatWithDefaultComponents(timeOfDay(9, 5));
    auto start = withDefault->pickerDefaultDate();
    ASSERT_TRUE(start);
    // The default 9:05 goes into a full date for the picker and must come back out as the same
    // hour and minute.
    EXPECT_EQ(PLQTimeOfDayComponentsFromDate(start)->hour, 9);
    EXPECT_EQ(PLQTimeOfDayComponentsFromDate(start)->minute, 5);

    auto hourAndMinute = [](fnd::Date date) {
        auto components = fnd::Calendar::current().dateComponents(
            {fnd::Calendar::Component::hour, fnd::Calendar::Component::minute}, date);
        return std::pair(*components.hour, *components.minute);
    };
    // The clock is read on both sides of the call because the minute may roll over in between.
    // With 10:59 before and 11:00 after, either value is accepted for the picker.
    auto before = hourAndMinute(fnd::Date::now());
    auto now = PLQAnswerFormat::timeOfDayAnswerFormat()->pickerDefaultDate();
    auto after = hourAndMinute(fnd::Date::now());
    ASSERT_TRUE(now);
    auto picked = PLQTimeOfDayComponentsFromDate(now);
    auto pickedPair = std::pair(*picked->hour, *picked->minute);
    EXPECT_TRUE(pickedPair == before || pickedPair == after);
}

TEST(PLQTimeAndDateFormats, TimeOfDaySettingsSurviveAnArchive) {
    auto format = PLQTimeOfDayAnswerFormat::create(timeOfDay(7, 30));
    format->minuteInterval = 15;
    format->showDontKnowButton = true;
    EXPECT_TRUE(format->shouldShowDontKnowButton());
    EXPECT_EQ(format->copy(), format);
    // The default time is the same, but the new format lacks the 15-minute interval and the button
    // flag, so the same default is not enough for equality.
    EXPECT_FALSE(format->isEqual(*PLQTimeOfDayAnswerFormat::create(timeOfDay(7, 30))));
    auto decoded = std::dynamic_pointer_cast<PLQTimeOfDayAnswerFormat>(archiveRoundTrip(format));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*format));
    EXPECT_EQ(decoded->defaultComponents(), timeOfDay(7, 30));
    EXPECT_EQ(decoded->minuteInterval, 15);
}

// Date

TEST(PLQTimeAndDateFormats, DateLimitsAreCheckedInOrder) {
    // Seconds apart are enough, as only the order matters. Rows list default, minimum, maximum.
    // The second row (1000, 3000, 2000) breaks two rules at once, a minimum above the maximum and
    // a default below the minimum, and must report the limits first. The row with 2000 three times
    // passes, so equal dates are allowed.
    const fnd::Date early(1000), middle(2000), late(3000);
    using D = std::optional<fnd::Date>;
    struct Case {
        D defaultDate, minimum, maximum;
        std::string outcome;
    };
    // The expected outcome is the exception name followed by its reason, compared letter for
    // letter.
    const std::string invalid = "NSInvalidArgumentException: ";
    const Case cases[] = {
        {std::nullopt, late, early, invalid + "Minimum date should be before the maximum date"},
        {early, late, middle, invalid + "Minimum date should be before the maximum date"},
        {early, middle, std::nullopt, invalid + "Default date should not be less than the minumum date"},
        {early, middle, late, invalid + "Default date should not be less than the minumum date"},
        {late, std::nullopt, middle, invalid + "Default date should not be more than the maximum date"},
        {late, early, middle, invalid + "Default date should not be more than the maximum date"},
        {middle, middle, middle, "no exception"},
        {early, early, late, "no exception"},
        {late, std::nullopt, std::nullopt, "no exception"},
    };
    // Both factories run through the same table, so the limits must be checked alike with and
    // without a time.
    for (const auto& c : cases) {
        EXPECT_EQ(raisedReason([&] {
                      PLQAnswerFormat::dateAnswerFormatWithDefaultDate(c.defaultDate, c.minimum, c.maximum,
                                                                       std::nullopt);
                  }),
                  c.outcome);
        EXPECT_EQ(raisedReason([&] {
                      PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(c.defaultDate, c.minimum, c.maximum,
                                                                           std::nullopt);
                  }),
                  c.outcome);
    }
    // A date format cannot be made without arguments; the plain create() raises instead.
    EXPECT_EQ(raisedReason([] { PLQDateAnswerFormat::create(); }),
              "NSInternalInconsistencyException: method unavailable");
}

TEST(PLQTimeAndDateFormats, DatesAreWrittenWithTheResultPatterns) {
    auto dateAndTime = PLQAnswerFormat::dateTimeAnswerFormat();
    auto dateOnly = PLQAnswerFormat::dateAnswerFormat();
    EXPECT_EQ(dateAndTime->questionType(), PLQQuestionType::DateAndTime);
    EXPECT_EQ(dateOnly->questionType(), PLQQuestionType::Date);

    auto full = dateAndTime->stringForAnswer(boxedDate(noonOfMarchFirst));
    ASSERT_TRUE(full);
    // Written in the device's zone, which may be some hours and a half away.
    EXPECT_TRUE(matches("^2024-03-01T\\d\\d:\\d\\d:00[+-]\\d{4}$", *full)) << *full;
    // The written offset makes the text unambiguous, so parsing it gives back the same instant
    // whatever zone the device is in.
    EXPECT_EQ(dateAndTime->dateFromString(*full), noonOfMarchFirst);
    EXPECT_EQ(dateOnly->stringForAnswer(boxedDate(noonOfMarchFirst)), "2024-03-01");
    EXPECT_EQ(dateOnly->stringFromDate(noonOfMarchFirst), "2024-03-01");
    // A date-only format rejects text that carries a time rather than dropping the time part.
    EXPECT_EQ(dateOnly->dateFromString("2024-03-01T12:00:00+0000"), std::nullopt);
    EXPECT_EQ(dateOnly->stringForAnswer(makeString("2024-03-01")), std::nullopt);
    EXPECT_EQ(dateOnly->stringForAnswer(PLQDontKnowAnswer::answer()), std::nullopt);

    // Whatever calendar the user or the format has, results stay Gregorian.
    fnd::Locale::setCurrent(fnd::Locale("th_TH@calendar=buddhist"));
    auto buddhist = PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date, std::nullopt, std::nullopt, std::nullopt,
                                                fnd::Calendar::withIdentifier("buddhist"));
    // The Buddhist calendar counts 2024 as 2567, so a format writing with its own calendar or the
    // user's would show that year here.
    EXPECT_EQ(buddhist->stringForAnswer(boxedDate(noonOfMarchFirst)), "2024-03-01");
    EXPECT_EQ(buddhist->currentCalendar().identifier(), "buddhist");
    fnd::Locale::setCurrent(std::nullopt);
    // Only the identifiers are compared for the date-only format, since its calendar runs in UTC
    // and may differ from the current one in time zone. The date-and-time format uses the current
    // calendar as it is.
    EXPECT_EQ(dateOnly->currentCalendar().identifier(), fnd::Calendar::current().identifier());
    EXPECT_EQ(dateAndTime->currentCalendar(), fnd::Calendar::current());

    auto result = dateOnly->resultWithIdentifier("when", boxedDate(noonOfMarchFirst));
    ASSERT_TRUE(result->isMemberOf(PLQDateQuestionResult::staticClass()));
    EXPECT_EQ(result->questionType, PLQQuestionType::Date);
}

// A date alone is a calendar day in every time zone: its default and limits are their UTC days, it counts and is
// written in UTC, a pick becomes the start of its day, and "today" is the day of the user's own zone.
TEST(PLQTimeAndDateFormats, ADateAloneIsTheSameDayInEveryTimeZone) {
    // value() throws on text that does not parse, so a mistyped literal fails the test at once.
    const auto at = [](const char* text) { return PLQDateFromStringISO8601(text).value(); };
    // One zone west of UTC, one east and UTC itself: a mistake in the direction of the offset
    // shows in at least one of them.
    for (const char* zone : {"America/Los_Angeles", "Asia/Tokyo", "GMT"}) {
        SCOPED_TRACE(zone);
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier(zone));
        // The limits carry a time on purpose, and the picker gets the start of their UTC days:
        // 12:00 on 29 December becomes 00:00 that day. Rounding in the local zone would go wrong,
        // as 23:00 UTC on 5 January is already 08:00 on the 6th in Tokyo.
        auto format = PLQAnswerFormat::dateAnswerFormatWithDefaultDate(at("2025-12-30T00:00:00+0000"),
                                                                       at("2025-12-29T12:00:00+0000"),
                                                                       at("2026-01-05T23:00:00+0000"), std::nullopt);
        EXPECT_EQ(format->pickerDefaultDate(), at("2025-12-30T00:00:00+0000"));
        EXPECT_EQ(format->pickerMinimumDate(), at("2025-12-29T00:00:00+0000"));
        EXPECT_EQ(format->pickerMaximumDate(), at("2026-01-05T00:00:00+0000"));
        EXPECT_EQ(format->currentCalendar().timeZone(), fnd::TimeZone::gmt());
        // 16:00 UTC on 2 January is 01:00 on the 3rd in Tokyo, yet the answer must be the start of
        // the 2nd.
        EXPECT_EQ(format->answerDateFromPickedDate(at("2026-01-02T16:00:00+0000")), at("2026-01-02T00:00:00+0000"));
        EXPECT_EQ(format->stringForAnswer(boxedDate(at("2026-01-02T00:00:00+0000"))), "2026-01-02");

        // With no default the picker starts at today. The expected day is counted in the user's
        // zone, while stringFromDate writes in UTC, so the two agree only if the local day was
        // carried over to the same UTC day.
        auto today = PLQAnswerFormat::dateAnswerFormat()->pickerDefaultDate();
        fnd::Calendar local = fnd::Calendar::gregorian();
        auto shown = local.dateComponents(
            {fnd::Calendar::Component::year, fnd::Calendar::Component::month, fnd::Calendar::Component::day},
            fnd::Date::now());
        EXPECT_EQ(PLQAnswerFormat::dateAnswerFormat()->stringFromDate(today),
                  fmt::format("{:04d}-{:02d}-{:02d}", *shown.year, *shown.month, *shown.day));

        // With a time, neither the default nor the pick is moved to the start of a day.
        auto withTime = PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(at("2025-12-30T05:00:00+0000"),
                                                                             std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(withTime->pickerDefaultDate(), at("2025-12-30T05:00:00+0000")) << "a date and time is an instant";
        EXPECT_EQ(withTime->answerDateFromPickedDate(at("2026-01-02T16:00:00+0000")), at("2026-01-02T16:00:00+0000"));
    }
    // Clears the override set in the loop, so later tests see the real zone again.
    fnd::TimeZone::setSystemOverride(std::nullopt);
}

TEST(PLQTimeAndDateFormats, DatePickerValuesAndArchive) {
    const fnd::Date minimum(1000), maximum(5000), initial(2000);
    auto format =
        PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(initial, minimum, maximum, fnd::Calendar::gregorian());
    format->minuteInterval = 5;
    format->showDontKnowButton = true;
    EXPECT_TRUE(format->shouldShowDontKnowButton());
    EXPECT_EQ(format->pickerDefaultDate(), initial);
    EXPECT_EQ(format->pickerMinimumDate(), minimum);
    EXPECT_EQ(format->pickerMaximumDate(), maximum);
    // The format has no default date, so the picker must return a moment between two readings of
    // the clock.
    auto before = fnd::Date::now();
    auto now = PLQAnswerFormat::dateTimeAnswerFormat()->pickerDefaultDate();
    EXPECT_TRUE(now >= before && now <= fnd::Date::now());
    EXPECT_EQ(PLQAnswerFormat::dateAnswerFormat()->pickerMinimumDate(), std::nullopt);

    EXPECT_EQ(format->copy(), format);
    auto decoded = std::dynamic_pointer_cast<PLQDateAnswerFormat>(archiveRoundTrip(format));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*format));
    // Equal formats must also hash alike, or they would be lost in hashed collections.
    EXPECT_EQ(decoded->hash(), format->hash());
    EXPECT_EQ(decoded->style(), PLQDateAnswerStyle::DateAndTime);
    EXPECT_EQ(decoded->calendar(), fnd::Calendar::gregorian());
    EXPECT_EQ(decoded->minuteInterval, 5);
    EXPECT_TRUE(decoded->showDontKnowButton);

    // Same dates and calendar as the first format, so the style is the only constructor value that
    // differs.
    auto dateOnly =
        PLQAnswerFormat::dateAnswerFormatWithDefaultDate(initial, minimum, maximum, fnd::Calendar::gregorian());
    EXPECT_FALSE(dateOnly->isEqual(*format)) << "the style is compared";
    // These two differ in the maximum alone, one having none and the other 5000.
    EXPECT_FALSE(
        PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(initial, minimum, std::nullopt, std::nullopt)
            ->isEqual(*PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(initial, minimum, maximum, std::nullopt)));
}

// Location

TEST(PLQLocationFormat, PlacesWithoutAddressShowTheirMapPoint) {
    auto format = PLQAnswerFormat::locationAnswerFormat();
    // Map points come from a Mercator projection with (0, 0) at the centre, 134217728 on both
    // axes. Longitude 90 is a quarter of the way round and adds 67108864, giving x = 201326592.
    // The second number shrinks towards the north, so latitude 45 falls below the centre value.
    const std::pair<fnd::Coordinate, std::string> cases[] = {
        {{0, 0}, "{134217728.0, 134217728.0}"},
        {{45, 90}, "{201326592.0, 96562954.3}"},
        {{52.52, 13.405}, "{144213220.5, 88034793.1}"},
    };
    for (const auto& [coordinate, text] : cases) {
        // The third argument, "typed", does not appear in the text; without an address only the
        // coordinate counts.
        auto place = PLQLocation::create(coordinate, std::nullopt, "typed", std::nullopt);
        EXPECT_EQ(format->stringForAnswer(place), text);
    }
    // With an address the map point gives way to lines of street, postal code with city, and
    // country.
    auto addressed = PLQLocation::create(
        {52.52, 13.405}, std::nullopt, std::nullopt,
        fnd::PostalAddress{
            .street = "Unter den Linden 1", .city = "Berlin", .postalCode = "10117", .country = "Germany"});
    EXPECT_EQ(format->stringForAnswer(addressed), "Unter den Linden 1\n10117 Berlin\nGermany");
    EXPECT_EQ(format->stringForAnswer(makeString("Berlin")), std::nullopt);
    EXPECT_EQ(format->stringForAnswer(PLQDontKnowAnswer::answer()), std::nullopt);

    EXPECT_EQ(format->questionType(), PLQQuestionType::Location);
    auto result = format->resultWithIdentifier("where", addressed);
    ASSERT_TRUE(result->isMemberOf(PLQLocationQuestionResult::staticClass()));
    EXPECT_EQ(result->questionType, PLQQuestionType::Location);
    // As with the boolean format, setting the flag does not make the button appear.
    format->showDontKnowButton = true;
    EXPECT_FALSE(format->shouldShowDontKnowButton());
}

TEST(PLQLocationFormat, CopiesKeepThePlaceholderButEqualityIgnoresIt) {
    using testing::Participation;
    // The default is true, so the false in the table below is a real change. A row repeating the
    // default could not show whether the property takes part.
    EXPECT_TRUE(PLQLocationAnswerFormat::create()->useCurrentLocation);
    // The factory supplies fresh formats, so one row's change cannot leak into another. The last
    // two columns are false for the placeholder, as it does not count towards equality.
    testing::expectParticipation([] { return PLQLocationAnswerFormat::create(); },
                                 {
                                     {"useCurrentLocation", fnd::Number::boolean(false), true, true, true, true},
                                     {"placeholder", makeString("Street and city"), true, true, false, false},
                                     {"showDontKnowButton", fnd::Number::boolean(true), true, false, false, false},
                                 });
}

} // namespace
} // namespace pollaris
