/*
 * Exercises date formatting and parsing through fixed patterns, locale styles and locale
 * templates. Most tests start from fixed(), which sets locale, Berlin zone and pattern, and
 * compare the result with two shared instants, one in winter and one in summer, so that both
 * offsets of the zone come into play. The last test walks over centuries of dates and holds the
 * pattern formatter against the separate ISO 8601 functions.
 */
#include "foundation/Date.h"
#include "foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

using fnd::Calendar;
using fnd::Date;
using fnd::DateFormatter;
using fnd::Locale;
using fnd::TimeZone;

namespace {

const Date newYear2001 = Date(0);                  // 2001-01-01T00:00:00Z
// January to June 2001 have 181 days, so day 184 after 1 January is 4 July; 45296 is 12 * 3600 +
// 34 * 60 + 56.
const Date july2001 = Date(184 * 86400.0 + 45296); // 2001-07-04T12:34:56Z

TimeZone berlin() {
    return *TimeZone::withIdentifier("Europe/Berlin");
}

DateFormatter fixed(const char* pattern, const char* locale = "en_US_POSIX") {
    DateFormatter formatter;
    formatter.setLocale(Locale(locale));
    formatter.setTimeZone(berlin());
    formatter.setDateFormat(pattern);
    return formatter;
}

} // namespace

TEST(DateFormatter, FixedPatternsWriteAndReadInTheFormattersZone) {
    struct Case {
        const char* pattern;
        Date date;
        const char* text;
    };
    // Each row is read back as well, so the date must be the very instant that the text stands
    // for. The date-only row is therefore 22:00 UTC on 3 July, which is midnight of 4 July in
    // Berlin, and the time-only row lies on 1 January 1970, the day assumed when a text names
    // none.
    const Case cases[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZ", newYear2001, "2001-01-01T01:00:00+0100"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", july2001, "2001-07-04T14:34:56+0200"},
        {"yyyy-MM-dd", Date(184 * 86400.0 - 7200), "2001-07-04"},
        {"HH:mm", Date::fromTimeIntervalSince1970(8 * 3600 + 5 * 60), "09:05"},
    };
    for (const auto& c : cases) {
        const auto formatter = fixed(c.pattern);
        EXPECT_EQ(formatter.string(c.date), c.text) << c.pattern;
        EXPECT_EQ(formatter.date(c.text), c.date) << c.pattern;
        EXPECT_EQ(formatter.dateFormat(), c.pattern);
    }
    // An offset written in the text wins over the formatter's own zone.
    EXPECT_EQ(fixed("yyyy-MM-dd'T'HH:mm:ssZ").date("2001-07-04T12:34:56+0000"), july2001);
}

TEST(DateFormatter, TextsThatDoNotFitThePatternDoNotRead) {
    const auto formatter = fixed("yyyy-MM-dd");
    for (const char* text : {"2001-07-04x", "2001-13-01", "2001-02-30", "04.07.2001", "", "2001-07"}) {
        EXPECT_EQ(formatter.date(text), std::nullopt) << text;
    }
    // With neither pattern nor style set, writing gives an empty text and reading gives nothing.
    DateFormatter empty;
    EXPECT_EQ(empty.string(newYear2001), "");
    EXPECT_EQ(empty.date("2001-01-01"), std::nullopt);
}

TEST(DateFormatter, PosixLocaleKeepsGregorianDigitsWhateverTheCalendarOfTheUsersLocale) {
    // The locale's Japanese calendar counts years by era, and 2001 is the 13th year of Heisei.
    EXPECT_EQ(fixed("yyyy-MM-dd HH:mm", "ja_JP@calendar=japanese").string(july2001), "0013-07-04 14:34");
    EXPECT_EQ(fixed("yyyy-MM-dd HH:mm").string(july2001), "2001-07-04 14:34");

    auto buddhist = fixed("y");
    // An explicitly set calendar replaces the locale's; the Buddhist year is 2001 + 543 = 2544.
    buddhist.setCalendar(*Calendar::withIdentifier("buddhist"));
    EXPECT_EQ(buddhist.string(july2001), "2544");
    EXPECT_EQ(buddhist.calendar().identifier(), "buddhist");
}

// Pinned to ICU 72 (CLDR 42): English puts a narrow no-break space before AM/PM.
TEST(DateFormatter, StylesFollowTheLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "Jul 4, 2001, 2:34\u202FPM"},
        {"de_DE", "04.07.2001, 14:34"},
        {"ja_JP", "2001/07/04 14:34"},
        {"ar_001", "\u0660\u0664\u200F/\u0660\u0667\u200F/\u0662\u0660\u0660\u0661\u060C \u0662:\u0663\u0664 \u0645"},
    };
    for (const auto& [locale, text] : cases) {
        DateFormatter formatter;
        formatter.setTimeZone(berlin());
        formatter.setLocale(Locale(locale));
        formatter.setDateStyle(DateFormatter::Style::mediumStyle);
        formatter.setTimeStyle(DateFormatter::Style::shortStyle);
        EXPECT_EQ(formatter.string(july2001), text) << locale;
    }

    DateFormatter dateOnly = fixed("HH:mm", "en_US");
    dateOnly.setDateStyle(DateFormatter::Style::longStyle);
    EXPECT_EQ(dateOnly.string(july2001), "July 4, 2001") << "a style replaces the pattern";
}

TEST(DateFormatter, TemplatesGiveTheLocalesPattern) {
    // A template only names the wanted fields; order, separators and padding come from the locale,
    // as yMd turning into d.M.y shows.
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("hma", Locale("en_US")), "h:mm\u202Fa");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("hma", Locale("ja_JP")), "aK:mm");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("Hm", Locale("de_DE")), "HH:mm");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("yMd", Locale("de_DE")), "d.M.y");

    auto formatter = fixed("yyyy", "en_US");
    formatter.setLocalizedDateFormatFromTemplate("hma");
    EXPECT_EQ(formatter.string(july2001), "2:34\u202FPM");
}

TEST(DateFormatter, CopiesAreIndependent) {
    const auto original = fixed("HH:mm");
    auto copy = original;
    copy.setTimeZone(TimeZone::gmt());
    EXPECT_EQ(original.string(july2001), "14:34");
    EXPECT_EQ(copy.string(july2001), "12:34");
}

// ICU's calendar arithmetic and the ISO 8601 text functions agree from 1903 to 2271.
TEST(DateFormatter, PatternFormatterAgreesWithTheIso8601Text) {
    auto utc = fixed("yyyy-MM-dd'T'HH:mm:ssXXX");
    utc.setTimeZone(TimeZone::gmt());
    const auto local = fixed("yyyy-MM-dd'T'HH:mm:ssXXX");
    // The step of about 97 days and 8 hours is no whole number of days, so the time of day shifts
    // along with the date over some 1380 samples. The floor matters because the texts carry whole
    // seconds, and a fraction would not survive the way back.
    for (double t = -2.1e9; t < 9.5e9; t += 86400 * 97.3 + 3671) {
        const Date date = Date::fromTimeIntervalSince1970(std::floor(t));
        const std::string text = utc.string(date);
        // XXX writes a zero offset as Z, which is what makes this text comparable with the ISO
        // 8601 one.
        ASSERT_EQ(text, fnd::iso8601String(date)) << t;
        ASSERT_EQ(utc.date(text), date) << t;
        ASSERT_EQ(fnd::dateFromISO8601(local.string(date)), date) << local.string(date);
    }
}
