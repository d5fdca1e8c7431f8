/*
 * Checks how a number of seconds, or a set of date components, becomes text such as 1:02:05 or 2
 * hours. The setters choose the units, the treatment of zeros, the style and the locale, and
 * string() then spreads the interval over the allowed units. An interval that cannot be expressed
 * gives an empty optional, not an empty text.
 */
#include "foundation/DateComponentsFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

using fnd::DateComponentsFormatter;
using Component = fnd::Calendar::Component;
using Zero = DateComponentsFormatter::ZeroFormattingBehavior;

TEST(DateComponentsFormatter, PositionalTexts) {
    struct Case {
        std::vector<Component> units;
        Zero zero;
        double seconds;
        const char* text;
    };
    const std::vector<Component> hm{Component::hour, Component::minute};
    const std::vector<Component> hms{Component::hour, Component::minute, Component::second};
    const std::vector<Component> msn{Component::minute, Component::second, Component::nanosecond};
    // Time below the smallest allowed unit is cut off, not rounded: 23:59:59 in hours and minutes
    // stays 23:59. With standard zeros 65 seconds loses its empty hour, but 300 seconds keeps it
    // as 0:05 where only hour and minute are allowed. A nanosecond unit adds no field, so 9.7
    // gives 00:09.
    const Case cases[] = {
        {hm, Zero::pad, 9 * 3600 + 5 * 60, "09:05"},
        {hm, Zero::pad, 0, "00:00"},
        {hm, Zero::pad, 23 * 3600 + 59 * 60 + 59, "23:59"},
        {hm, Zero::standard, 9 * 3600 + 5 * 60, "9:05"},
        {hm, Zero::standard, 5 * 60, "0:05"},
        {hms, Zero::standard, 65, "1:05"},
        {hms, Zero::standard, 3725, "1:02:05"},
        {hms, Zero::pad, 65, "00:01:05"},
        {hms, Zero::standard, -65, "-1:05"},
        {msn, Zero::pad, 9.7, "00:09"},
        {{Component::day, Component::hour}, Zero::standard, 26 * 3600, "1:02"},
    };
    for (const auto& c : cases) {
        DateComponentsFormatter formatter;
        formatter.setAllowedUnits(c.units);
        formatter.setZeroFormattingBehavior(c.zero);
        EXPECT_EQ(formatter.string(c.seconds), c.text) << c.seconds;
    }
}

TEST(DateComponentsFormatter, FullUnitNamesWithAtMostTwoUnits) {
    DateComponentsFormatter formatter;
    formatter.setUnitsStyle(DateComponentsFormatter::UnitsStyle::full);
    formatter.setMaximumUnitCount(2);
    formatter.setLocale(fnd::Locale("en_US"));
    // A zero unit is skipped without using up one of the two places: 3601 seconds has no minutes,
    // so its second still shows, while 3725 loses its 5 seconds.
    const std::pair<double, const char*> english[] = {
        {3725, "1 hour, 2 minutes"}, {7200, "2 hours"}, {60, "1 minute"}, {0, "0 seconds"}, {3601, "1 hour, 1 second"},
    };
    for (const auto& [seconds, text] : english) {
        EXPECT_EQ(formatter.string(seconds), text) << seconds;
    }
    formatter.setAllowedUnits({Component::minute, Component::second});
    EXPECT_EQ(formatter.string(3725), "62 minutes, 5 seconds");
    formatter.setLocale(fnd::Locale("de_DE"));
    EXPECT_EQ(formatter.string(125), "2 Minuten, 5 Sekunden");
}

TEST(DateComponentsFormatter, ComponentsAndUnformattableIntervals) {
    DateComponentsFormatter formatter;
    formatter.setAllowedUnits({Component::hour, Component::minute});
    formatter.setZeroFormattingBehavior(Zero::pad);
    EXPECT_EQ(formatter.string(fnd::DateComponents{.hour = 9, .minute = 5}), "09:05");
    EXPECT_EQ(formatter.string(fnd::DateComponents{.minute = 65}), "01:05");
    EXPECT_EQ(formatter.string(NAN), std::nullopt);
    EXPECT_EQ(formatter.string(INFINITY), std::nullopt);
    // 1e300 is finite, yet far beyond any 64-bit count of seconds.
    formatter.setAllowedUnits({Component::second, Component::nanosecond});
    EXPECT_EQ(formatter.string(1e300), std::nullopt);
    formatter.setAllowedUnits({});
    EXPECT_EQ(formatter.string(60), std::nullopt);
}
