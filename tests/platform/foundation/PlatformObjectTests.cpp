/*
 * Checks the conversion of parsed JSON into foundation objects: numbers get a flavour, containers
 * nest, and null becomes the shared Null object. Results come back under a general type, so they
 * are cast to the expected class and asserted before use.
 */
#include "foundation/PlatformObject.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

using fnd::Json;
using fnd::Number;

// A truth value stays a Boolean number (its text is "1"), and only integers that fit 64 bits stay integers.
TEST(PlatformObject, NumbersTakeTheFlavourTheReaderGives) {
    // The limit is that of signed 64 bits: 9223372036854775807 stays an integer, and one more
    // becomes floating. As doubles the two are the same value, so only flavour and text tell them
    // apart. A null text skips the text check.
    struct Case {
        const char* json;
        Number::Flavour flavour;
        double value;
        const char* text;
    } cases[] = {
        {"true", Number::Flavour::boolean, 1, "1"},
        {"false", Number::Flavour::boolean, 0, "0"},
        {"-7", Number::Flavour::integer, -7, "-7"},
        {"9223372036854775807", Number::Flavour::integer, 9223372036854775807.0, "9223372036854775807"},
        {"9223372036854775808", Number::Flavour::floating, 9223372036854775808.0, nullptr},
        {"2.5", Number::Flavour::floating, 2.5, "2.5"},
    };
    for (const auto& c : cases) {
        auto number = std::dynamic_pointer_cast<Number>(fnd::platformObject(Json::parse(c.json)));
        ASSERT_TRUE(number) << c.json;
        EXPECT_EQ(number->flavour(), c.flavour) << c.json;
        EXPECT_EQ(number->doubleValue(), c.value) << c.json;
        if (c.text) {
            EXPECT_EQ(number->text(), c.text) << c.json;
        }
    }
}

TEST(PlatformObject, ContainersNestAndNullIsTheSharedOne) {
    auto object = fnd::platformObject(Json::parse(R"({"list": ["a", null, {"n": 1}], "empty": {}})"));
    auto dictionary = std::dynamic_pointer_cast<fnd::Dictionary>(object);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->count(), 2u);
    auto list = std::dynamic_pointer_cast<fnd::Array>(dictionary->objectForKey("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3u);
    auto text = std::dynamic_pointer_cast<fnd::String>(list->objectAtIndex(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), "a");
    // Compared by pointer, since null is one shared object; the number below is a separate object
    // and is compared by value.
    EXPECT_EQ(list->objectAtIndex(1), fnd::Null::null());
    auto inner = std::dynamic_pointer_cast<fnd::Dictionary>(list->objectAtIndex(2));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->objectForKey("n")->isEqual(*Number::integer(1)));
    auto empty = std::dynamic_pointer_cast<fnd::Dictionary>(dictionary->objectForKey("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0u);
}
