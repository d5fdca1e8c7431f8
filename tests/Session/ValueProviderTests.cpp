/*
 * Checks how values are looked up by text key and by dotted path, and which values have a JSON
 * form. The provider tests ask two things for a key: fetchValue gives the value itself, and
 * fetchProvider gives something that can be asked for further keys, or null where there is nothing
 * to go into. The path test runs that lookup from named roots in a table. The last test compares
 * jsonContent with exact text, where an empty optional means there is no JSON form.
 */
#include "Session/JSONRepresentable.h"
#include "Session/ValueProviders.h"
#include "TableContentProvider.h"

#include "Pollaris/Common/Model/PLQLocation.h"

#include "foundation/Dictionary.h"
#include "foundation/Location.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <gtest/gtest.h>

#include <limits>

using brivant::DictionaryProvider;
using brivant::PlatformDictionaryProvider;
using brivant::TextProvider;

// A text stands in for the value under whatever key it is asked for, so it needs no nested
// provider and has no entries to list in content().
TEST(ValueProviders, TextAnswersEveryKeyWithItselfAndHoldsNoProvider) {
    TextProvider text("hello");
    for (const char* key : {"", "name", "a.b"}) {
        EXPECT_EQ(text.fetchValue(key), fnd::Any("hello")) << key;
        EXPECT_EQ(text.fetchProvider(key), nullptr) << key;
    }
    EXPECT_TRUE(text.content().empty());
}

TEST(ValueProviders, DictionaryGivesNestedProvidersAndPlainValues) {
    fnd::Any::Map address{{"city", "Oslo"}};
    DictionaryProvider profile({{"address", address}, {"age", 41}, {"name", "Ann"}});

    // The same key answers both questions: the whole map as a value, and a provider over that map
    // which can be asked for "city".
    EXPECT_EQ(profile.fetchValue("address"), fnd::Any(address));
    auto nested = profile.fetchProvider("address");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->value(), fnd::Any(address));
    EXPECT_EQ(nested->fetchValue("city"), fnd::Any("Oslo"));

    // A number ends the lookup: 41 is found as a value but gives no provider. A missing key gives
    // no provider either, so only fetchValue tells the two cases apart.
    EXPECT_EQ(profile.fetchProvider("age"), nullptr);
    EXPECT_EQ(profile.fetchValue("age"), fnd::Any(41));
    // Text differs from a number here: it does get a provider, one that repeats the text for
    // further keys.
    EXPECT_TRUE(std::dynamic_pointer_cast<TextProvider>(profile.fetchProvider("name")));
    EXPECT_FALSE(profile.fetchValue("missing").hasValue());
    EXPECT_EQ(profile.fetchProvider("missing"), nullptr);
}

TEST(ValueProviders, ContentKeepsOnlyEncodableEntries) {
    DictionaryProvider dictionary(
        {{"name", "Ann"}, {"place", fnd::box(fnd::Coordinate{1, 2})}, {"list", fnd::Any::List{1, "a"}}});
    // The boxed coordinate is left out while the list stays, although jsonContent can write a
    // coordinate that stands alone.
    EXPECT_EQ(dictionary.content(), (fnd::Any::Map{{"name", "Ann"}, {"list", fnd::Any::List{1, "a"}}}));

    auto platform = fnd::Dictionary::make();
    platform->setObject(fnd::makeString("Ann"), "name");
    platform->setObject(fnd::makeString("by number"), fnd::Number::integer(7));
    platform->setObject(fnd::Dictionary::make(), "empty");
    auto content = PlatformDictionaryProvider(platform).content();
    // Of three entries one is left: the entry under the number key 7 and the nested platform
    // dictionary are both dropped.
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content["name"].as<std::string>(), "Ann");
}

TEST(ValueProviders, PlatformDictionaryWithOtherKeysAnswersTextKeys) {
    auto inner = fnd::Dictionary::of({{"city", fnd::makeString("Oslo")}});
    auto platform = fnd::Dictionary::make();
    platform->setObject(fnd::makeString("seven"), fnd::Number::integer(7));
    platform->setObject(inner, "address");
    platform->setObject(fnd::Number::integer(3), "count");
    PlatformDictionaryProvider provider(platform);

    EXPECT_EQ(provider.fetchValue("address"), fnd::Any(inner));
    auto nested = provider.fetchProvider("address");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->fetchValue("city"), fnd::Any(fnd::makeString("Oslo")));
    EXPECT_EQ(provider.fetchProvider("count"), nullptr);
    EXPECT_EQ(provider.fetchValue("count").as<int>(), 3);
    // Keys are not converted: the entry stored under the number 7 is not found by the text "7",
    // yet its presence does not disturb the text keys beside it.
    EXPECT_FALSE(provider.fetchValue("7").hasValue());
}

TEST(ValueProviders, DottedPathsWalkIntoNestedProvidersAndStopAtPlainValues) {
    testsupport::TableContentProvider table;
    table.store("profile", fnd::Any::Map{{"address", fnd::Any::Map{{"city", "Oslo"}}}, {"age", 41}});
    table.store("greeting", "hi");
    EXPECT_EQ(table.fetchValue("profile.address"), fnd::Any(fnd::Any::Map{{"city", "Oslo"}}));
    EXPECT_EQ(table.fetchValue("profile.address.city"), fnd::Any("Oslo"));
    // The walk goes into "profile", finds that "age" has no provider and stops there with 41, so
    // "extra" is ignored rather than making the result empty.
    EXPECT_EQ(table.fetchValue("profile.age.extra"), fnd::Any(41));
    EXPECT_EQ(table.fetchValue("greeting"), fnd::Any("hi"));
    // This path gives "hi" because a text answers further keys with itself. A key missing from a
    // dictionary or from the table gives no value instead.
    EXPECT_EQ(table.fetchValue("greeting.anything"), fnd::Any("hi"));
    EXPECT_FALSE(table.fetchValue("profile.missing").hasValue());
    EXPECT_FALSE(table.fetchValue("nobody.name").hasValue());
    // An empty path has no key to ask for, so there is no value even from a text provider, which
    // would answer any key.
    EXPECT_FALSE(brivant::walkProviderPath({}, TextProvider("x")).hasValue());
}

TEST(JSONForms, PlainValuesHaveTheirJSONText) {
    struct {
        const char* name;
        fnd::Any value;
        std::optional<std::string> json;
    } cases[] = {
        {"dictionary", fnd::Any::Map{{"a", 1}, {"b", fnd::Any::List{"x", true}}}, R"({"a":1,"b":["x",true]})"},
        {"boxed values in a dictionary",
         fnd::Any::Map{{"flag", fnd::Number::boolean(false)}, {"text", fnd::makeString("q\"")}},
         R"({"flag":false,"text":"q\""})"},
        {"dictionary with a date", fnd::Any::Map{{"when", fnd::Date(0)}}, std::nullopt},
        {"dictionary with a non-finite number", fnd::Any::Map{{"x", std::numeric_limits<double>::infinity()}},
         std::nullopt},
        {"date", fnd::Date(0), R"("2001-01-01T00:00:00Z")"},
        {"platform date", fnd::box(fnd::Date(0)), R"("2001-01-01T00:00:00Z")"},
        {"empty dictionary", fnd::Any::Map{}, "{}"},
        {"start of the Unix clock", fnd::Date::fromTimeIntervalSince1970(0), R"("1970-01-01T00:00:00Z")"},
        {"coordinate", fnd::box(fnd::Coordinate{52.5, 13}), R"({"latitude": 52.5, "longitude": 13.0})"},
        {"coordinate with a negative fraction", fnd::box(fnd::Coordinate{51, -0.5}),
         R"({"latitude": 51.0, "longitude": -0.5})"},
        {"coordinate below a ten-thousandth", fnd::box(fnd::Coordinate{0.00001, -0.0000025}),
         R"({"latitude": 1e-05, "longitude": -2.5e-06})"},
        {"coordinate at a ten-thousandth and at 2 to the 53rd", fnd::box(fnd::Coordinate{0.0001, 9007199254740992.0}),
         R"({"latitude": 0.0001, "longitude": 9007199254740992.0})"},
        {"coordinate beyond 2 to the 54th", fnd::box(fnd::Coordinate{1e17, -1.5e300}),
         R"({"latitude": 1e+17, "longitude": -1.5e+300})"},
        {"location fix, its coordinate only",
         fnd::box(fnd::Location{
             .coordinate = {-33.865, 151}, .altitude = 58, .horizontalAccuracy = 5, .timestamp = fnd::Date(1000)}),
         R"({"latitude": -33.865, "longitude": 151.0})"},
        {"place", pollaris::PLQLocation::create({1, -2.5}, std::nullopt, "Quay \"7\"\\\nBergen\t", std::nullopt),
         R"({"latitude": 1.0, "longitude": -2.5, "address": "Quay \"7\"\\, Bergen\t"})"},
        {"place without user input", pollaris::PLQLocation::create({1, 2}, std::nullopt, std::nullopt, std::nullopt),
         R"({"latitude": 1.0, "longitude": 2.0, "address": ""})"},
        {"text", "plain", std::nullopt},
        {"platform dictionary", fnd::Dictionary::of({{"a", fnd::makeString("b")}}), std::nullopt},
    };
    for (const auto& entry : cases) {
        // An empty optional equals only another empty one, so a row without JSON fails if any text
        // comes back.
        EXPECT_EQ(brivant::jsonContent(entry.value), entry.json) << entry.name;
    }
    EXPECT_EQ(DictionaryProvider(fnd::Any::Map{{"k", "v"}}).jsonContent(), R"({"k":"v"})");
}
