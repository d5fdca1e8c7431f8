/*
 * Exercises helpers that read loosely typed values as text from a map, a JSON container and a
 * keyed archive, along with string styling, splitting and sanitising and one web view setting. The
 * two small types are decoding targets: the decoder or unarchiver creates them, they call the
 * helper and keep its answer, and the test then inspects what was kept. The web view test swaps
 * the process-wide main bundle for each case, so it has to put the first one back.
 */
#include "Components/CodingHelpers.h"
#include "Components/StringHelpers.h"
#include "Components/WebViewHelpers.h"
#include "foundation/Boxed.h"
#include "foundation/Bundle.h"
#include "foundation/Number.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads the key "value" as text, keeping what the helper answered.
struct Answer {
    // Keeping the whole expected lets a failed field survive as a value: the outer decode still
    // succeeds and the test can read the inner error.
    std::expected<std::string, fnd::DecodingError> value;
    static Answer decode(fnd::KeyedDecodingContainer& container) {
        return {brivant::decodeAsString(container, "value")};
    }
};

// Reads its keys as text in its own decoding.
class Record : public fnd::Subclass<Record, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<Record>& c) { c.name("TestTextRecord"); }
    void initWithCoder(fnd::KeyedUnarchiver& coder) override {
        plain = brivant::decodeAsString(coder, "plain");
        boxed = brivant::decodeAsString(coder, "boxed");
        text = brivant::decodeAsString(coder, "text");
        missing = brivant::decodeAsString(coder, "missing");
    }
    // Writes constants rather than the fields, in three forms: a plain integer, a boxed number and
    // a string object. "missing" is left out on purpose, so decoding it meets an absent key.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
        coder.encodeInteger("plain", 42);
        coder.encodeObject("boxed", fnd::Number::integer(-7));
        coder.encodeObject("text", fnd::makeString("007"));
    }
    std::optional<std::string> plain, boxed, text, missing;
};

} // namespace

TEST(TextHelpers, GetStringTakesTextThenIntegers) {
    const fnd::Any::Map dictionary{{"int", 42},
                                   {"text", "42"},
                                   {"boxedInt", fnd::Any(fnd::Id(fnd::Number::integer(7)))},
                                   {"boxedText", fnd::Any(fnd::Id(fnd::makeString("x")))},
                                   {"decimal", 4.5},
                                   {"flag", true},
                                   {"boxedFlag", fnd::Any(fnd::Id(fnd::Number::boolean(true)))}};
    EXPECT_EQ(brivant::getString(dictionary, "int"), "42");
    EXPECT_EQ(brivant::getString(dictionary, "text"), "42");
    EXPECT_EQ(brivant::getString(dictionary, "boxedInt"), "7");
    EXPECT_EQ(brivant::getString(dictionary, "boxedText"), "x");
    // A decimal, a flag and a boxed flag answer the same as an absent key; the boxed true must not
    // come out as "1".
    for (const char* key : {"decimal", "flag", "boxedFlag", "missing"}) {
        EXPECT_EQ(brivant::getString(dictionary, key), std::nullopt) << key;
    }
}

TEST(TextHelpers, ContainerDecodesIntegersThenTextAndFailsWithTheTextError) {
    fnd::JSONDecoder decoder;
    EXPECT_EQ(decoder.decodeFromJson<Answer>(fnd::Json{{"value", 7}})->value, "7");
    EXPECT_EQ(decoder.decodeFromJson<Answer>(fnd::Json{{"value", "seven"}})->value, "seven");
    auto flag = decoder.decodeFromJson<Answer>(fnd::Json{{"value", true}});
    ASSERT_TRUE(flag);
    ASSERT_FALSE(flag->value);
    EXPECT_EQ(flag->value.error().kind, fnd::DecodingError::Kind::typeMismatch);
    // The type name shows that the error kept is the one from the text attempt, not from the
    // integer attempt before it.
    EXPECT_EQ(flag->value.error().typeName, "String");
}

TEST(TextHelpers, ArchiveDecodesIntegersThenTextObjects) {
    auto data = fnd::KeyedArchiver::archivedData(std::make_shared<Record>());
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectOfClass<Record>(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->plain, "42");
    EXPECT_EQ((*decoded)->boxed, "-7");
    // The leading zeros survive, so text is not passed through an integer on the way.
    EXPECT_EQ((*decoded)->text, "007");
    EXPECT_EQ((*decoded)->missing, std::nullopt);
}

TEST(TextHelpers, AttributedSubstringsReplaceTheBaseOnTheirFirstOccurrence) {
    ui::TextAttributes base, red, bold;
    base.font = ui::Font::systemFont(12);
    base.foregroundColor = ui::Color::black();
    red.foregroundColor = ui::Color::systemRed();
    bold.font = ui::Font::boldSystemFont(12);
    // "ab" occurs at 0 and 2 but only the first is styled, giving {0, 2}; "b c" starts at 3. "zz"
    // does not occur and the empty entry adds no run. The red run has no font, so its attributes
    // replace the base instead of merging with it.
    auto text = brivant::qv_attributedString("abab cd", base, {{{"ab", "zz", ""}, red}, {{"b c"}, bold}});
    EXPECT_EQ(text.string(), "abab cd");
    using Run = ui::AttributedString::Run;
    EXPECT_EQ(text.runs(), (std::vector<Run>{{0, 2, red}, {2, 1, base}, {3, 3, bold}, {6, 1, base}}));
}

TEST(TextHelpers, CapitalisingSplittingAndSanitising) {
    EXPECT_EQ(brivant::qv_firstCapitalized("élan"), "Élan");
    EXPECT_EQ(brivant::qv_firstCapitalized("hello World"), "Hello World");
    EXPECT_EQ(brivant::qv_firstCapitalized(""), "");
    struct Case {
        const char* text;
        const char* words;
    };
    // A space goes before each capital, even a leading one, so "ID" gives " I D"; the accented É
    // counts as a capital too.
    for (const auto& c : std::vector<Case>{{"firstName", "first Name"},
                                           {"FirstName", " First Name"},
                                           {"ID", " I D"},
                                           {"step2ÉtatFinal", "step2 État Final"},
                                           {"", ""}}) {
        EXPECT_EQ(brivant::qv_camelCaseToWords(c.text), c.words) << c.text;
    }
    // Pairs of backslashes collapse from left to right and a single one stays: the three before x
    // become one from the pair plus the one left over.
    EXPECT_EQ(brivant::regexSanitized(R"(a\\d+\\\x\y)"), R"(a\d+\\x\y)");
}

TEST(WebViewHelpers, AppBoundDomainsFollowOnlyABooleanInfoProperty) {
    const auto initial = fnd::Bundle::main();
    struct Case {
        const char* info;
        bool limits;
    };
    for (const auto& c : std::vector<Case>{{R"({"LimitWKAppBoundDomains": true})", true},
                                           {R"({"LimitWKAppBoundDomains": "YES"})", false},
                                           {R"({"LimitWKAppBoundDomains": false})", false},
                                           {"{}", false}}) {
        testsupport::TempDirectory directory;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle is created from the directory.
        std::ofstream(directory.path() / "Info.json") << c.info;
        fnd::Bundle::setMain(fnd::Bundle::create(directory.path()));
        web::WebViewConfiguration configuration;
        // Starting from the opposite value makes each case fail if the helper leaves the setting
        // untouched.
        configuration.limitsNavigationsToAppBoundDomains = !c.limits;
        brivant::configureAppBoundDomains(configuration);
        EXPECT_EQ(configuration.limitsNavigationsToAppBoundDomains, c.limits) << c.info;
    }
    fnd::Bundle::setMain(initial);
}
