/*
 * Covers the instant type, which counts seconds from the start of 2001, and its conversion to and
 * from ISO 8601 text. Writing gives some text for every number tested, even infinity and NaN,
 * whereas reading is strict and returns an empty optional for near misses.
 */
#include "foundation/Date.h"

#include <chrono>
#include <limits>

#include <gtest/gtest.h>

TEST(Date, ReferenceDateIsTheStartOf2001) {
    // From 1970 to 2001 there are 31 years with 8 leap days, so 11323 days of 86400 seconds.
    EXPECT_EQ(fnd::Date().timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(fnd::Date::fromTimeIntervalSince1970(0).timeIntervalSinceReferenceDate(), -978307200.0);
    EXPECT_LT(fnd::Date(1), fnd::Date(2));
    EXPECT_EQ(fnd::Date(5), fnd::Date::fromTimeIntervalSince1970(978307205));
    EXPECT_EQ(fnd::Date(5).addingTimeInterval(-7.5), fnd::Date(-2.5));
    EXPECT_EQ(fnd::Date(5).timeIntervalSince(fnd::Date(8)), -3.0);

    // Two readings of the system clock bracket the tested one, so no tolerance is needed.
    double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    double now = fnd::Date::now().timeIntervalSince1970();
    double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(Date, ISO8601TextIsUTCWholeSecondsWithZ) {
    // Fractions round towards the past, also before 1970: -0.5 becomes second -1, not 0. Values
    // out of range are clamped to the first second of year 1 or the last of year 9999, and NaN
    // falls back to the reference date.
    const std::pair<double, const char*> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {978307200, "2001-01-01T00:00:00Z"},
        {1709209805.999, "2024-02-29T12:30:05Z"}, // fractions are dropped, not rounded up
        {-0.5, "1969-12-31T23:59:59Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {1e300, "9999-12-31T23:59:59Z"}, // far-off and non-finite dates stay printable
        {-std::numeric_limits<double>::infinity(), "0001-01-01T00:00:00Z"},
        {std::numeric_limits<double>::quiet_NaN(), "2001-01-01T00:00:00Z"},
    };
    for (const auto& [since1970, text] : cases) {
        EXPECT_EQ(fnd::iso8601String(fnd::Date::fromTimeIntervalSince1970(since1970)), text) << since1970;
    }
}

TEST(Date, ISO8601ReadingAcceptsZAndOffsetsOnly) {
    // The offset is subtracted from the written time: 14:30:05 minus 2 hours and 07:00:05 plus
    // 5:30 both give 12:30:05 UTC.
    const std::pair<const char*, double> valid[] = {
        {"2024-02-29T12:30:05Z", 1709209805},
        {"2024-02-29T14:30:05+02:00", 1709209805},
        {"2024-02-29T07:00:05-05:30", 1709209805},
        {"1969-12-31T23:59:59Z", -1},
    };
    for (const auto& [text, since1970] : valid) {
        auto date = fnd::dateFromISO8601(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(date->timeIntervalSince1970(), since1970) << text;
    }
    for (const char* text : {"", "2024-02-29T12:30:05", "2024-02-29T12:30:05.250Z", "2024-02-29 12:30:05Z",
                             "2024-02-30T12:30:05Z", "2024-02-29T24:00:00Z", "2024-2-29T12:30:05Z",
                             "2024-02-29T12:30:05+0200", "2024-02-29T12:30:05Zjunk", "2024-02-29t12:30:05z"}) {
        EXPECT_EQ(fnd::dateFromISO8601(text), std::nullopt) << text;
    }
}
