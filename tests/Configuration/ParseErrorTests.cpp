/*
 * Pins down how parse errors present themselves: the text made of a prefix for the kind and the
 * given cause, the conversion to the general error type with a numeric code, and equality. The
 * codes run from 0 to 6 in the order of the table, so giving a kind another position changes the
 * code that callers see.
 */
#include "Configuration/ParseError.h"

#include <gtest/gtest.h>

using brivant::ParseError;

TEST(ParseError, EachKindHasItsPrefixAndItsPositionAsCode) {
    struct Case {
        ParseError error;
        const char* description;
        long code;
    };
    const Case cases[] = {
        {ParseError::invalidStepData("Missing UUID"), "Invalid step data: Missing UUID", 0},
        {ParseError::invalidWorkflowData("Missing steps"), "Invalid workflow data: Missing steps", 1},
        {ParseError::invalidServerData("x"), "Invalid server data: x", 2},
        {ParseError::invalidAppName("No name element"), "Invalid name data: No name element", 3},
        {ParseError::invalidAppData("No id element"), "Invalid app data: No id element", 4},
        {ParseError::invalidNavigationStyle("No navigationStyle value"),
         "Invalid navigation style data: No navigationStyle value", 5},
        {ParseError::invalidNavigationRule("Unsupported rule operand"),
         "Invalid navigation rule data: Unsupported rule operand", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.description(), c.description);
        // The error names one domain itself and gets a different one when converted, so code that
        // matches on the domain must know which form it holds.
        EXPECT_EQ(c.error.domain(), "Brivant.AppConfigurationManager");
        fnd::Error bridged = c.error.toError();
        EXPECT_EQ(bridged.domain(), "BrivantCore.ParseError");
        EXPECT_EQ(bridged.code(), c.code);
        EXPECT_EQ(bridged.localizedDescription(), c.description);
        // Nothing but the description: no failure reason, recovery suggestion or help anchor.
        EXPECT_EQ(bridged.userInfo().size(), 1u);
        // An absent reason reads as an empty string.
        EXPECT_EQ(bridged.localizedFailureReason(), "");
    }
}

TEST(ParseError, EmptyCauseLeavesTheBarePrefixWithItsBlank) {
    EXPECT_EQ(ParseError::invalidAppData("").description(), "Invalid app data: ");
}

TEST(ParseError, EqualityComparesKindAndCause) {
    EXPECT_EQ(ParseError::invalidAppData("a"), ParseError::invalidAppData("a"));
    EXPECT_NE(ParseError::invalidAppData("a"), ParseError::invalidAppData("b"));
    // The same cause under another kind is a different error.
    EXPECT_NE(ParseError::invalidAppData("a"), ParseError::invalidServerData("a"));
}
