/*
 * Covers error values made of a domain, a code and optional user info, and the ways they are
 * built: directly, from a URL error code, or from an enumeration's name and position. The
 * description comes from the user info if it is there, and otherwise from a generic sentence
 * naming domain and code.
 */
#include "foundation/Error.h"

#include <gtest/gtest.h>

TEST(Error, DescriptionFallsBackToDomainAndCode) {
    fnd::Error error("BrivantCore.ParseError", 2);
    EXPECT_EQ(error.localizedDescription(),
              "The operation couldn\u2019t be completed. (BrivantCore.ParseError error 2.)");
    EXPECT_EQ(error.withUserInfo(std::string(fnd::Error::localizedDescriptionKey), "Bad name").localizedDescription(),
              "Bad name");
}

TEST(Error, UnderlyingErrorIsKeptAndEqualityIsDomainAndCode) {
    auto error = fnd::URLError::make(fnd::URLError::badServerResponse).withUnderlying(fnd::Error("Inner", 7));
    ASSERT_NE(error.underlyingError(), nullptr);
    EXPECT_EQ(error.underlyingError()->code(), 7);
    EXPECT_EQ(error.domain(), "NSURLErrorDomain");
    // The left side carries an underlying error and the right side does not, yet they are equal.
    EXPECT_EQ(error, fnd::Error("NSURLErrorDomain", -1011));
    EXPECT_NE(error, fnd::Error("NSURLErrorDomain", -1001));
}

TEST(Error, EnumerationBridgingUsesModuleQualifiedTypeNameAndPosition) {
    auto described = fnd::errorFromEnumeration("ParseError", 6, "Invalid navigation rule data: x");
    EXPECT_EQ(described.domain(), "BrivantCore.ParseError");
    EXPECT_EQ(described.code(), 6);
    EXPECT_EQ(described.localizedDescription(), "Invalid navigation rule data: x");
    EXPECT_EQ(described.localizedFailureReason(), "");
    // The description is the single entry; the empty failure reason above is not stored as one.
    EXPECT_EQ(described.userInfo().size(), 1u);

    // An empty description is still the description; no description falls back to the generic sentence.
    EXPECT_EQ(fnd::errorFromEnumeration("ParseError", 4, "").localizedDescription(), "");
    auto plain = fnd::errorFromEnumeration("StepFactoryError", 0);
    EXPECT_TRUE(plain.userInfo().empty());
    EXPECT_EQ(plain.localizedDescription(),
              "The operation couldn\u2019t be completed. (BrivantCore.StepFactoryError error 0.)");
}
