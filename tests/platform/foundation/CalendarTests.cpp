/*
 * Checks time zones and calendars by turning instants into fields, fields into instants, and
 * adding to them. Many expectations share one fixed instant, july2001Noon, read through calendars
 * that gregorianIn ties to a named zone, so the host's own zone does not affect them. One test
 * replaces the process-wide system zone and must clear that override again, because
 * Calendar::gregorian() takes its zone from there.
 */
#include "foundation/Calendar.h"
#include "foundation/DateComponents.h"
#include "foundation/Locale.h"

#include <gtest/gtest.h>

#include <cmath>

using fnd::Calendar;
using fnd::Date;
using fnd::DateComponents;
using fnd::TimeZone;
using Component = Calendar::Component;

namespace {

// July 4 is 184 days after January 1 (181 for January to June, plus 3), and 12:34:56 is 43200 +
// 2040 + 56 = 45296 seconds. A quarter second is exact in binary, so the nanosecond field can be
// compared exactly.
const Date july2001Noon = Date(184 * 86400.0 + 45296 + 0.25); // 2001-07-04T12:34:56.25Z, a Wednesday

Calendar gregorianIn(const char* zone) {
    auto calendar = Calendar::gregorian();
    calendar.setTimeZone(*TimeZone::withIdentifier(zone));
    return calendar;
}

} // namespace

// -3600.9 gives -3600, where rounding down would give -3601, and -0.5 becomes plain GMT. An offset
// of -64800, which is 18 hours, is still accepted, while 64801 is refused.
TEST(TimeZone, SecondsFromGmtAreTruncatedTowardZero) {
    struct Case {
        double seconds;
        int offset;
        const char* identifier;
    };
    const Case cases[] = {
        {3600.9, 3600, "GMT+0100"}, {-3600.9, -3600, "GMT-0100"}, {-0.5, 0, "GMT"},
        {19800, 19800, "GMT+0530"}, {-64800, -64800, "GMT-1800"},
    };
    for (const auto& c : cases) {
        const auto zone = TimeZone::withSecondsFromGMT(c.seconds);
        ASSERT_TRUE(zone) << c.seconds;
        EXPECT_EQ(zone->secondsFromGMT(july2001Noon), c.offset);
        EXPECT_EQ(zone->identifier(), c.identifier);
    }
    EXPECT_EQ(TimeZone::withSecondsFromGMT(64801), std::nullopt);
    EXPECT_EQ(TimeZone::withSecondsFromGMT(NAN), std::nullopt);
    EXPECT_EQ(TimeZone::withSecondsFromGMT(3600.2), TimeZone::withSecondsFromGMT(3600));
    EXPECT_NE(TimeZone::withSecondsFromGMT(3600), TimeZone::withSecondsFromGMT(3601));
}

TEST(TimeZone, NamedZonesFollowTheirRules) {
    const auto berlin = TimeZone::withIdentifier("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->identifier(), "Europe/Berlin");
    // Date(0) is January 1, 2001, when Berlin is one hour ahead; in July summer time makes it two.
    EXPECT_EQ(berlin->secondsFromGMT(Date(0)), 3600);
    EXPECT_EQ(berlin->secondsFromGMT(july2001Noon), 7200);
    EXPECT_EQ(TimeZone::withIdentifier("Nowhere/Special"), std::nullopt);
    EXPECT_EQ(TimeZone::gmt().secondsFromGMT(), 0);
}

TEST(TimeZone, SystemZoneCanBeSetByTheHost) {
    TimeZone::setSystemOverride(TimeZone::withIdentifier("Asia/Tokyo"));
    EXPECT_EQ(TimeZone::system().identifier(), "Asia/Tokyo");
    EXPECT_EQ(Calendar::gregorian().timeZone().identifier(), "Asia/Tokyo");
    // Ends the override, which would otherwise reach later tests in this process. The host's real
    // zone is unknown, so only a non-empty identifier can be expected.
    TimeZone::setSystemOverride(std::nullopt);
    EXPECT_FALSE(TimeZone::system().identifier().empty());
}

TEST(Calendar, ComponentsOfADateInTheCalendarsZone) {
    const auto calendar = gregorianIn("Europe/Berlin");
    const DateComponents components =
        calendar.dateComponents({Component::era, Component::year, Component::month, Component::day, Component::hour,
                                 Component::minute, Component::second, Component::nanosecond, Component::weekday},
                                july2001Noon);
    EXPECT_EQ(components.era, 1);
    EXPECT_EQ(components.year, 2001);
    EXPECT_EQ(components.month, 7);
    EXPECT_EQ(components.day, 4);
    // 12:34 UTC is 14:34 in Berlin's summer time and 08:34 in New York's.
    EXPECT_EQ(components.hour, 14);
    EXPECT_EQ(components.minute, 34);
    EXPECT_EQ(components.second, 56);
    EXPECT_EQ(components.nanosecond, 250'000'000);
    // Weekdays count from Sunday as 1, so Wednesday is 4.
    EXPECT_EQ(components.weekday, 4);
    EXPECT_EQ(gregorianIn("America/New_York").component(Component::hour, july2001Noon), 8);
}

TEST(Calendar, DatesFromComponents) {
    const auto calendar = gregorianIn("Europe/Berlin");
    DateComponents timeOfDay;
    timeOfDay.hour = 9;
    timeOfDay.minute = 5;
    const auto date = calendar.date(timeOfDay);
    ASSERT_TRUE(date);
    // Fields left out of timeOfDay start at year 1, month 1, day 1. Fields not asked for stay
    // unset, which is why the result can equal a value with just these five.
    EXPECT_EQ(calendar.dateComponents(
                  {Component::year, Component::month, Component::day, Component::hour, Component::minute}, *date),
              (DateComponents{.year = 1, .month = 1, .day = 1, .hour = 9, .minute = 5}));

    DateComponents rolling{.year = 2001, .month = 13, .day = 1};
    EXPECT_EQ(calendar.component(Component::year, *calendar.date(rolling)), 2002);

    // A zone inside the components outranks the calendar's own: 21:34:56 in Tokyo, nine hours
    // ahead, is 12:34:56 UTC, though the calendar is set to Berlin.
    DateComponents inTokyo{.timeZone = TimeZone::withIdentifier("Asia/Tokyo"),
                           .year = 2001,
                           .month = 7,
                           .day = 4,
                           .hour = 21,
                           .minute = 34,
                           .second = 56,
                           .nanosecond = 250'000'000};
    EXPECT_EQ(calendar.date(inTokyo), july2001Noon);

    // date() works through the calendar that the components carry; without one, as in the empty
    // value below, there is no result.
    inTokyo.calendar = calendar;
    EXPECT_EQ(inTokyo.date(), july2001Noon);
    EXPECT_EQ(DateComponents{}.date(), std::nullopt);
}

TEST(Calendar, AddingComponents) {
    const auto calendar = gregorianIn("Europe/Berlin");
    const Date endOfJanuary = *calendar.date({.year = 2001, .month = 1, .day = 31, .hour = 12});
    // February 2001 has no 31st, so the day is cut back to 28 instead of running on into March.
    const Date plusMonth = *calendar.dateByAdding({.month = 1}, endOfJanuary);
    EXPECT_EQ(calendar.component(Component::month, plusMonth), 2);
    EXPECT_EQ(calendar.component(Component::day, plusMonth), 28);

    // Berlin moved its clocks forward on 2001-03-25: that day has 23 hours.
    const Date before = *calendar.date({.year = 2001, .month = 3, .day = 24, .hour = 12});
    // The day is added on the calendar and noon stays the local time, so only 23 hours pass.
    EXPECT_EQ(calendar.dateByAdding({.day = 1}, before), Date(before.timeIntervalSinceReferenceDate() + 23 * 3600));
    // Fields with opposite signs are summed: -3600 + 1800 = -1800 seconds.
    EXPECT_EQ(calendar.dateByAdding({.hour = -1, .minute = 30}, before),
              Date(before.timeIntervalSinceReferenceDate() - 1800));
}

TEST(Calendar, CalendarsByIdentifier) {
    for (const char* identifier : {"gregorian", "iso8601", "buddhist", "japanese", "hebrew", "islamic-civil",
                                   "islamic-umalqura", "persian", "chinese", "roc", "ethiopic-amete-alem"}) {
        const auto calendar = Calendar::withIdentifier(identifier);
        ASSERT_TRUE(calendar) << identifier;
        EXPECT_EQ(calendar->identifier(), identifier);
    }
    EXPECT_EQ(Calendar::withIdentifier("martian"), std::nullopt);
    // One instant has a different year in each of these: 2001 + 543 = 2544 in the Buddhist
    // calendar, year 13 of the era that began in 1989 in the Japanese one, and 5761 in the Hebrew
    // one, whose new year comes in autumn.
    EXPECT_EQ(Calendar::withIdentifier("buddhist")->component(Component::year, july2001Noon), 2544);
    EXPECT_EQ(Calendar::withIdentifier("japanese")->component(Component::year, july2001Noon), 13);
    EXPECT_EQ(Calendar::withIdentifier("hebrew")->component(Component::year, july2001Noon), 5761);
    EXPECT_NE(Calendar::gregorian(), *Calendar::withIdentifier("iso8601"));
    // The region picks the calendar unless the locale names one itself, as the German one does
    // here.
    EXPECT_EQ(Calendar::forLocale(fnd::Locale("th_TH")).identifier(), "buddhist");
    EXPECT_EQ(Calendar::forLocale(fnd::Locale("de_DE@calendar=iso8601")).identifier(), "iso8601");
    EXPECT_EQ(Calendar::forLocale(fnd::Locale("en_US")).identifier(), "gregorian");
    EXPECT_NE(Calendar::gregorian(), gregorianIn("Asia/Tokyo"));
}
