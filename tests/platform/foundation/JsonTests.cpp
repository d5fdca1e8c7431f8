/*
 * Pins down how JSON text becomes values, how those values are read by kind, and how they are
 * written back as text. fnd::jsonRead gives either a value or an error with code 3840, and
 * fnd::jsonWrite reports what it can't write with code 4866. The typed readers, such as
 * fnd::jsonInteger and fnd::jsonFlag, give an empty result instead of an error when a value is of
 * another kind or missing. The object tests change one object step by step and check that stored
 * order and key lookup still agree. Limits on nesting, value count and number range are tested on
 * both sides of the edge where that is possible.
 */
#include "foundation/Json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {
// One row of the table: the text, and what each reader must make of it. An empty optional means
// the reader must refuse the value, so a row with four empty fields, such as null, is readable
// JSON that fits none of the kinds.
struct ReadingCase {
    const char* json;
    std::optional<std::int64_t> integer;
    std::optional<bool> boolean;
    std::optional<bool> flag;
    std::optional<std::string> string;
};
} // namespace

// A number counts as an integer by its value, not its spelling: 12.0 gives 12 and 1e2 gives 100,
// while 2.5 gives nothing. 9223372036854775808 is one above INT64_MAX and must read as absent
// instead of wrapping round. The flag reader is wider than the Boolean one: it also takes 1 and 0,
// but not 2. Quoted text is not converted, so "12" is a string and no integer.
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
    // The key exists here but holds the number 4, so a present value of the wrong kind looks the
    // same to the caller as a missing key.
    EXPECT_EQ(fnd::jsonString(object, "id"), std::nullopt);
    // Looking up a key in an array must give an empty result and not fail, so callers need not
    // check for an object first.
    EXPECT_EQ(fnd::jsonInteger(fnd::Json::array({4}), "id"), std::nullopt);
    EXPECT_EQ(fnd::jsonNumber(object, "id"), 4.0);
    // true does not count as a number, although the flag reader accepts the number 1 as true; the
    // conversion goes one way only.
    EXPECT_EQ(fnd::jsonNumber(fnd::Json(true)), std::nullopt);

    EXPECT_NE(fnd::jsonArrayOfObjects(object, "steps"), nullptr);
    // A single element that is no object, here the 3, rules out the whole array. Callers can then
    // walk a non-null result without checking each element.
    EXPECT_EQ(fnd::jsonArrayOfObjects(object, "mixed"), nullptr);
    EXPECT_EQ(fnd::jsonArrayOfObjects(object, "theme"), nullptr);
    // An empty array passes, since it has no element that breaks the rule.
    EXPECT_TRUE(fnd::isArrayOfObjects(fnd::Json::array()));
    // The addresses are compared, not the contents: the result points into the object that was
    // passed in, so it must not be used after that object is gone.
    EXPECT_EQ(fnd::jsonObject(object, "theme"), &object["theme"]);
    EXPECT_EQ(fnd::jsonObject(object, "steps"), nullptr);
    EXPECT_EQ(fnd::jsonMember(object, "id"), &object["id"]);

    fnd::Json lists = fnd::Json::parse(R"({"names": ["a", "b"], "none": [], "mixed": ["a", 3], "text": "a"})");
    EXPECT_EQ(fnd::jsonArrayOfStrings(lists, "names"), (std::vector<std::string>{"a", "b"}));
    // An empty list is a present result with no elements, which callers can tell apart from the
    // nullopt given below for a wrong or missing value.
    EXPECT_EQ(fnd::jsonArrayOfStrings(lists, "none"), std::vector<std::string>{});
    for (const char* key : {"mixed", "text", "missing"}) {
        EXPECT_EQ(fnd::jsonArrayOfStrings(lists, key), std::nullopt) << key;
    }
}

TEST(JsonSerialization, ReadsFragmentsAndReportsBadText) {
    EXPECT_EQ(fnd::jsonRead("12").value(), fnd::Json(12));
    EXPECT_EQ(fnd::jsonRead("\"a\"").value(), fnd::Json("a"));
    EXPECT_TRUE(fnd::jsonRead(" null ").value().is_null());
    EXPECT_EQ(fnd::jsonRead(fnd::dataFromString("[1,2]")).value(), fnd::Json::array({1, 2}));
    // Each text breaks one rule: no value at all, an unclosed object, a trailing comma, a word
    // that is no JSON literal, text after the value, a comment, a byte that is not UTF-8, and a
    // number beyond the range of double. The last must fail and not turn into infinity.
    for (const char* text : {"", "{", "[1,]", "nan", "{\"a\":1} x", "// c\n1", "\"\xff\"", "[1e400]"}) {
        auto result = fnd::jsonRead(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(result.error().code(), 3840);
    }
    // Puts a string that holds closing brackets inside the given depth of arrays; nested(1) is
    // ["]]"]. Brackets inside quotes are text and must not change the counted depth.
    auto nested = [](int depth) { return std::string(depth, '[') + "\"]]\"" + std::string(depth, ']'); };
    // 512 levels are the deepest that may be read, and one more is refused with the same code as
    // malformed text.
    EXPECT_TRUE(fnd::jsonRead(nested(512)));
    auto tooDeep = fnd::jsonRead(nested(513));
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error().code(), 3840);
}

TEST(JsonSerialization, ReadsNoMoreValuesThanTheMaximum) {
    // The array itself is one value; each element, scalar or not, another.
    auto arrayOf = [](std::string_view element, std::size_t count) {
        std::string text = "[";
        // Leaves room for each element with a comma, plus the two brackets. Three times {} needs 3
        // * 3 + 2 = 11, one more than the text uses, since the first element has no comma.
        text.reserve(count * (element.size() + 1) + 2);
        for (std::size_t i = 0; i < count; ++i) {
            text.append(i ? "," : "").append(element);
        }
        return text + "]";
    };
    const std::size_t most = 1'000'000;
    struct Case {
        std::string_view element;
        std::size_t count;
        bool read;
    };
    // With 999,999 elements the array itself makes the millionth value, which is still allowed;
    // one more element gives 1,000,001. The null row shows that scalars count just as objects do.
    for (const auto& c : {Case{"{}", most - 1, true}, Case{"{}", most, false}, Case{"null", most, false}}) {
        SCOPED_TRACE(testing::Message() << c.element << " x " << c.count);
        auto result = fnd::jsonRead(arrayOf(c.element, c.count));
        ASSERT_EQ(result.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(result->size(), c.count);
        } else {
            EXPECT_EQ(result.error().code(), 3840);
            EXPECT_EQ(result.error().localizedDescription(),
                      "The data couldn\u2019t be read because it isn\u2019t in the correct format: more than 1000000 "
                      "values.");
        }
    }
}

TEST(JsonSerialization, WritesCompactInStoredOrder) {
    fnd::Json object = fnd::Json::object();
    // The keys are added in an order that is not alphabetical, so a writer that sorted them would
    // put alpha first and fail. The slash in a/b must also come out without a backslash.
    object["zeta"] = 1;
    object["alpha"] = fnd::Json::array({true, nullptr, 2.5, "a/b"});
    object["mid"] = fnd::Json::object();
    EXPECT_EQ(fnd::jsonWrite(object).value(), R"({"zeta":1,"alpha":[true,null,2.5,"a/b"],"mid":{}})");
    EXPECT_EQ(fnd::jsonWrite(fnd::Json("x")).value(), "\"x\"");
    EXPECT_EQ(fnd::jsonWrite(fnd::Json::object()).value(), "{}");
    EXPECT_EQ(fnd::jsonWriteData(fnd::Json(7)).value(), fnd::dataFromString("7"));
}

TEST(JsonSerialization, NonFiniteNumbersAndBadTextAreWriteErrors) {
    // Non-finite numbers are tried alone, in an array and two objects deep, so the check must
    // reach nested values. In the fourth value \xC3 opens a two-byte UTF-8 sequence that \x28
    // can't continue. The last one has its bad byte in a key, not in a value.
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

namespace {
std::string keyNamed(int i) {
    return "key" + std::to_string(i);
}
} // namespace

TEST(JsonObjects, KeepInsertionOrderAndFindEveryKeyThroughChanges) {
    // Past a few keys the object indexes them; every change below must keep order and index in step.
    fnd::Json object = fnd::Json::object();
    // Counts down, so key39 is stored first and key0 last. The stored order then differs from
    // alphabetical order, and a sorted container would be noticed.
    for (int i = 39; i >= 0; --i) {
        object[keyNamed(i)] = i;
    }
    object["key7"] = "replaced"; // keeps its place
    // emplace must leave an existing entry alone and report false; the loop below finds key8 still
    // holding 8.
    EXPECT_FALSE(object.emplace("key8", 0).second);
    // Removes the first entry by key and the last by iterator. Erasing the first moves every later
    // entry up one place, which is where an index of positions would go wrong if it were not
    // updated.
    object.erase("key39");
    object.erase(object.find("key0"));
    object.push_back({"added", true});
    // 40 keys, less the two erased, plus the one pushed.
    ASSERT_EQ(object.size(), 39u);
    EXPECT_EQ(object.begin().key(), "key38");
    EXPECT_EQ((--object.end()).key(), "added");
    for (int i = 1; i < 39; ++i) {
        ASSERT_TRUE(object.contains(keyNamed(i))) << i;
        EXPECT_EQ(object.at(keyNamed(i)), i == 7 ? fnd::Json("replaced") : fnd::Json(i));
        // The string made by keyNamed lives until the end of this statement, so the view into it
        // stays valid through the find. Don't move the view into a variable of its own without
        // keeping the string as well.
        EXPECT_EQ(object.find(std::string_view(keyNamed(i))).key(), keyNamed(i));
    }
    EXPECT_FALSE(object.contains("key0"));
    EXPECT_FALSE(object.contains("key39"));
    EXPECT_EQ(object.count("added"), 1u);

    // Copies and moved objects keep finding; equality follows the order, as the stored formats do.
    fnd::Json copy = object;
    copy["late"] = 1;
    EXPECT_EQ(copy.at("key12"), 12);
    fnd::Json moved = std::move(copy);
    EXPECT_EQ(moved.at("late"), 1);
    fnd::Json reordered = fnd::Json::object();
    reordered["b"] = 1;
    reordered["a"] = 2;
    // Both objects hold the same pairs, but b comes first in one and a in the other, and that
    // alone makes them unequal.
    EXPECT_NE(reordered, (fnd::Json{{"a", 2}, {"b", 1}}));
    EXPECT_EQ(fnd::jsonWrite(reordered).value(), R"({"b":1,"a":2})");
    // After clear, no trace of the old keys may remain in order or lookup, so one insertion must
    // give an object with just that key.
    object.clear();
    object["x"] = 1;
    EXPECT_EQ(object.dump(), R"({"x":1})");
}

TEST(JsonObjects, DuplicateKeysInTextKeepTheFirstPlaceAndTheLastValue) {
    std::string text = "{";
    for (int i = 0; i < 20; ++i) {
        text += "\"" + keyNamed(i) + "\":" + std::to_string(i) + ",";
    }
    // The loop leaves a comma after its last pair, and this repeated key3 follows it, so the text
    // is well formed. The size stays 20, and key3 keeps fourth place with its new value.
    text += "\"key3\":\"again\"}";
    auto json = fnd::jsonRead(text).value();
    ASSERT_EQ(json.size(), 20u);
    EXPECT_EQ(std::next(json.begin(), 3).key(), "key3");
    EXPECT_EQ(json["key3"], "again");
}

// A reader that scanned every stored key per insertion would take minutes here, so the test's timeout catches it.
TEST(JsonReading, ReadsTwoHundredThousandDistinctKeysInOrder) {
    constexpr int count = 200'000;
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += (i ? ",\"" : "\"") + keyNamed(i) + "\":" + std::to_string(i);
    }
    text += "}";
    auto json = fnd::jsonRead(text);
    ASSERT_TRUE(json);
    ASSERT_EQ(json->size(), static_cast<std::size_t>(count));
    EXPECT_EQ(fnd::jsonInteger(*json, "key123456"), 123456);
    EXPECT_EQ(fnd::jsonInteger(*json, "key199999"), 199999);
    // The keys run from key0 to key199999, so this is the first one that was not written.
    EXPECT_EQ(fnd::jsonMember(*json, "key200000"), nullptr);
    // The text was built without spaces and in counting order, so writing the value back must
    // reproduce it byte for byte.
    EXPECT_EQ(fnd::jsonWrite(*json).value(), text);
}

TEST(JsonReading, ErrorsNameTheCauseAndTheByteOffset) {
    using namespace std::string_literals;
    // Offsets count bytes from zero, so the 513th opening bracket, the first one too many, is at
    // offset 512.
    std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    // The texts are std::string, and rows with a NUL use the s suffix, which keeps the full length
    // where a plain literal would be cut at the NUL. For {"a":1} x the object takes bytes 0 to 6,
    // the space is byte 7, and the stray x is reported at 8.
    const struct {
        std::string text;
        std::string cause;
    } cases[] = {
        {tooDeep, "nesting too deep at offset 512"},
        {"{\"name\":\"caf\xff\"}", "invalid UTF-8 at offset 12"},
        {"[1, 2e400]", "number out of range at offset 4"},
        {"{\"a\":1} x", "trailing text at offset 8"},
        {"{\"a\":1}  {\"b\":2}", "trailing text at offset 9"},
        {"[\"x\"] 12", "trailing text at offset 6"},
        {"12 \"x\"", "trailing text at offset 3"},
        // The library alone would stop at a NUL and take the text before it for the whole document.
        {"{\"a\":1}\0garbage"s, "trailing text at offset 7"},
        {"{\"a\":1}\n\0"s, "trailing text at offset 8"},
        {"{\"a\":\0}"s, "unexpected NUL byte at offset 5"},
        {"[\"a\0b\"]"s, "unexpected NUL byte at offset 3"},
        {"[1,]", "at offset 3"},
        {"{\"a\" 1}", "at offset 5"},
        {"[1", "unexpected end of input; expected ']' at offset 2"},
    };
    for (const auto& [text, cause] : cases) {
        auto result = fnd::jsonRead(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().code(), 3840);
        // Only part of the message is matched, so the wording around the cause may change. Rows
        // that give just an offset leave the cause open too.
        EXPECT_NE(result.error().localizedDescription().find(cause), std::string::npos)
            << result.error().localizedDescription();
    }
    EXPECT_TRUE(fnd::jsonRead(std::string(512, '[') + std::string(512, ']')));
    // Whitespace around the value is not trailing text, and the bracket inside the string must not
    // be taken for the end of the array.
    EXPECT_TRUE(fnd::jsonRead(" {\"a\":[1,\"]\"]} \n\t"));
}
