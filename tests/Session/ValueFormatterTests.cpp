/*
 * Checks how ValueFormatter fills placeholders in text, picks out the first one and its value, and
 * converts values to a requested type. For typed values the steps are chained: fetchFirst looks
 * the value up, and parseResponse converts it or falls back to a literal written after "||" in the
 * same text. The fixture's provider supplies the values and also has its own route, resolveValue,
 * which is compared with the direct one.
 */
#include "Session/ValueFormatter.h"
#include "TableContentProvider.h"

#include "foundation/Number.h"

#include <gtest/gtest.h>

using brivant::ValueFormatter;

namespace {

class ValueTemplates : public ::testing::Test {
protected:
    // The values cover the special cases: a bio that looks like a placeholder, a map without text,
    // a double, and a boxed 1 that is read as a truth value.
    ValueTemplates() {
        provider.store("user", fnd::Any::Map{{"name", "Ann"},
                                             {"bio", "{user.name}"},
                                             {"address", fnd::Any::Map{{"city", "Oslo"}}},
                                             {"size", 12.5},
                                             {"flag", fnd::Number::integer(1)},
                                             {"link", "https://example.com/a"}});
        provider.store("nick", fnd::Any::Map{{"name", "Annie"}});
    }

    ValueFormatter formatter;
    testsupport::TableContentProvider provider;
};

} // namespace

TEST_F(ValueTemplates, PlaceholdersAreFilledFromTheProvider) {
    // A placeholder needs a dotted path directly after the brace, so "{user}" and "{ user.name}"
    // are plain text, while spaces before the closing brace are allowed. Alternatives around "||"
    // are tried from left to right. A path that isn't found leaves its placeholder as written,
    // without affecting others in the text, but one that is found and has no text, such as
    // user.address, leaves a gap: "Hello !".
    const std::pair<const char*, const char*> cases[] = {
        {"Hello {user.name}!", "Hello Ann!"},
        {"Hello {nobody.name}!", "Hello {nobody.name}!"},
        {"Hello {user.address}!", "Hello !"},
        {"{nick.name || user.name}", "Annie"},
        {"{nobody.name || user.name}", "Ann"},
        {"{nobody.name || nobody.nick}", "{nobody.name || nobody.nick}"},
        {"{user.nick ||\n user.name}", "Ann"},
        {"{user} stays", "{user} stays"},
        {"{ user.name}", "{ user.name}"},
        {"{user.name   }", "Ann"},
        {"{user.address.city}", "Oslo"},
        {"{user.name} and {user.name}", "Ann and Ann"},
        {"{nobody.x} then {user.name}", "{nobody.x} then Ann"},
        {"Grüße 😀 {user.name}, {user.size}", "Grüße 😀 Ann, 12.5"},
        // Ill-formed UTF-8 before a placeholder: each broken sequence is one character to the expression.
        {"\xe2\xe2\xff\xf0\x9f {user.name}!", "\xe2\xe2\xff\xf0\x9f Ann!"},
        {"no placeholder", "no placeholder"},
        // A value is not searched for placeholders.
        {"{user.bio}", "{user.name}"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(formatter.parse(text, &provider), expected) << text;
        EXPECT_EQ(provider.resolveValue(text), expected) << text;
    }
}

TEST_F(ValueTemplates, WithoutProviderOrPatternThereIsNoResult) {
    // The provider is required even when nothing has to be filled, unlike in URLFormatter.
    EXPECT_EQ(formatter.parse("no placeholder", nullptr), std::nullopt);
    // An invalid expression does not fail on construction; each later operation reports that it
    // found nothing.
    ValueFormatter broken("(");
    EXPECT_EQ(broken.parse("{user.name}", &provider), std::nullopt);
    EXPECT_EQ(broken.parseIdentifier("{user.name}"), std::nullopt);
    EXPECT_FALSE(broken.valueConsistsOfSingleIdentifier("{user.name}"));
    // The literal 20 is lost too, because it is found through the same expression.
    EXPECT_EQ(broken.parseResponse<int>(fnd::Any(), "{page.size || 20}"), std::nullopt);
    provider.formatter = broken;
    // Where the formatter gives no result, resolveValue returns its text unchanged.
    EXPECT_EQ(provider.resolveValue("{user.name}"), "{user.name}");
}

TEST_F(ValueTemplates, IdentifierAndFirstValue) {
    // Returns the content of the first braces with all its alternatives, without looking any of
    // them up.
    EXPECT_EQ(formatter.parseIdentifier("x {nobody.a || user.name} {nick.name}"), "nobody.a || user.name");
    EXPECT_EQ(formatter.parseIdentifier("{user}"), std::nullopt);
    // Only the first placeholder counts: nobody.a is missing, so its second alternative gives
    // "Ann", and nick.name is not considered.
    EXPECT_EQ(formatter.fetchFirst("x {nobody.a || user.name} {nick.name}", &provider), fnd::Any("Ann"));
    EXPECT_FALSE(formatter.fetchFirst("{user.name}", nullptr).hasValue());
    EXPECT_FALSE(formatter.fetchFirst("plain", &provider).hasValue());

    for (const char* single : {"{a.b}", "{a.b.c || d.e}"}) {
        EXPECT_TRUE(formatter.valueConsistsOfSingleIdentifier(single)) << single;
    }
    // The placeholder must span the whole text, so even one trailing space disqualifies it.
    for (const char* other : {"{a.b}x", "x{a.b}", "{a.b} ", "{user}", ""}) {
        EXPECT_FALSE(formatter.valueConsistsOfSingleIdentifier(other)) << other;
    }
}

TEST_F(ValueTemplates, TypedValuesConvertOrFallBackToLiterals) {
    // The type travels as an argument, because a generic lambda can't easily be called with an
    // explicit template argument.
    auto typed = [&](auto type, const char* text) {
        using T = typename decltype(type)::type;
        return formatter.parseResponse<T>(formatter.fetchFirst(text, &provider), text);
    };
    // Nothing is stored under flags.enabled, so the literal "false" is converted instead.
    EXPECT_EQ(typed(std::type_identity<bool>(), "{flags.enabled || false}"), false);
    EXPECT_EQ(typed(std::type_identity<bool>(), "{user.flag || false}"), true);
    EXPECT_EQ(typed(std::type_identity<int>(), "{page.size || 20}"), 20);
    EXPECT_EQ(typed(std::type_identity<int>(), "{page.size}"), std::nullopt);
    // 12.5 is not cut to 12. Without a literal there is no result, and with one, as in the next
    // line, the literal 7 is used.
    EXPECT_EQ(typed(std::type_identity<int>(), "{user.size}"), std::nullopt);
    EXPECT_EQ(typed(std::type_identity<int>(), "{user.size || 7}"), 7);
    EXPECT_EQ(typed(std::type_identity<double>(), "{user.size}"), 12.5);
    EXPECT_EQ(typed(std::type_identity<float>(), "{user.size}"), 12.5f);
    EXPECT_EQ(typed(std::type_identity<std::string>(), "{user.size}"), "12.5");
    EXPECT_EQ(typed(std::type_identity<fnd::URL>(), "{user.link}")->absoluteString(), "https://example.com/a");

    auto number = typed(std::type_identity<std::shared_ptr<fnd::Number>>(), "{page.size}");
    // Unlike int, a missing value without a literal gives a number object holding 0 here, not an
    // empty result.
    ASSERT_TRUE(number && *number);
    EXPECT_EQ((*number)->doubleValue(), 0);
}

TEST(TypedConversion, TextsConvertOnlyWhenTheyAreExactly) {
    EXPECT_EQ(ValueFormatter::convert<bool>("True"), std::nullopt);
    EXPECT_EQ(ValueFormatter::convert<bool>("true"), true);
    EXPECT_EQ(ValueFormatter::convert<int>("-42"), -42);
    EXPECT_EQ(ValueFormatter::convert<int>("+42"), 42);
    // The whole text must be an integer that fits the type: spaces, fractions and double signs are
    // refused, and 9999999999 exceeds the 2147483647 of a 32-bit int.
    for (const char* bad : {"", " 1", "1 ", "12.5", "+-1", "9999999999"}) {
        EXPECT_EQ(ValueFormatter::convert<int>(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(ValueFormatter::convert<double>("1e3"), 1000);
    EXPECT_EQ(ValueFormatter::convert<double>(" 1"), std::nullopt);
    // A value beyond the float range of about 3.4e38 becomes infinity instead of being refused.
    EXPECT_EQ(ValueFormatter::convert<float>("1e39"), std::numeric_limits<float>::infinity());
    // Number objects are read leniently: leading spaces are skipped and reading stops at the first
    // character that doesn't fit. "-.5e1x" is read as -0.5 times 10, and text without a number
    // gives 0.
    EXPECT_EQ((*ValueFormatter::convert<std::shared_ptr<fnd::Number>>("  12.5abc"))->doubleValue(), 12.5);
    EXPECT_EQ((*ValueFormatter::convert<std::shared_ptr<fnd::Number>>("-.5e1x"))->doubleValue(), -5);
    EXPECT_EQ((*ValueFormatter::convert<std::shared_ptr<fnd::Number>>("abc"))->doubleValue(), 0);
    // Text doesn't convert to a date, not even in the form that dates themselves are written in.
    EXPECT_EQ(ValueFormatter::convert<fnd::Date>("2001-01-01T00:00:00Z"), std::nullopt);
}

TEST(TypedConversion, ValuesOfTheRequestedTypeComeBackAsTheyAre) {
    ValueFormatter formatter;
    // The template "{a.b}" has no literal, so each result here must come from the value passed in.
    EXPECT_EQ(formatter.parseResponse<bool>(fnd::Number::boolean(true), "{a.b}"), true);
    EXPECT_EQ(formatter.parseResponse<int>(fnd::Number::integer(9), "{a.b}"), 9);
    EXPECT_EQ(formatter.parseResponse<std::string>(fnd::makeString("s"), "{a.b}"), "s");
    EXPECT_EQ(formatter.parseResponse<fnd::Date>(fnd::Date(5), "{a.b}"), fnd::Date(5));
    EXPECT_EQ(formatter.parseResponse<fnd::Date>(fnd::Any("2001"), "{a.b}"), std::nullopt);
    // A native integer is no double, but its text converts.
    EXPECT_EQ(formatter.parseResponse<double>(fnd::Any(5), "{a.b}"), 5.0);
}
