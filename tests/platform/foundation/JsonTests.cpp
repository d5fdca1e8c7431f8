#include "foundation/Json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {
struct ReadingCase {
    const char* json;
    std::optional<std::int64_t> integer;
    std::optional<bool> boolean;
    std::optional<bool> flag;
    std::optional<std::string> string;
};
} // namespace

TEST(JsonReading, ValueKindsFollowThePlatformRules) {
    const ReadingCase cases[] = {
        {"12", 12, {}, {}, {}},
        {"12.0", 12, {}, {}, {}},
        {"-7", -7, {}, {}, {}},
        {"2.5", {}, {}, {}, {}},
        {"1e2", 100, {}, {}, {}},
        {"9223372036854775807", INT64_MAX, {}, {}, {}},
        {"9223372036854775808", {}, {}, {}, {}},
        {"-9223372036854775808", INT64_MIN, {}, {}, {}},
        {"1e19", {}, {}, {}, {}},
        {"true", {}, true, true, {}},
        {"false", {}, false, false, {}},
        {"1", 1, {}, true, {}},
        {"0", 0, {}, false, {}},
        {"1.0", 1, {}, true, {}},
        {"2", 2, {}, {}, {}},
        {"\"12\"", {}, {}, {}, "12"},
        {"\"true\"", {}, {}, {}, "true"},
        {"null", {}, {}, {}, {}},
        {"[1]", {}, {}, {}, {}},
        {"{}", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        fnd::Json value = fnd::Json::parse(c.json);
        EXPECT_EQ(fnd::jsonInteger(value), c.integer) << c.json;
        EXPECT_EQ(fnd::jsonBoolean(value), c.boolean) << c.json;
        EXPECT_EQ(fnd::jsonFlag(value), c.flag) << c.json;
        EXPECT_EQ(fnd::jsonString(value), c.string) << c.json;
        // The keyed forms read the same value under a key.
        fnd::Json object = {{"k", value}};
        EXPECT_EQ(fnd::jsonInteger(object, "k"), c.integer) << c.json;
        EXPECT_EQ(fnd::jsonFlag(object, "k"), c.flag) << c.json;
    }
}

TEST(JsonReading, MissingKeysAndNonObjectsReadAsAbsent) {
    fnd::Json object = fnd::Json::parse(R"({"id": 4, "steps": [{}, {"a": 1}], "mixed": [{}, 3], "theme": {}})");
    EXPECT_EQ(fnd::jsonInteger(object, "missing"), std::nullopt);
    EXPECT_EQ(fnd::jsonString(object, "id"), std::nullopt);
    EXPECT_EQ(fnd::jsonInteger(fnd::Json::array({4}), "id"), std::nullopt);
    EXPECT_EQ(fnd::jsonNumber(object, "id"), 4.0);
    EXPECT_EQ(fnd::jsonNumber(fnd::Json(true)), std::nullopt);

    EXPECT_NE(fnd::jsonArrayOfObjects(object, "steps"), nullptr);
    EXPECT_EQ(fnd::jsonArrayOfObjects(object, "mixed"), nullptr);
    EXPECT_EQ(fnd::jsonArrayOfObjects(object, "theme"), nullptr);
    EXPECT_TRUE(fnd::isArrayOfObjects(fnd::Json::array()));
    EXPECT_EQ(fnd::jsonObject(object, "theme"), &object["theme"]);
    EXPECT_EQ(fnd::jsonObject(object, "steps"), nullptr);
    EXPECT_EQ(fnd::jsonMember(object, "id"), &object["id"]);
}

TEST(JsonSerialization, ReadsFragmentsAndReportsBadText) {
    EXPECT_EQ(fnd::jsonRead("12").value(), fnd::Json(12));
    EXPECT_EQ(fnd::jsonRead("\"a\"").value(), fnd::Json("a"));
    EXPECT_TRUE(fnd::jsonRead(" null ").value().is_null());
    EXPECT_EQ(fnd::jsonRead(fnd::dataFromString("[1,2]")).value(), fnd::Json::array({1, 2}));
    for (const char* text : {"", "{", "[1,]", "nan", "{\"a\":1} x", "// c\n1", "\"\xff\"", "[1e400]"}) {
        auto result = fnd::jsonRead(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(result.error().code(), 3840);
    }
    auto nested = [](int depth) { return std::string(depth, '[') + "\"]]\"" + std::string(depth, ']'); };
    EXPECT_TRUE(fnd::jsonRead(nested(512)));
    auto tooDeep = fnd::jsonRead(nested(513));
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error().code(), 3840);
}

TEST(JsonSerialization, WritesCompactInStoredOrder) {
    fnd::Json object = fnd::Json::object();
    object["zeta"] = 1;
    object["alpha"] = fnd::Json::array({true, nullptr, 2.5, "a/b"});
    object["mid"] = fnd::Json::object();
    EXPECT_EQ(fnd::jsonWrite(object).value(), R"({"zeta":1,"alpha":[true,null,2.5,"a/b"],"mid":{}})");
    EXPECT_EQ(fnd::jsonWrite(fnd::Json("x")).value(), "\"x\"");
    EXPECT_EQ(fnd::jsonWrite(fnd::Json::object()).value(), "{}");
    EXPECT_EQ(fnd::jsonWriteData(fnd::Json(7)).value(), fnd::dataFromString("7"));
}

TEST(JsonSerialization, NonFiniteNumbersAndBadTextAreWriteErrors) {
    const fnd::Json bad[] = {
        fnd::Json(std::nan("")),
        fnd::Json::array({1, std::numeric_limits<double>::infinity()}),
        fnd::Json{{"a", {{"b", -std::numeric_limits<double>::infinity()}}}},
        fnd::Json("\xC3\x28"),
        fnd::Json{{"\xff", 1}},
    };
    for (const auto& value : bad) {
        auto written = fnd::jsonWrite(value);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(written.error().code(), 4866);
    }
}
