/*
 * Drives the JSON serializer in both directions and pins the exact results, down to the text of
 * its error reasons. Single-value conversions run as table rows, while whole objects are decoded
 * from JSON text through two helpers, one for input that must decode and one for input that must
 * fail. A context object carries the optional image provider, localizer, interpolator and property
 * modifiers, and without it decoding still works but those services are absent. Property and class
 * registrations live in a table shared by the tests in the process, so the tests that alter it put
 * it back before they end.
 */
#include "PLQESerializerTestSupport.h"
#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQESerializerTable.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQTableStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "foundation/PostalAddress.h"
#include "foundation/ValueObjects.h"
#include "ui/GeometryValues.h"

#include "support/TempDirectory.h"
#include "ui/ImageValue.h"
#include "ui/TraitCollection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace pollaris {
namespace {

using testing::failureReason;
using testing::imageContext;
using Json = fnd::Json;

// The checks here are non-fatal, so a failed decode or a wrong class is reported and null comes
// back. Callers that use the result therefore assert it first. The cast also accepts subclasses of
// T, which is how a question step can be read as a more general type.
template <class T>
std::shared_ptr<T> decodeAs(const std::string& text,
                            const std::shared_ptr<PLQESerializationContext>& context = nullptr) {
    auto decoded = PLQESerializer::objectFromJSONObject(Json::parse(text), context);
    EXPECT_TRUE(decoded) << failureReason(decoded);
    // The error case is tested before dereferencing, because reading the value of an expected that
    // holds an error is undefined. A successful decode to a null object passes through the cast as
    // null and is caught by the next check.
    auto typed = decoded ? std::dynamic_pointer_cast<T>(*decoded) : nullptr;
    EXPECT_TRUE(typed) << text;
    return typed;
}

// Copies the characters without a terminator, so the bytes are exactly the JSON text.
fnd::Data dataOf(std::string_view text) {
    return fnd::Data(text.begin(), text.end());
}

// Returns the outermost failure reason, after checking that the failure is an ordinary error value
// with the serializer's own domain and code. An exception escaping the decoder counts as a test
// failure too, since callers are promised errors instead.
std::string decodingFailure(const std::string& text) {
    // A default-constructed expected counts as a success holding a null object. If the decode
    // throws, the assignment never happens and the next expectation fails as well, so a throw
    // can't pass for a proper error.
    std::expected<fnd::Id, fnd::Error> decoded;
    EXPECT_NO_THROW(decoded = PLQESerializer::objectFromJSONObject(Json::parse(text)));
    EXPECT_FALSE(decoded) << text;
    // Calling error() on an expected that holds a value is undefined, so this placeholder is
    // returned instead. It matches none of the expected reasons, and the caller's comparison fails
    // too.
    if (decoded) {
        return "(decoded)";
    }
    EXPECT_EQ(decoded.error().domain(), "PLQESerializationErrorDomain");
    EXPECT_EQ(decoded.error().code(), 1001);
    return decoded.error().localizedFailureReason();
}

// Conversions: JSON in, the JSON the decoded value encodes to (null: decodes to nothing).

struct ConversionCase {
    PLQEConversionKind kind;
    const char* json;
    const char* encoded;
};

class PLQESerializerConversion : public ::testing::TestWithParam<ConversionCase> {};

// Both columns are parsed before use, so the comparison is between JSON values and not between
// spellings. The same context serves both directions, which the image row needs because its
// conversion works through the provider.
TEST_P(PLQESerializerConversion, DecodesAndEncodes) {
    const auto& conversion = PLQESerializationConversionFor(GetParam().kind);
    auto context = imageContext();
    fnd::Id value = conversion.jsonToObjectBlock(Json::parse(GetParam().json), context.get());
    Json expected = Json::parse(GetParam().encoded);
    // A null in the encoded column means the input must decode to nothing. The test returns here,
    // so the encoder is not run on a null value.
    if (expected.is_null()) {
        EXPECT_FALSE(value) << fnd::describe(value);
        return;
    }
    ASSERT_TRUE(value) << GetParam().json;
    EXPECT_EQ(conversion.objectToJSONBlock(value, context.get()), expected);
}

using K = PLQEConversionKind;
// Three kinds of leniency show in the rows. An unknown style string falls back to a default, so
// "several" becomes "singleChoice", but a style that is not a string gives nothing. Missing inset
// sides and a missing longitude become 0, and unknown inset keys are dropped. Time zone seconds
// lose their fraction, 3600.9 becoming 3600. Regular expressions are stricter: pattern and an
// options array must both be there, unknown option names vanish, and the known ones are written in
// a fixed order whatever the input order. Password rules refuse an extra key, and a region needs
// its identifier.
const ConversionCase conversionCases[] = {
    {K::url, R"("https://example.com/a?b=1")", R"("https://example.com/a?b=1")"},
    {K::url, "12", "null"},
    {K::insets, R"({"top":10})", R"({"top":10.0,"left":0.0,"bottom":0.0,"right":0.0})"},
    {K::insets, R"({"top":1,"left":2,"bottom":3,"right":4,"other":5})",
     R"({"top":1.0,"left":2.0,"bottom":3.0,"right":4.0})"},
    {K::image, R"({"imageName":"star"})", R"({"imageName":"star"})"},
    {K::choiceStyle, R"("multipleChoice")", R"("multipleChoice")"},
    {K::choiceStyle, R"("several")", R"("singleChoice")"},
    {K::dateStyle, R"("date")", R"("date")"},
    {K::dateStyle, R"("month")", R"("dateTime")"},
    {K::numericStyle, R"("integer")", R"("integer")"},
    {K::numericStyle, R"("percent")", R"("decimal")"},
    {K::numericStyle, "1", "null"},
    {K::timeOfDay, R"("09:05")", R"("09:05")"},
    {K::timeOfDay, R"("9 o'clock")", "null"},
    {K::calendar, R"("gregorian")", R"("gregorian")"},
    {K::calendar, R"("martian")", "null"},
    {K::formatDate, R"("nonsense")", "null"},
    {K::isoDate, R"("nonsense")", "null"},
    {K::timeZone, "3600.9", "3600"},
    {K::timeZone, "-7200", "-7200"},
    {K::regularExpression,
     R"({"pattern":"^a+$","options":["NSRegularExpressionUseUnicodeWordBoundaries","Unknown",
        "NSRegularExpressionCaseInsensitive"]})",
     R"({"pattern":"^a+$","options":["NSRegularExpressionCaseInsensitive",
        "NSRegularExpressionUseUnicodeWordBoundaries"]})"},
    {K::regularExpression, R"({"pattern":"^a+$"})", "null"},
    {K::regularExpression, R"({"pattern":"(","options":[]})", "null"},
    {K::regularExpression, R"({"pattern":"a","options":"NSRegularExpressionCaseInsensitive"})", "null"},
    {K::passwordRules, R"({"rules":"minlength: 8;"})", R"({"rules":"minlength: 8;"})"},
    {K::passwordRules, R"({"rules":"minlength: 8;","more":1})", "null"},
    {K::postalAddress, R"({"city":"Bern","street":"Main 1","country":"CH"})", R"({"city":"Bern","street":"Main 1"})"},
    {K::coordinate, R"({"latitude":1.5})", R"({"latitude":1.5,"longitude":0.0})"},
    {K::region, R"({"coordinate":{"latitude":1,"longitude":2},"radius":50,"identifier":"r"})",
     R"({"coordinate":{"latitude":1.0,"longitude":2.0},"radius":50.0,"identifier":"r"})"},
    {K::region, R"({"coordinate":{"latitude":1,"longitude":2},"radius":50})", "null"},
};

// GoogleTest names each instance by its row index, so inserting a row in the middle renumbers the
// tests after it. New rows need no other change to be run.
INSTANTIATE_TEST_SUITE_P(Cases, PLQESerializerConversion, ::testing::ValuesIn(conversionCases));

TEST(PLQESerializerConversions, DatesReadTheirPatternsAndWriteBackTheSameInstant) {
    // Midnight UTC on 2024-03-01 is 1709251200, and 12:30:05 adds 45005 seconds, which gives
    // 1709296205.
    const fnd::Date instant = fnd::Date::fromTimeIntervalSince1970(1709296205);
    for (auto kind : {K::formatDate, K::isoDate}) {
        const auto& conversion = PLQESerializationConversionFor(kind);
        auto value = conversion.jsonToObjectBlock(Json("2024-03-01T12:30:05+0000"), nullptr);
        auto date = std::dynamic_pointer_cast<fnd::Boxed<fnd::Date>>(value);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->value(), instant);
        // The written text itself is not pinned. It only has to be a string that reads back to the
        // same instant, so the encoder may choose another offset than the input had.
        auto written = conversion.objectToJSONBlock(value, nullptr);
        ASSERT_TRUE(written && written->is_string());
        auto reread = std::dynamic_pointer_cast<fnd::Boxed<fnd::Date>>(conversion.jsonToObjectBlock(*written, nullptr));
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->value(), instant);
    }
    // An offset of +0100 means the local clock runs an hour ahead of UTC, so the same clock time
    // is 3600 seconds earlier: 1709296205 - 3600 = 1709292605.
    EXPECT_EQ(PLQEDateFromStringISO8601("2024-03-01T12:30:05+0100"), fnd::Date::fromTimeIntervalSince1970(1709292605));
    // A date without a time does not fit the pattern and yields no value, not midnight.
    EXPECT_FALSE(PLQEDateFromStringISO8601("2024-03-01"));
}

TEST(PLQESerializerConversions, ImagesNeedAnImageProvider) {
    const auto& conversion = PLQESerializationConversionFor(K::image);
    // With a null context there is no provider to resolve the name, so the conversion returns null
    // and does not throw.
    EXPECT_FALSE(conversion.jsonToObjectBlock(Json{{"imageName", "star"}}, nullptr));
    // A conversion that yields nothing does not fail the surrounding object. The step decodes and
    // its image simply stays unset.
    auto step = decodeAs<PLQStep>(R"({"_class":"PLQStep","identifier":"s","image":{"imageName":"a"}})");
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->image);
    // Setting a real image shows that the missing key below comes from the absent provider and not
    // from an empty property. Encoding still succeeds and just leaves the image out.
    step->image = testing::solidImage(200);
    auto encoded = PLQESerializer::JSONObjectForObject(step);
    ASSERT_TRUE(encoded);
    EXPECT_FALSE(encoded->contains("image"));
}

TEST(PLQESerializerConversions, StyleTablesAndInsetsHelpers) {
    // Vector comparison is ordered, so the position of each name is pinned along with its
    // spelling. The first entry of each table is also the style that unknown strings fall back to
    // in the conversion rows above.
    EXPECT_EQ(PLQChoiceAnswerStyleTable(), (std::vector<std::string>{"singleChoice", "multipleChoice"}));
    EXPECT_EQ(PLQDateAnswerStyleTable(), (std::vector<std::string>{"dateTime", "date"}));
    EXPECT_EQ(PLQNumericAnswerStyleTable(), (std::vector<std::string>{"decimal", "integer"}));
    EXPECT_EQ(edgeInsetsFromDictionary(Json{{"top", 10}}), (ui::EdgeInsets{10, 0, 0, 0}));
    // Input that is not an object gives zero insets instead of an error.
    EXPECT_EQ(edgeInsetsFromDictionary(Json("top")), (ui::EdgeInsets{}));
    // Both numbers have exact binary representations (1.5 and -2.25), so the round trip can be
    // compared for equality without a tolerance.
    EXPECT_EQ(coordinateFromDictionary(dictionaryFromCoordinate({1.5, -2.25})), (fnd::Coordinate{1.5, -2.25}));
}

// Decoding rules.

TEST(PLQESerializerDecoding, ClassTableEdgeCases) {
    // The style and the choices both have to reach the finished format, and the style must be
    // written back under its name, not as a number.
    auto choices = decodeAs<PLQTextChoiceAnswerFormat>(
        R"({"_class":"PLQTextChoiceAnswerFormat","style":"multipleChoice",
            "textChoices":[{"_class":"PLQTextChoice","text":"A","value":1}]})");
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->style(), PLQChoiceAnswerStyle::MultipleChoice);
    ASSERT_EQ(choices->textChoices().size(), 1u);
    // The choice's value is a generic object, so it is compared by content against a boxed number.
    EXPECT_TRUE(fnd::isEqual(choices->textChoices()[0]->value(), fnd::Number::integer(1)));
    EXPECT_EQ((*PLQESerializer::JSONObjectForObject(choices))["style"], "multipleChoice");

    // The fallback for unknown style names holds for whole objects as well as for the bare
    // conversion: "percent" decodes to a decimal format without an error.
    auto numeric = decodeAs<PLQNumericAnswerFormat>(R"({"_class":"PLQNumericAnswerFormat","style":"percent"})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->style(), PLQNumericAnswerStyle::Decimal);

    // The bounds 1 and 2 in the JSON don't reach the currency format. It decodes without complaint
    // and reports neither a minimum nor a maximum.
    auto currency = decodeAs<PLQCurrencyAnswerFormat>(
        R"({"_class":"PLQCurrencyAnswerFormat","localeIdentifier":"de_CH","currencyCode":"CHF","minimum":1,
            "maximum":2})");
    ASSERT_TRUE(currency);
    EXPECT_FALSE(currency->minimum());
    EXPECT_FALSE(currency->maximum());

    auto textResult =
        decodeAs<PLQTextQuestionResult>(R"({"_class":"PLQTextQuestionResult","identifier":"t","textAnswer":"hi"})");
    ASSERT_TRUE(textResult);
    EXPECT_EQ(textResult->identifier, "t");
    EXPECT_TRUE(fnd::isEqual(textResult->textAnswer, fnd::makeString("hi")));

    auto bodyItem = decodeAs<PLQBodyItem>(R"({"_class":"PLQBodyItem","text":"T","useCardStyle":false})");
    ASSERT_TRUE(bodyItem);
    EXPECT_FALSE(bodyItem->useCardStyle);

    // A pattern without options converts to nothing, and the property stays null while the format
    // itself decodes. An empty options array is enough to make the same pattern take effect, as
    // the second decode shows.
    auto text = decodeAs<PLQTextAnswerFormat>(
        R"({"_class":"PLQTextAnswerFormat","validationRegularExpression":{"pattern":"^a$"}})");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->validationRegularExpression);
    text = decodeAs<PLQTextAnswerFormat>(
        R"({"_class":"PLQTextAnswerFormat","validationRegularExpression":{"pattern":"^a$","options":[]}})");
    ASSERT_TRUE(text && text->validationRegularExpression);
    EXPECT_EQ(text->validationRegularExpression->pattern(), "^a$");

    auto dateResult = decodeAs<PLQDateQuestionResult>(R"({"_class":"PLQDateQuestionResult","timeZone":3600.9})");
    ASSERT_TRUE(dateResult);
    // The result stores its time zone as a generic boxed object, so it has to be cast before its
    // offset can be read. The fraction of 3600.9 is cut off here as in the conversion table.
    auto zone = std::dynamic_pointer_cast<fnd::Boxed<fnd::TimeZone>>(dateResult->timeZone);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->value().secondsFromGMT(), 3600);

    // A form item without an identifier still decodes and gets a placeholder identifier. A
    // question step is different: there a missing identifier ends in an error, as the failure
    // table shows.
    auto item = decodeAs<PLQFormItem>(R"({"_class":"PLQFormItem","text":"T"})");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->identifier(), "NULL_IDENTIFIER");

    // A string where an array belongs gives an empty list, neither null nor an error. Only a wrong
    // element inside a real array makes decoding fail.
    auto form = decodeAs<PLQFormStep>(R"({"_class":"PLQFormStep","identifier":"f","formItems":"none"})");
    ASSERT_TRUE(form && form->formItems());
    EXPECT_TRUE(form->formItems()->empty());

    // Unknown keys are ignored whatever they contain. The value false is used because a question
    // step starts out optional, so it can only come from the JSON.
    auto step = decodeAs<PLQQuestionStep>(
        R"({"_class":"PLQQuestionStep","identifier":"q","optional":false,"unknownKey":[1,2]})");
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->optional);
}

// An explicit null behaves like a missing key: the property keeps the value the object was created
// with. Nulls inside an array are removed, so three body items with two nulls leave one.
TEST(PLQESerializerDecoding, NullsKeepDefaultsAndNothingElementsAreLeftOut) {
    auto step = decodeAs<PLQQuestionStep>(
        R"({"_class":"PLQQuestionStep","identifier":"q","optional":null,"showsProgress":null,"title":null,
            "headerTextAlignment":null,"bodyItems":[null,{"_class":"PLQBodyItem","text":"b"},null]})");
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->optional);
    EXPECT_TRUE(step->showsProgress);
    EXPECT_FALSE(step->title);
    EXPECT_EQ(step->headerTextAlignment, ui::TextAlignment::natural);
    ASSERT_TRUE(step->bodyItems);
    ASSERT_EQ(step->bodyItems->size(), 1u);
    EXPECT_EQ((*step->bodyItems)[0]->text, "b");

    auto format = decodeAs<PLQTextAnswerFormat>(
        R"({"_class":"PLQTextAnswerFormat","maximumLength":null,"validationRegularExpression":null,
            "multipleLines":null})");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->maximumLength, 0);
    EXPECT_FALSE(format->validationRegularExpression);
    // Compared with a freshly created format, so the test follows the default if that changes.
    EXPECT_EQ(format->multipleLines, PLQTextAnswerFormat::create()->multipleLines);
}

// A "don't know" answer is not stored under the answer's own key but under the same key with the
// prefix noAnswer_. Decoding folds both keys into one property, and encoding picks the key by what
// the property holds, so just one of the two is written.
TEST(PLQESerializerDecoding, DontKnowAnswersUseTheirOwnKey) {
    auto result = decodeAs<PLQTextQuestionResult>(
        R"({"_class":"PLQTextQuestionResult","identifier":"t","noAnswer_textAnswer":{"_class":"PLQDontKnowAnswer"}})");
    ASSERT_TRUE(result);
    // This compares pointers, not contents, so decoding has to hand back the shared instance that
    // answer() returns and not a new object.
    EXPECT_EQ(result->textAnswer, PLQDontKnowAnswer::answer());

    auto encoded = PLQESerializer::JSONObjectForObject(result);
    ASSERT_TRUE(encoded);
    EXPECT_FALSE(encoded->contains("textAnswer"));
    EXPECT_EQ((*encoded)["noAnswer_textAnswer"], (Json{{"_class", "PLQDontKnowAnswer"}}));

    // When both keys are present the ordinary answer wins. This JSON has no identifier either,
    // which a result accepts although a question step does not.
    result = decodeAs<PLQTextQuestionResult>(
        R"({"_class":"PLQTextQuestionResult","noAnswer_textAnswer":{"_class":"PLQDontKnowAnswer"},"textAnswer":"x"})");
    ASSERT_TRUE(result);
    EXPECT_TRUE(fnd::isEqual(result->textAnswer, fnd::makeString("x")));
}

// Texts through the context.

class AppendingInterpolator : public PLQESerializationStringInterpolator {
public:
    // Each pass leaves one more "+" behind, so the number of plus signs tells how often a text was
    // run through the interpolator.
    std::string interpolatedStringForString(const std::string& string) const override { return string + "+"; }
};

// The dictionary deliberately has an entry for "q1". If identifiers were translated like other
// strings, the step would come out as "translated", and results could no longer be matched to it.
TEST(PLQESerializerLocalization, TextsAreTranslatedButNeverTheIdentifier) {
    auto localizer = std::make_shared<PLQESerializationDictionaryLocalizer>(
        std::map<std::string, std::string>{{"Hello", "Bonjour"}, {"q1", "translated"}, {"Empty", ""}, {"A", "Ah"}});
    // Only the localizer is given. The other services may be null, and decoding then skips what
    // they would do.
    auto context = std::make_shared<PLQESerializationContext>(localizer, nullptr, nullptr, nullptr);
    auto step = decodeAs<PLQQuestionStep>(
        R"({"_class":"PLQQuestionStep","identifier":"q1","title":"Hello","text":"Empty",
            "answerFormat":{"_class":"PLQTextChoiceAnswerFormat","textChoices":[{"_class":"PLQTextChoice",
            "text":"A","value":"A"}]}})",
        context);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->identifier(), "q1");
    EXPECT_EQ(step->title, "Bonjour");
    EXPECT_EQ(step->text, "Empty");
    auto choices = std::dynamic_pointer_cast<PLQTextChoiceAnswerFormat>(step->answerFormat);
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->textChoices()[0]->text(), "Ah");
    // Any text read as a single value is finished, a choice's value included.
    EXPECT_TRUE(fnd::isEqual(choices->textChoices()[0]->value(), fnd::makeString("Ah")));
}

// The getter that reads a string from the JSON finishes it once, and properties assigned after
// construction are finished again on the way in. So "T", consumed by the initialiser, becomes
// "T+", while "D" becomes "D++". An interpolator whose output changes when applied again will
// therefore show a difference between the two kinds of property.
TEST(PLQESerializerLocalization, TextsSetAfterCreationAreFinishedWhenReadAndWhenSet) {
    auto context = std::make_shared<PLQESerializationContext>(nullptr, nullptr,
                                                              std::make_shared<AppendingInterpolator>(), nullptr);
    auto item =
        decodeAs<PLQFormItem>(R"({"_class":"PLQFormItem","identifier":"i","text":"T","detailText":"D"})", context);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->identifier(), "i");
    EXPECT_EQ(item->text(), "T+");      // read by the initialiser
    EXPECT_EQ(item->detailText, "D++"); // read, then set
    // Strings inside an array are not finished at all, so the icon name keeps its exact spelling
    // and gets no plus sign.
    auto table =
        decodeAs<PLQTableStep>(R"({"_class":"PLQTableStep","identifier":"t","bulletIconNames":["star"]})", context);
    ASSERT_TRUE(table && table->bulletIconNames);
    EXPECT_EQ((*table->bulletIconNames)[0]->value(), "star");
}

TEST(PLQESerializerLocalization, BundleLocalizerAndInjector) {
    auto bundle = fnd::Bundle::framework();
    ASSERT_TRUE(bundle);
    // The table name decides which strings file is searched. A key that isn't found comes back
    // unchanged, and a known one is compared with the bundle's own lookup so that no translated
    // text is fixed here.
    PLQESerializationBundleLocalizer localizer(bundle, "Pollaris");
    EXPECT_EQ(localizer.localizedStringForString("NO_SUCH_KEY_ANYWHERE"), "NO_SUCH_KEY_ANYWHERE");
    EXPECT_EQ(localizer.localizedStringForString("BOOL_YES"), bundle->localizedString("BOOL_YES", "", "Pollaris"));

    // Modifiers are keyed by "Class.property". The last number selects how the value is used: with
    // 1 it replaces the text as it stands, and with 0 it is taken as a file name and becomes a
    // full path inside the bundle. A key without a dot matches nothing here and does no harm to
    // the others.
    auto context = std::make_shared<PLQESerializationContext>(
        bundle, "Pollaris",
        std::vector<PLQESerializationPropertyModifier>{{"PLQQuestionStep.title", Json("Forced"), 1},
                                                       {"PLQQuestionStep.text", Json("file.txt"), 0},
                                                       {"nodot", Json("x"), 1}});
    auto step = decodeAs<PLQQuestionStep>(R"({"_class":"PLQQuestionStep","identifier":"q","title":"Own",
        "text":"x"})",
                                          context);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->title, "Forced");
    EXPECT_EQ(step->text, (bundle->bundlePath() / "file.txt").string());
    // A modifier only replaces a value that the JSON supplies. With no title in the definition,
    // none is injected.
    step = decodeAs<PLQQuestionStep>(R"({"_class":"PLQQuestionStep","identifier":"q"})", context);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->title);
    // The class part of the key has to match, so the title of an instruction step is left alone
    // although the property has the same name.
    auto other =
        decodeAs<PLQInstructionStep>(R"({"_class":"PLQInstructionStep","identifier":"i","title":"Own"})", context);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->title, "Own");
}

// Failures.

TEST(PLQESerializerFailures, ReasonsNestOneLinePerLevel) {
    // The wrong class sits two levels down, in the answer format of a form item. Each enclosing
    // property puts its own line in front of the reason it received and keeps the inner error as
    // the underlying one. Walking down the chain therefore drops one leading line per step, from
    // three lines to one.
    auto decoded = PLQESerializer::objectFromJSONObject(Json::parse(
        R"({"_class":"PLQFormStep","identifier":"f","formItems":[{"_class":"PLQFormItem","identifier":"a",
            "answerFormat":{"_class":"PLQFormStep","identifier":"x"}}]})"));
    ASSERT_FALSE(decoded);
    const fnd::Error& error = decoded.error();
    EXPECT_EQ(error.domain(), "PLQESerializationErrorDomain");
    EXPECT_EQ(error.code(), 1001);
    EXPECT_EQ(error.localizedFailureReason(), "Could not convert 'formItems' to array of class PLQFormItem:\n"
                                              "Could not convert 'answerFormat':\n"
                                              "Expected subclass of PLQAnswerFormat but got PLQFormStep");
    ASSERT_TRUE(error.underlyingError());
    EXPECT_EQ(error.underlyingError()->localizedFailureReason(),
              "Could not convert 'answerFormat':\nExpected subclass of PLQAnswerFormat but got PLQFormStep");
    ASSERT_TRUE(error.underlyingError()->underlyingError());
    EXPECT_EQ(error.underlyingError()->underlyingError()->localizedFailureReason(),
              "Expected subclass of PLQAnswerFormat but got PLQFormStep");
    // The innermost error was raised by the class check itself, so nothing lies beneath it and the
    // chain ends here.
    EXPECT_FALSE(error.underlyingError()->underlyingError()->underlyingError());
}

// In the reasons, "(null)" stands for a class that was not asked for at the top level, or for a
// _class that is missing or not a string. Problems with a property's JSON are prefixed with its
// name, and for arrays with the element class as well. Reasons raised by the object's own checks,
// such as "identifier cannot be nil." or the date and number range messages, come through without
// a prefix.
TEST(PLQESerializerFailures, HostileDefinitionsEndInErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1,2]", "Unexpected input of class Array for (null)"},
        {R"("PLQStep")", "Unexpected input of class String for (null)"},
        {"null", "Unexpected input of class Null for (null)"},
        {R"({"_class":"NoSuchClass"})", "Expected subclass of (null) but got NoSuchClass"},
        {R"({"identifier":"x"})", "Expected subclass of (null) but got (null)"},
        {R"({"_class":42})", "Expected subclass of (null) but got (null)"},
        {R"({"_class":"PLQChoiceAnswerFormatHelper"})",
         "Expected subclass of (null) but got PLQChoiceAnswerFormatHelper"},
        {R"({"_class":"PLQQuestionStep","identifier":"q","answerFormat":{"_class":"PLQFormStep","identifier":"f"}})",
         "Could not convert 'answerFormat':\nExpected subclass of PLQAnswerFormat but got PLQFormStep"},
        {R"({"_class":"PLQQuestionStep","identifier":"q","optional":"yes"})",
         "Could not convert 'optional':\nUnexpected input of class String for Number"},
        {R"({"_class":"PLQQuestionStep","identifier":"q","title":7})",
         "Could not convert 'title':\nUnexpected input of class Number for String"},
        {R"({"_class":"PLQQuestionStep","identifier":"q","bodyItems":["text"]})",
         "Could not convert 'bodyItems' to array of class PLQBodyItem:\nUnexpected input of class String for "
         "PLQBodyItem"},
        {R"({"_class":"PLQQuestionStep","title":"no identifier"})", "identifier cannot be nil."},
        {R"({"_class":"PLQQuestionStep","identifier":5})",
         "Could not convert 'identifier':\nUnexpected input of class Number for String"},
        {R"({"_class":"PLQDateAnswerFormat","minimumDate":"2024-12-31T00:00:00+0000",
            "maximumDate":"2024-01-01T00:00:00+0000"})",
         "Minimum date should be before the maximum date"},
        {R"({"_class":"PLQNumericAnswerFormat","minimum":10,"maximum":1})",
         "Expect maximumValue larger than minimumValue"},
        {R"({"_class":"PLQValuePickerAnswerFormat","textChoices":[{"_class":"PLQImageChoice","text":"x"}]})",
         "Could not convert 'textChoices' to array of class PLQTextChoice:\nExpected subclass of PLQTextChoice but "
         "got PLQImageChoice"},
        {R"({"_class":"PLQRequestPermissionsStep","identifier":"p","permissionTypes":[{"_class":"PLQPermissionType"}]})",
         "Could not convert 'permissionTypes' to array of class PLQPermissionType:\nExpected subclass of "
         "PLQPermissionType but got PLQPermissionType"},
        {R"({"_class":"PLQLocationQuestionResult","locationAnswer":{"_class":"PLQTextChoice","text":"x"}})",
         "Could not convert 'locationAnswer':\nExpected subclass of PLQLocation but got PLQTextChoice"},
        {R"({"_class":"PLQTextChoice","text":"x","exclusive":"sometimes"})",
         "Could not convert 'exclusive':\nUnexpected input of class String for Number"},
        {R"({"_class":"PLQMultipleValuePickerAnswerFormat","valuePickers":[{"_class":"PLQValuePickerAnswerFormat",
            "textChoices":[{"_class":"PLQTextChoice","text":"a","value":{"_class":"NoSuchClass"}}]}],
            "separator":["/"]})",
         "Could not convert 'separator':\nUnexpected input of class Array for String"},
    };
    // The helper returns a std::string, so the comparison is by content and not by pointer. The
    // JSON is printed with a mismatch because the rows carry no names.
    for (const auto& [json, reason] : cases) {
        EXPECT_EQ(decodingFailure(json), reason) << json;
    }
}

// Only the kind of a JSON value is an error, not its size. Negative, fractional and huge numbers
// (18446744073709551615 is the largest unsigned 64-bit value) must still give an object. What the
// properties end up holding is left open on purpose by these checks, which look only for a
// non-null result.
TEST(PLQESerializerFailures, OutOfRangeNumbersDecodeWithoutHarm) {
    const char* cases[] = {
        R"({"_class":"PLQStep","identifier":"s","headerTextAlignment":1e300,"imageContentMode":-5})",
        R"({"_class":"PLQVideoInstructionStep","identifier":"v","thumbnailTime":-1})",
        R"({"_class":"PLQBodyItem","bodyItemStyle":1e20,"useCardStyle":2.5})",
        R"({"_class":"PLQTextAnswerFormat","maximumLength":-3,"keyboardType":18446744073709551615})",
        R"({"_class":"PLQTextChoiceAnswerFormat","style":"multipleChoice","textChoices":[]})",
    };
    for (const char* json : cases) {
        // Starts as a success holding null, so if the decode throws, the check for a non-null
        // object fails as well.
        std::expected<fnd::Id, fnd::Error> decoded;
        EXPECT_NO_THROW(decoded = PLQESerializer::objectFromJSONObject(Json::parse(json)));
        EXPECT_TRUE(decoded && *decoded) << json << " " << failureReason(decoded);
    }
    // The counterpart to the rows above: a string where a number belongs is refused and named in
    // the reason.
    EXPECT_EQ(decodingFailure(R"({"_class":"PLQVideoCaptureStep","identifier":"v","duration":"long"})"),
              "Could not convert 'duration':\nUnexpected input of class String for Number");
}

// The table normally filters out wrong types before a setter sees them. Registering the property
// as a string lets "on" through that filter, so the setter is the one to object, and its exception
// has to come back as an error value.
TEST(PLQESerializerFailures, ExceptionsRaisedWhileSettingBecomeErrors) {
    // A value of the right JSON kind for the table but of the wrong class for the property.
    PLQESerializer::registerSerializableClassPropertyName("useCardView", PLQQuestionStep::staticClass(),
                                                          &fnd::String::staticClass(), &fnd::Object::staticClass(),
                                                          true, nullptr, nullptr, false);
    auto reason = decodingFailure(R"({"_class":"PLQQuestionStep","identifier":"q","useCardView":"on"})");
    // Only the property name is looked for, because the rest of the text comes from whatever
    // raised the exception.
    EXPECT_NE(reason.find("useCardView"), std::string::npos) << reason;
    // Registering the same name again replaces the entry. Without this the number type would stay
    // lost for later tests in the same process, and the decode that follows proves that it is
    // back.
    PLQESerializer::registerSerializableClassPropertyName("useCardView", PLQQuestionStep::staticClass(),
                                                          &fnd::Number::staticClass(), &fnd::Object::staticClass(),
                                                          true, nullptr, nullptr, false);
    auto step = decodeAs<PLQQuestionStep>(R"({"_class":"PLQQuestionStep","identifier":"q","useCardView":false})");
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->useCardView);
}

// Encoding, data and registration.

TEST(PLQESerializerEncoding, PlainValuesAndData) {
    // Plain containers turn into plain JSON, with no _class entry, and a boolean stays true
    // instead of becoming 1.
    auto dictionary = fnd::Dictionary::of(
        {{"a", fnd::Number::boolean(true)}, {"b", fnd::Array::of({fnd::Number::integer(2), fnd::makeString("x")})}});
    EXPECT_EQ(PLQESerializer::JSONObjectForObject(dictionary), Json::parse(R"({"a":true,"b":[2,"x"]})"));
    EXPECT_FALSE(PLQESerializer::JSONObjectForObject(nullptr));

    auto step = PLQQuestionStep::create("q");
    step->title = "T";
    auto data = PLQESerializer::JSONDataForObject(step);
    ASSERT_TRUE(data);
    // The full trip through bytes must give an equal step. The double dereference below goes first
    // through the expected and then through the object pointer, which is why both are asserted.
    auto decoded = PLQESerializer::objectFromJSONData(*data);
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_TRUE(step->isEqual(**decoded));

    // A JSON null read from data is a success without an object. The same null passed as a parsed
    // value to objectFromJSONObject is an error, so the two entry points differ here.
    auto nothing = PLQESerializer::objectFromJSONData(dataOf("null"));
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
    // Truncated JSON is reported through the result, and the parser's exception does not escape.
    EXPECT_FALSE(PLQESerializer::objectFromJSONData(dataOf("{")));
}

TEST(PLQESerializerRegistration, PropertiesListAndRegisteredClasses) {
    auto names = PLQESerializer::serializedPropertiesForClass(PLQConfirmTextAnswerFormat::staticClass());
    // The repeated maximumLength is intended: the list is not freed of duplicates when a property
    // has more than one entry along the class chain. The order is pinned as well.
    std::vector<std::string> expectedStart{"originalItemIdentifier", "errorMessage", "maximumLength", "maximumLength"};
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    ASSERT_GE(names.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), expectedStart);
    EXPECT_EQ(names.back(), "customDontKnowButtonText");

    const fnd::Class& cls = PLQCustomStep::staticClass();
    // The initialiser gets the raw JSON and a getter for reading keys through the table. A missing
    // identifier makes the getter's result cast to null, which is passed on as nullopt so that the
    // step itself decides what to do about it.
    PLQESerializer::registerSerializableClass(cls, [](const Json& json, const PLQEPropertyGetter& get) -> fnd::Id {
        auto identifier = std::dynamic_pointer_cast<fnd::String>(get(json, "identifier"));
        return PLQCustomStep::customStepWithIdentifier(identifier ? std::optional(identifier->value()) : std::nullopt,
                                                       nullptr);
    });
    PLQESerializer::registerSerializableClassPropertyName("pinNavigationContainer", cls, &fnd::Number::staticClass(),
                                                          &fnd::Object::staticClass(), true, nullptr, nullptr, false);
    // The title was not registered for this class, yet it is decoded, because the entries of the
    // ancestor classes apply too.
    auto step = decodeAs<PLQCustomStep>(
        R"({"_class":"PLQCustomStep","identifier":"c","title":"T","pinNavigationContainer":true})");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->title, "T");
    EXPECT_TRUE(step->pinNavigationContainer);

    // A skipped property is written neither for its class nor for its ancestors' entries.
    PLQESerializer::registerSerializableClassPropertyName("title", cls, &fnd::String::staticClass(),
                                                          &fnd::Object::staticClass(), true, nullptr, nullptr, true);
    // The step still holds the title "T", so its absence from the output can only come from the
    // skip flag, the last argument above.
    auto encoded = PLQESerializer::JSONObjectForObject(step);
    ASSERT_TRUE(encoded);
    EXPECT_FALSE(encoded->contains("title"));
    EXPECT_TRUE((*encoded)["pinNavigationContainer"].get<bool>());
    // Removes the whole class entry by name, with its properties, so that later tests don't find
    // the initialiser or the skipped title.
    PLQESerializationEncodingTable().erase("PLQCustomStep");
}

} // namespace
} // namespace pollaris

namespace pollaris {
namespace {

// A fatal assertion in a helper only leaves the helper, so the calling test goes on and fails
// later, when the image can't be found.
void writeImage(const std::filesystem::path& path, const std::shared_ptr<ui::Image>& image) {
    auto png = image->pngData();
    ASSERT_TRUE(png);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before it is read. Binary mode prevents newline translation, which would corrupt
    // the PNG on some platforms.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST(PLQESerializerImageProvider, BundleProviderFindsSymbolsThenTheIdiomsImage) {
    testsupport::TempDirectory directory;
    // The two files differ only in brightness, 10 against 250, so the red channel of one pixel
    // tells which was loaded.
    writeImage(directory.path() / "badge.png", testing::solidImage(10));
    writeImage(directory.path() / "badge~pad.png", testing::solidImage(250));
    PLQESerializationBundleImageProvider provider(fnd::Bundle::create(directory.path()));

    // The provider takes no idiom as an argument but follows the current traits. The scoped object
    // makes the pad traits current until the test ends, so it has to exist before the first
    // lookup.
    ui::TraitCollection pad;
    pad.userInterfaceIdiom = ui::UserInterfaceIdiom::pad;
    ui::ScopedTraitCollection scoped(pad);
    auto badge = provider.imageForReference(Json{{"imageName", "badge"}});
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->bitmap().pixel(0, 0).red, 250); // the pad variant, not badge.png

    // The symbol name is taken from the list at run time, so no particular symbol has to exist.
    // Calling front() on an empty list would be undefined, hence the fatal check.
    ASSERT_FALSE(ui::Image::systemSymbolNames().empty());
    auto symbol = provider.imageForReference(Json{{"imageName", ui::Image::systemSymbolNames().front()}});
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isSymbolImage());

    EXPECT_FALSE(provider.imageForReference(Json{{"imageName", "missing"}}));
    // A reference must be an object with an imageName. The bare string is refused although a badge
    // image exists.
    EXPECT_FALSE(provider.imageForReference(Json("badge")));
    EXPECT_EQ(provider.referenceBySavingImage(badge), (Json{{"imageName", ""}}));
}

} // namespace
} // namespace pollaris
