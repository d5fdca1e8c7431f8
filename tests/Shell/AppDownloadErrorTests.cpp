#include "Shell/AppDownloadError.h"

#include "Configuration/Localizations.h"

#include <gtest/gtest.h>

using brivant::AppDownloadError;

TEST(AppDownloadError, MessageFillsTheUnauthorizedTextAndTrimsIt) {
    // The table text ends in " %@": without a detail the trailing blank goes too.
    std::string bare = brivant::localizedFormat("alert.unauthorizedMessage", std::nullopt, {""});
    ASSERT_EQ(bare.back(), ' ');
    bare.pop_back();
    EXPECT_EQ(AppDownloadError::localizedMessage(std::nullopt), bare);
    EXPECT_EQ(AppDownloadError::localizedMessage("\n Ask the office. \n"), bare + " \n Ask the office.");

    EXPECT_EQ((AppDownloadError{401, "Expired", "unauthorized"}.description()), bare + " Expired");
    EXPECT_EQ((AppDownloadError{401, std::nullopt, "unauthorized"}.description()), bare + " unauthorized");
    EXPECT_EQ((AppDownloadError{}.description()), bare);
}
