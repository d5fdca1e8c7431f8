/*
 * Tests turning POSIX locale names into language tags, where names such as C give an empty tag,
 * and overriding the list of preferred languages.
 */
#include "foundation/PreferredLanguages.h"

#include <gtest/gtest.h>

TEST(PreferredLanguages, PosixLocaleNamesBecomeLanguageTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_CH.UTF-8", "de-CH"}, {"fr", "fr"}, {"sr_RS@latin", "sr-RS"}, {"C", ""}, {"POSIX", ""}, {"", ""},
        {"C.UTF-8", ""},
    };
    for (const auto& [posix, tag] : cases) {
        EXPECT_EQ(fnd::languageTagFromPosixLocale(posix), tag) << posix;
    }
}

TEST(PreferredLanguages, OverrideWinsUntilCleared) {
    fnd::setPreferredLanguagesOverride(std::vector<std::string>{"nl", "en"});
    EXPECT_EQ(fnd::preferredLanguages(), (std::vector<std::string>{"nl", "en"}));
    // The override outlives the test unless cleared, and later tests would see it.
    fnd::setPreferredLanguagesOverride(std::nullopt);
    EXPECT_FALSE(fnd::preferredLanguages().empty());
}
