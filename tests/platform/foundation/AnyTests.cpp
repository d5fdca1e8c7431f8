/*
 * Pins down how Any treats native C++ values and platform objects such as Number, String, Array
 * and Dictionary. The tests cover printing, typed casts, conversion to objects and the check for
 * encodable values. Boxed numbers convert between types when the value survives exactly, while
 * native values keep the type they were stored with. Absent values and the platform's null object
 * are separate cases throughout.
 */
#include "foundation/Any.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

using fnd::Any;
using fnd::Number;

// A native true prints as a word and a boxed one as 1; likewise 1.0 keeps its fraction natively
// and loses it when boxed. A native list holding a map has no text at all, whereas a platform
// array leaves out the dictionary and prints the rest.
TEST(AnyBridging, NativeAndBoxedValuesPrintDifferently) {
    struct Case {
        const char* what;
        Any value;
        std::optional<std::string> text;
    } cases[] = {
        {"native truth value", Any(true), "true"},
        {"boxed truth value", Any(Number::boolean(true)), "1"},
        {"native whole double", Any(1.0), "1.0"},
        {"boxed whole double", Any(Number::floating(1.0)), "1"},
        {"native float", Any(1.5f), "1.5"},
        {"large double", Any(1e20), "1e+20"},
        {"integer", Any(-12), "-12"},
        {"text", Any("hi"), "hi"},
        {"native list", Any(Any::List{"a", 1, false}), "a, 1, false"},
        {"native list with a map", Any(Any::List{"a", Any::Map{}}), std::nullopt},
        {"platform list skips what has no text",
         Any(fnd::Array::of({fnd::makeString("text"), fnd::Dictionary::make(), Number::integer(3)})), "text, 3"},
        {"map", Any(Any::Map{{"a", 1}}), std::nullopt},
        {"platform null", Any(fnd::Null::null()), std::nullopt},
        {"absent", Any(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.stringValue(), c.text) << c.what;
    }
}

// A boxed number casts when the target can hold it exactly. 0 and 1 become truth values but 2 does
// not, 12.0 becomes 12 but 12.5 does not, and 300 exceeds the int8 maximum of 127.
TEST(AnyBridging, CastsTakeOnlyExactValues) {
    EXPECT_EQ(Any(Number::boolean(true)).as<bool>(), true);
    EXPECT_EQ(Any(Number::integer(0)).as<bool>(), false);
    EXPECT_EQ(Any(Number::integer(2)).as<bool>(), std::nullopt);
    EXPECT_EQ(Any(Number::floating(12.0)).as<int>(), 12);
    EXPECT_EQ(Any(Number::floating(12.5)).as<int>(), std::nullopt);
    EXPECT_EQ(Any(Number::boolean(true)).as<int>(), 1);
    EXPECT_EQ(Any(Number::integer(300)).as<std::int8_t>(), std::nullopt);
    EXPECT_EQ(Any(Number::integer(3)).as<double>(), 3.0);
    // The double 0.1 changes when narrowed to float, so the cast is refused; 0.5 is a power of two
    // and fits both types.
    EXPECT_EQ(Any(Number::floating(0.1)).as<float>(), std::nullopt);
    EXPECT_EQ(Any(Number::floating(0.5)).as<float>(), 0.5f);
    // Native values do not change kind.
    EXPECT_EQ(Any(1).as<double>(), std::nullopt);
    EXPECT_EQ(Any(true).as<int>(), std::nullopt);
    EXPECT_EQ(Any(1.0).as<int>(), std::nullopt);
    EXPECT_EQ(Any(fnd::makeString("x")).as<std::string>(), "x");
    EXPECT_EQ(Any(Number::integer(1)).as<std::string>(), std::nullopt);

    // Platform containers cast to native lists and maps, and their elements can then be cast in
    // turn.
    auto list = Any(fnd::Array::of({fnd::makeString("a")})).as<Any::List>();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0].as<std::string>(), "a");
    auto map = Any(fnd::Dictionary::of({{"k", Number::integer(1)}})).as<Any::Map>();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("k").as<int>(), 1);

    // Bridging also works the other way: native text can be taken as a platform string object.
    auto text = Any("x").as<std::shared_ptr<fnd::String>>();
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)->value(), "x");
    EXPECT_EQ(Any().as<fnd::Id>(), std::nullopt);
}

TEST(AnyBridging, ObjectsForNativeValues) {
    auto number = std::dynamic_pointer_cast<Number>(Any(true).toObject());
    ASSERT_TRUE(number);
    // The boolean flavour has to survive boxing, or a true value could no longer be told from the
    // integer 1.
    EXPECT_TRUE(number->isBoolean());
    EXPECT_EQ(std::dynamic_pointer_cast<Number>(Any(2.5f).toObject())->flavour(), Number::Flavour::float32);

    auto dictionary = std::dynamic_pointer_cast<fnd::Dictionary>(Any(Any::Map{{"a", Any()}, {"b", "x"}}).toObject());
    ASSERT_TRUE(dictionary);
    // An absent value inside a map becomes the null object, so its key is kept; an absent value on
    // its own converts to a null pointer.
    EXPECT_EQ(dictionary->objectForKey("a"), fnd::Null::null());
    EXPECT_EQ(fnd::describe(dictionary->objectForKey("b")), "x");
    EXPECT_EQ(Any().toObject(), nullptr);
    // Wrapping an empty pointer counts as holding no value.
    EXPECT_EQ(Any(std::shared_ptr<fnd::String>()).hasValue(), false);
}

// Native maps and lists are encodable when their contents are, and boxed numbers and strings are
// too. A platform dictionary is refused even when empty, and one null object makes the whole list
// fail.
TEST(AnyBridging, EncodableValues) {
    EXPECT_TRUE(Any(1).isEncodable());
    EXPECT_TRUE(Any(Any::Map{{"a", Any::List{1, "b", 2.5}}}).isEncodable());
    EXPECT_TRUE(Any(Number::integer(1)).isEncodable());
    EXPECT_TRUE(Any(fnd::makeString("s")).isEncodable());
    EXPECT_FALSE(Any().isEncodable());
    EXPECT_FALSE(Any(fnd::Dictionary::make()).isEncodable());
    EXPECT_FALSE(Any(Any::List{1, fnd::Null::null()}).isEncodable());
}
