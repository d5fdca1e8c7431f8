#include "foundation/StringsTable.h"

#include <gtest/gtest.h>

namespace {
using fnd::StringsTable;

TEST(StringsTable, ReadsEntriesCommentsAndEscapes) {
    const std::pair<std::string_view, StringsTable> cases[] = {
        {"", {}},
        {"/* only a comment */\n// and another", {}},
        {"\"alert.okTitle\" = \"OK\";", {{"alert.okTitle", "OK"}}},
        {"  \"a\"=\"1\";\"b\"  =\n\"2\" ;", {{"a", "1"}, {"b", "2"}}},
        {"/* Title of the button */\n\"BUTTON_NEXT\" = \"Next\"; // trailing\n", {{"BUTTON_NEXT", "Next"}}},
        {"\"k\" /* between */ = /* parts */ \"v\";", {{"k", "v"}}},
        {"\"k\" = \"a // not a comment /* nor this */\";", {{"k", "a // not a comment /* nor this */"}}},
        {R"("k" = "say \"hi\"\n\tback\\slash \'q\'";)", {{"k", "say \"hi\"\n\tback\\slash 'q'"}}},
        {R"("k" = "\r\a\b\f\v";)", {{"k", "\r\a\b\f\v"}}},
        {R"("k" = "\U00e9\u20AC";)", {{"k", "\u00e9\u20ac"}}},
        {R"("k" = "\UD83D\UDE00";)", {{"k", "\U0001F600"}}},
        {R"("k" = "\UD83Dx";)", {{"k", "\uFFFDx"}}},
        {R"("k" = "\101\0611";)", {{"k", "A11"}}},
        {R"("k" = "\x";)", {{"k", "x"}}},
        {"\"k\" = \"Gr\u00fc\u00dfe \U0001F44B\";", {{"k", "Gr\u00fc\u00dfe \U0001F44B"}}},
        {"\xEF\xBB\xBF\"bom\" = \"yes\";", {{"bom", "yes"}}},
        {"\"same\";", {{"same", "same"}}},
        {"plain_key = some.value-1;", {{"plain_key", "some.value-1"}}},
        {"\"dup\" = \"first\"; \"dup\" = \"second\";", {{"dup", "second"}}},
        {"\"\" = \"empty key\";", {{"", "empty key"}}},
        {"\"multi\" = \"line one\nline two\";", {{"multi", "line one\nline two"}}},
    };
    for (const auto& [text, expected] : cases) {
        auto table = fnd::parseStringsTable(text);
        ASSERT_TRUE(table) << text << ": " << table.error().localizedDescription();
        EXPECT_EQ(*table, expected) << text;
    }
}

TEST(StringsTable, MalformedTablesAreErrorsNamingTheLine) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\"k\" = \"v\"", "line 1"},
        {"\"a\" = \"1\";\n\"k\" \"v\";", "line 2"},
        {"\"a\" = \"1\";\n\n\"k\" = \"unterminated;", "line 3"},
        {"\"k\" = ;", "line 1"},
        {"\"k\" = \"v\";\n/* never closed", "line 2"},
        {"= \"v\";", "line 1"},
        {"\"k\" =", "line 1"},
        {"\"k\" = \"v\" \"w\";", "line 1"},
    };
    for (const auto& [text, where] : cases) {
        auto table = fnd::parseStringsTable(text);
        ASSERT_FALSE(table) << text;
        EXPECT_EQ(table.error().domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(table.error().code(), 3840);
        EXPECT_NE(table.error().localizedDescription().find(where), std::string::npos)
            << text << ": " << table.error().localizedDescription();
    }
}

} // namespace
