#include "foundation/StringFormat.h"

#include <gtest/gtest.h>

TEST(StringFormat, FillsPlaceholdersWithoutEverReadingMissingArguments) {
    struct Case {
        const char* format;
        std::string expected;
    };
    const Case oneText[] = {
        {"Step type %@ is not supported", "Step type map is not supported"},
        {"No placeholder", "No placeholder"},
        {"%@%@", "map"}, // the second has no argument
        {"%1$@ and %1$@", "map and map"},
        {"%2$@", ""},
        {"100%% of %@", "100% of map"},
        {"%s %n %f %x %5@ %", "%s %n %f %x %5@ %"}, // anything else stays as written
        {"%0$@ %$@ %lld", "%0$@ %$@ %lld"},
        {"", ""},
    };
    for (const auto& [format, expected] : oneText) {
        EXPECT_EQ(fnd::formatString(format, {"map"}), expected) << format;
    }
    EXPECT_EQ(fnd::formatString("%@ %@", {}), " ");
}

TEST(StringFormat, IntegersAndPositionsMix) {
    EXPECT_EQ(fnd::formatString("%lu/%ld", {12, 100}), "12/100");
    EXPECT_EQ(fnd::formatString("%d items", {-3}), "-3 items");
    EXPECT_EQ(fnd::formatString("%2$@ before %1$@", {"b", "a"}), "a before b");
    EXPECT_EQ(fnd::formatString("%2$ld of %1$lu, then %@", {3, 4}), "4 of 3, then 3");
    EXPECT_EQ(fnd::formatString("%@ is %ld", {std::string("x"), 42L}), "x is 42");
    // A text holding a placeholder is written as it is, never formatted again.
    EXPECT_EQ(fnd::formatString("[%@]", {"%@ %d"}), "[%@ %d]");
}
