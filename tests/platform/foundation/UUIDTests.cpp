/*
 * Checks that freshly made identifiers print in one fixed form without repeating, and that parsing
 * takes upper or lower case but refuses text that strays from that form.
 */
#include "foundation/UUID.h"

#include <set>

#include <gtest/gtest.h>

TEST(UUID, RandomIdentifiersPrintUpperCaseVersion4) {
    // 8-4-4-4-12 upper-case hexadecimal, version 4, variant bits 10.
    auto hasForm = [](const std::string& text) {
        // The size test must come first: it short-circuits the rest, so indexes 14 and 19, the
        // leading digits of the third and fourth groups, are read only in a 36-character text.
        if (text.size() != 36 || text[14] != '4' || std::string_view("89AB").find(text[19]) == std::string::npos) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? text[i] != '-' : std::string_view("0123456789ABCDEF").find(text[i]) == std::string::npos) {
                return false;
            }
        }
        return true;
    };
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = fnd::UUID().uuidString();
        EXPECT_TRUE(hasForm(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUID, ParsesEitherCaseAndRejectsOtherForms) {
    auto uuid = fnd::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(uuid->bytes()[0], 0xE6);
    EXPECT_EQ(fnd::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), uuid);

    // In order: empty, no dashes, one digit short, one digit too many, a non-hexadecimal G, an
    // underscore for a dash, and surrounding braces.
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                             "E621E1F8_C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"}) {
        EXPECT_EQ(fnd::UUID::fromString(text), std::nullopt) << text;
    }
}
