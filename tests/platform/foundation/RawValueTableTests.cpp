/*
 * Tests a table, usable at compile time, that maps enum values to strings and back, matching
 * strings exactly.
 */
#include "foundation/RawValueTable.h"

#include <gtest/gtest.h>

namespace {

enum class TableShade { light, dark, unlisted };

constexpr auto shades = fnd::rawValueTable<TableShade>({{TableShade::light, "light"}, {TableShade::dark, "dark"}});

} // namespace

TEST(RawValueTable, LooksUpBothWaysExactly) {
    static_assert(shades.rawValue(TableShade::dark) == "dark");
    EXPECT_EQ(shades.rawValue(TableShade::light), "light");
    // A value without a row gives an empty text instead of failing.
    EXPECT_EQ(shades.rawValue(TableShade::unlisted), "");
    EXPECT_EQ(shades.value("dark"), TableShade::dark);
    for (const char* raw : {"Dark", " dark", "", "unlisted"}) {
        EXPECT_EQ(shades.value(raw), std::nullopt) << raw;
    }
}
