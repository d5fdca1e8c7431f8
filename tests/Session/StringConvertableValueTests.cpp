/*
 * Checks the text that stringValue gives for native values, boxed platform objects, lists, places
 * and dates, and that doubles survive the way to text and back. The first test is a table of
 * inputs with expected texts, where an empty optional means that the value has no text form.
 */
#include "Session/StringConvertableValue.h"

#include "Pollaris/Common/Model/PLQLocation.h"

#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Location.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>

using brivant::stringValue;

namespace {

struct TextFormCase {
    const char* name;
    fnd::Any value;
    std::optional<std::string> text;
};

// Leaves the other components unset; single digits are padded in the text, so 9 and 5 become
// "09:05".
fnd::DateComponents timeOfDay(int hour, int minute) {
    fnd::DateComponents components;
    components.hour = hour;
    components.minute = minute;
    return components;
}

} // namespace

TEST(TextForm, EachKindOfValueHasItsText) {
    // Similar rows differ in the type they hold: a native true gives "true" but a boxed one "1",
    // and 3.0 keeps its ".0" while 42 has none. A native list loses its text when one element has
    // none, whereas a platform list drops that element. Fractions of a second are cut, not
    // rounded: 05.75 gives "05Z". User input that is present but empty still puts its line break
    // before the coordinate.
    const TextFormCase cases[] = {
        {"text", "Ann", "Ann"},
        {"platform string", fnd::makeString("Ann"), "Ann"},
        {"native truth value", true, "true"},
        {"native false", false, "false"},
        {"boxed truth value", fnd::Number::boolean(true), "1"},
        {"integer", 42, "42"},
        {"negative integer", -7, "-7"},
        {"whole double", 3.0, "3.0"},
        {"double", 0.1, "0.1"},
        {"large double", 1e300, "1e+300"},
        {"float", 2.5f, "2.5"},
        {"boxed integer", fnd::Number::integer(3), "3"},
        {"boxed double", fnd::Number::floating(2.5), "2.5"},
        {"date", fnd::Date(0), "2001-01-01T00:00:00Z"},
        {"platform date without fraction", fnd::box(fnd::Date::fromTimeIntervalSince1970(1709296205.75)),
         "2024-03-01T12:30:05Z"},
        {"coordinate", fnd::box(fnd::Coordinate{52.5, 13}), "52.5,13.0"},
        {"negative coordinate", fnd::box(fnd::Coordinate{-33.86, -151.2}), "-33.86,-151.2"},
        {"location fix", fnd::box(fnd::Location{.coordinate = {48.1, 11}, .altitude = 520}), "48.1,11.0"},
        {"list of texts and numbers", fnd::Any::List{"a", 1, 2.0}, "a, 1, 2.0"},
        {"list with a coordinate", fnd::Any::List{fnd::box(fnd::Coordinate{1, 2})}, "1.0,2.0"},
        {"list holding a map", fnd::Any::List{"a", fnd::Any::Map{}}, std::nullopt},
        {"platform list skips what has no text",
         fnd::Array::of({fnd::makeString("a"), fnd::Dictionary::make(), fnd::Number::integer(2)}), "a, 2"},
        {"place with user input", pollaris::PLQLocation::create({52.5, 13}, std::nullopt, "Main St 1", std::nullopt),
         "Main St 1\n52.5,13.0"},
        {"place with empty user input", pollaris::PLQLocation::create({52.5, 13}, std::nullopt, "", std::nullopt),
         "\n52.5,13.0"},
        {"place without user input",
         pollaris::PLQLocation::create({52.5, 13}, std::nullopt, std::nullopt, std::nullopt), "52.5,13.0"},
        {"date components", fnd::box(timeOfDay(9, 5)), "09:05"},
        {"map", fnd::Any::Map{{"a", 1}}, std::nullopt},
        {"platform dictionary", fnd::Dictionary::of({{"a", fnd::makeString("b")}}), std::nullopt},
        {"absent", fnd::Any(), std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(stringValue(entry.value), entry.text) << entry.name;
    }
}

TEST(TextForm, DoublesReadBackAsTheSameNumber) {
    // Covers a fraction without a finite decimal form, the smallest and largest positive doubles,
    // and 2^53 + 1, which the literal itself already rounds to 9007199254740992.
    for (double value : {1.0 / 3, 123456789.125, 5e-324, 1.7976931348623157e308, -0.000123, 1e21, 9007199254740993.0}) {
        auto text = stringValue(value);
        ASSERT_TRUE(text);
        // Exact equality is intended: the text must carry enough digits to give the same double
        // back.
        EXPECT_EQ(std::strtod(text->c_str(), nullptr), value) << *text;
    }
}
