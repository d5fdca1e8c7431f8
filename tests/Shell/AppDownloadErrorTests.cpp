/*
 * Checks the text shown when an app cannot be loaded, and how a server's error body becomes an
 * error with a code, a domain and that text.
 */
#include "Shell/AppDownloadError.h"

#include "Configuration/Localizations.h"

#include <gtest/gtest.h>

using brivant::AppDownloadError;

TEST(AppDownloadError, MessageFillsTheNeutralLoadFailureTextAndTrimsIt) {
    // Any failure to load (a malformed definition, no network) reads this way, so it blames nobody. The table text
    // ends in " %@": without a detail the trailing blank goes too.
    const std::string bare = "The app could not be opened.";
    EXPECT_EQ(brivant::localizedFormat("alert.unauthorizedMessage", std::nullopt, {""}), bare + " ");
    EXPECT_EQ(AppDownloadError::localizedMessage(std::nullopt), bare);
    // Trimming works on the finished text: the line break after the detail goes, while the one
    // before it is now in the middle and stays.
    EXPECT_EQ(AppDownloadError::localizedMessage("\n Ask the office. \n"), bare + " \n Ask the office.");

    // The server's message comes first, then its error text, and with neither only the bare
    // sentence is left.
    EXPECT_EQ((AppDownloadError{401, "Expired", "unauthorized"}.description()), bare + " Expired");
    EXPECT_EQ((AppDownloadError{401, std::nullopt, "unauthorized"}.description()), bare + " unauthorized");
    EXPECT_EQ((AppDownloadError{}.description()), bare);
}

// The HTTP status 403 becomes the code even where the body says 7. A null message reads as absent,
// but a field of the wrong type, such as a number for the message or text for errorCode, makes the
// whole body unreadable.
TEST(AppDownloadError, AServerBodyReadsWithTheStatusAsItsCode) {
    struct Case {
        const char* body;
        bool reads;
        std::optional<std::string> message;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {R"({"errorCode": 7, "message": "Expired", "error": "unauthorized"})", true, "Expired", "unauthorized"},
        {R"({"message": null})", true, std::nullopt, std::nullopt},
        {R"({"message": 3})", false, std::nullopt, std::nullopt},
        {R"({"errorCode": "7"})", false, std::nullopt, std::nullopt},
        {"not json", false, std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        auto built = AppDownloadError::build(403, fnd::dataFromString(row.body));
        ASSERT_EQ(built.has_value(), row.reads);
        if (!row.reads) {
            continue;
        }
        EXPECT_EQ(built->errorCode(), 403);
        EXPECT_EQ(built->message(), row.message);
        EXPECT_EQ(built->error(), row.error);
        auto error = built->toError();
        EXPECT_EQ(error.domain(), "BrivantCore.AppDownloadError");
        EXPECT_EQ(brivant::extractCode(error), 403);
        EXPECT_EQ(error.localizedDescription(), built->description());
    }
}
