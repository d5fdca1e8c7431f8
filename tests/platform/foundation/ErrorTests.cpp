#include "foundation/Error.h"

#include <gtest/gtest.h>

TEST(Error, DescriptionFallsBackToDomainAndCode) {
    fnd::Error error("BrivantCore.ParseError", 2);
    EXPECT_EQ(error.localizedDescription(), "The operation couldn\u2019t be completed. (BrivantCore.ParseError error 2.)");
    EXPECT_EQ(error.withUserInfo(std::string(fnd::Error::localizedDescriptionKey), "Bad name").localizedDescription(),
              "Bad name");
}

TEST(Error, UnderlyingErrorIsKeptAndEqualityIsDomainAndCode) {
    auto error = fnd::URLError::make(fnd::URLError::badServerResponse).withUnderlying(fnd::Error("Inner", 7));
    ASSERT_NE(error.underlyingError(), nullptr);
    EXPECT_EQ(error.underlyingError()->code(), 7);
    EXPECT_EQ(error.domain(), "NSURLErrorDomain");
    EXPECT_EQ(error, fnd::Error("NSURLErrorDomain", -1011));
    EXPECT_NE(error, fnd::Error("NSURLErrorDomain", -1001));
}
