#include "foundation/RawValueTable.h"

#include <gtest/gtest.h>

namespace {

enum class Shade { light, dark, unlisted };

constexpr auto shades = fnd::rawValueTable<Shade>({{Shade::light, "light"}, {Shade::dark, "dark"}});

} // namespace

TEST(RawValueTable, LooksUpBothWaysExactly) {
    static_assert(shades.rawValue(Shade::dark) == "dark");
    EXPECT_EQ(shades.rawValue(Shade::light), "light");
    EXPECT_EQ(shades.rawValue(Shade::unlisted), "");
    EXPECT_EQ(shades.value("dark"), Shade::dark);
    for (const char* raw : {"Dark", " dark", "", "unlisted"}) {
        EXPECT_EQ(shades.value(raw), std::nullopt) << raw;
    }
}
