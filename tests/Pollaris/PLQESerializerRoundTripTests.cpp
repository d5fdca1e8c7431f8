/*
 * Takes one JSON sample per serializable class through decoding, encoding and decoding again, and
 * checks that no value of the sample is lost and that both decoded objects are equal. The samples
 * drive a parameterized test, so each class passes or fails under its own name. A separate test
 * ties the samples to the encoding table: a class in the table without a sample fails there, and
 * so does an entry naming a property its class lacks. The sample is compared with the output in
 * one direction, because encoding may add keys.
 */
#include "PLQESerializerTestSupport.h"
#include "Pollaris/Common/Model/PLQESerializerTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pollaris {
namespace {

using testing::failureReason;
using testing::imageContext;

// One sample: the JSON text to decode and the class name expected of the result. The name also
// becomes the suffix of the generated test, so it must be unique in the array and keep to the
// ASCII letters, digits and underscores that GoogleTest accepts. A class added to the encoding
// table needs an entry here too. Both pointers refer to string literals, which live as long as the
// program, so copying a Fixture is cheap and leaves nothing to free.
struct Fixture {
    const char* className;
    const char* json;
};

// Every property of every class set to a value other than its default.
const Fixture fixtures[] = {
    {"PLQResultSelector", R"({"_class":"PLQResultSelector","taskIdentifier":"t","stepIdentifier":"s",
        "resultIdentifier":"r"})"},
    {"PLQStep", R"({"_class":"PLQStep","identifier":"s1","optional":true,"title":"T","text":"X","detailText":"D",
        "headerTextAlignment":1,"footnote":"F","shouldTintImages":true,"useSurveyMode":true,
        "bodyItems":[{"_class":"PLQBodyItem","text":"b"}],"imageContentMode":2,"iconImage":{"imageName":"icon"},
        "auxiliaryImage":{"imageName":"aux"},"image":{"imageName":"main"},"bodyItemTextAlignment":2,
        "buildInBodyItems":true,"useExtendedPadding":true})"},
    {"PLQBodyItem", R"({"_class":"PLQBodyItem","text":"T","detailText":"D","bodyItemStyle":1,
        "image":{"imageName":"i"},"learnMoreItem":{"_class":"PLQLearnMoreItem","text":"more"},"useCardStyle":true,
        "useSecondaryColor":true})"},
    {"PLQPDFViewerStep", R"({"_class":"PLQPDFViewerStep","identifier":"p","pdfURL":"https://example.com/a.pdf",
        "actionBarOption":5})"},
    {"PLQWaitStep", R"({"_class":"PLQWaitStep","identifier":"w","indicatorType":1})"},
    {"PLQQuestionStep", R"({"_class":"PLQQuestionStep","identifier":"q","title":"Q",
        "answerFormat":{"_class":"PLQTextAnswerFormat","maximumLength":5},"placeholder":"P","question":"Why?",
        "useCardView":false,"learnMoreItem":{"_class":"PLQLearnMoreItem","text":"L"},"tagText":"tag"})"},
    {"PLQInstructionStep", R"({"_class":"PLQInstructionStep","identifier":"i","detailText":"D","footnote":"F",
        "centerImageVertically":true})"},
    {"PLQLearnMoreInstructionStep", R"({"_class":"PLQLearnMoreInstructionStep","identifier":"l","title":"T"})"},
    {"PLQLearnMoreItem", R"({"_class":"PLQLearnMoreItem","text":"T",
        "learnMoreInstructionStep":{"_class":"PLQLearnMoreInstructionStep","identifier":"l","text":"X"}})"},
    {"PLQCompletionStep", R"({"_class":"PLQCompletionStep","identifier":"c","title":"Done"})"},
    {"PLQSignatureStep", R"({"_class":"PLQSignatureStep","identifier":"sig","title":"Sign"})"},
    {"PLQVideoInstructionStep", R"({"_class":"PLQVideoInstructionStep","identifier":"v",
        "videoURL":"https://example.com/v.mp4","thumbnailTime":3,"detailText":"D","centerImageVertically":true})"},
    {"PLQWebViewStep", R"({"_class":"PLQWebViewStep","identifier":"web","html":"<p>Hi</p>","customCSS":"p{}",
        "showSignatureAfterContent":true})"},
    {"PLQWebViewStepResult", R"({"_class":"PLQWebViewStepResult","identifier":"web",
        "startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","result":"posted"})"},
    {"PLQImageCaptureStep", R"({"_class":"PLQImageCaptureStep","identifier":"cap",
        "templateImageInsets":{"top":1.0,"left":2.0,"bottom":3.0,"right":4.5},"accessibilityHint":"H",
        "accessibilityInstructions":"I","captureRaw":true,"templateImage":{"imageName":"frame"},
        "devicePosition":2})"},
    {"PLQVideoCaptureStep", R"({"_class":"PLQVideoCaptureStep","identifier":"vid",
        "templateImageInsets":{"top":5.0,"left":0.0,"bottom":0.0,"right":0.0},"duration":30,"audioMute":true,
        "torchMode":1,"devicePosition":2,"accessibilityHint":"H","accessibilityInstructions":"I",
        "templateImage":{"imageName":"frame"}})"},
    {"PLQTableStep", R"({"_class":"PLQTableStep","identifier":"tab","items":["a",{"k":1},2],"isBulleted":true,
        "bulletIconNames":["star","heart"],"allowsSelection":true,"bulletType":2,"pinNavigationContainer":true})"},
    {"PLQRequestPermissionsStep", R"({"_class":"PLQRequestPermissionsStep","identifier":"perm",
        "permissionTypes":[]})"},
    {"PLQFormStep", R"({"_class":"PLQFormStep","identifier":"f","formItems":[{"_class":"PLQFormItem",
        "identifier":"a","text":"A","answerFormat":{"_class":"PLQBooleanAnswerFormat"}}],"footnote":"F",
        "useCardView":false,"footerText":"Foot","cardViewStyle":1})"},
    {"PLQFormItem", R"({"_class":"PLQFormItem","identifier":"fi","optional":false,"showsProgress":false,
        "text":"T","detailText":"D","placeholder":"P","answerFormat":{"_class":"PLQLocationAnswerFormat"},
        "learnMoreItem":{"_class":"PLQLearnMoreItem","text":"L"},"tagText":"tag"})"},
    {"PLQAnswerFormat", R"({"_class":"PLQAnswerFormat","showDontKnowButton":true,
        "customDontKnowButtonText":"No idea"})"},
    {"PLQDontKnowAnswer", R"({"_class":"PLQDontKnowAnswer"})"},
    {"PLQValuePickerAnswerFormat", R"({"_class":"PLQValuePickerAnswerFormat","textChoices":[
        {"_class":"PLQTextChoice","text":"A","value":1},{"_class":"PLQTextChoice","text":"B","value":2}]})"},
    {"PLQMultipleValuePickerAnswerFormat", R"({"_class":"PLQMultipleValuePickerAnswerFormat","separator":"/",
        "valuePickers":[{"_class":"PLQValuePickerAnswerFormat","textChoices":[
        {"_class":"PLQTextChoice","text":"A","value":"a"}]}]})"},
    {"PLQTextChoiceAnswerFormat", R"({"_class":"PLQTextChoiceAnswerFormat","style":"multipleChoice",
        "textChoices":[{"_class":"PLQTextChoice","text":"A","value":1},
        {"_class":"PLQTextChoiceOther","text":"Other","value":"o","textViewPlaceholderText":"Say"}]})"},
    {"PLQTextChoice", R"({"_class":"PLQTextChoice","text":"T","value":{"k":[1,"x"]},"detailText":"D",
        "exclusive":true})"},
    {"PLQTextChoiceOther", R"({"_class":"PLQTextChoiceOther","text":"T","value":3,"detailText":"D",
        "exclusive":true,"textViewPlaceholderText":"P","textViewInputOptional":true,"textViewStartsHidden":true})"},
    {"PLQImageChoice", R"({"_class":"PLQImageChoice","text":"T","value":"v","normalStateImage":{"imageName":"n"},
        "selectedStateImage":{"imageName":"s"}})"},
    {"PLQTimeOfDayAnswerFormat", R"({"_class":"PLQTimeOfDayAnswerFormat","defaultComponents":"09:05",
        "minuteInterval":5})"},
    {"PLQDateAnswerFormat", R"({"_class":"PLQDateAnswerFormat","style":"date","calendar":"gregorian",
        "minimumDate":"2024-01-01T00:00:00+0000","maximumDate":"2024-12-31T00:00:00+0000",
        "defaultDate":"2024-06-01T00:00:00+0000","minuteInterval":15})"},
    {"PLQNumericAnswerFormat", R"({"_class":"PLQNumericAnswerFormat","style":"integer","unit":"kg","minimum":1,
        "maximum":10,"maximumFractionDigits":0,"defaultNumericAnswer":5,"hideUnitWhenAnswerIsEmpty":true,
        "placeholder":"P"})"},
    {"PLQTextAnswerFormat", R"({"_class":"PLQTextAnswerFormat","maximumLength":20,
        "validationRegularExpression":{"pattern":"^a+$","options":["NSRegularExpressionCaseInsensitive"]},
        "invalidMessage":"Bad","defaultTextAnswer":"aa","autocapitalizationType":1,"autocorrectionType":1,
        "spellCheckingType":1,"keyboardType":7,"multipleLines":false,"hideClearButton":true,
        "hideCharacterCountLabel":true,"secureTextEntry":true,"textContentType":"username",
        "passwordRules":{"rules":"minlength: 8;"},"placeholder":"P"})"},
    {"PLQEmailAnswerFormat", R"({"_class":"PLQEmailAnswerFormat","usernameField":true,
        "showDontKnowButton":true})"},
    {"PLQConfirmTextAnswerFormat", R"({"_class":"PLQConfirmTextAnswerFormat","originalItemIdentifier":"pw",
        "errorMessage":"Differs","maximumLength":10})"},
    {"PLQBooleanAnswerFormat", R"({"_class":"PLQBooleanAnswerFormat","yes":"Ja","no":"Nein"})"},
    {"PLQLocationAnswerFormat", R"({"_class":"PLQLocationAnswerFormat","useCurrentLocation":false,
        "placeholder":"Where"})"},
    {"PLQCurrencyAnswerFormat", R"({"_class":"PLQCurrencyAnswerFormat","localeIdentifier":"de_CH",
        "currencyCode":"CHF","hideUnitWhenAnswerIsEmpty":true,"placeholder":"P"})"},
    {"PLQResult", R"({"_class":"PLQResult","identifier":"r","startDate":"2024-03-01T12:30:05+0000",
        "endDate":"2024-03-01T12:31:00+0000","userInfo":{"k":"v","n":[1,2]}})"},
    {"PLQQuestionResult",
     R"({"_class":"PLQQuestionResult","identifier":"q","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","questionType":7})"},
    {"PLQChoiceQuestionResult",
     R"({"_class":"PLQChoiceQuestionResult","identifier":"c","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "choiceAnswers":[1,"two"]})"},
    {"PLQMultipleComponentQuestionResult",
     R"({"_class":"PLQMultipleComponentQuestionResult","identifier":"m","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "componentsAnswer":["a","b"],"separator":"-"})"},
    {"PLQBooleanQuestionResult",
     R"({"_class":"PLQBooleanQuestionResult","identifier":"b","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "booleanAnswer":true})"},
    {"PLQTextQuestionResult",
     R"({"_class":"PLQTextQuestionResult","identifier":"t","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","textAnswer":"hi"})"},
    {"PLQNumericQuestionResult",
     R"({"_class":"PLQNumericQuestionResult","identifier":"n","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","numericAnswer":2.5,
        "unit":"kg"})"},
    {"PLQTimeOfDayQuestionResult",
     R"({"_class":"PLQTimeOfDayQuestionResult","identifier":"t","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "dateComponentsAnswer":"09:05"})"},
    {"PLQDateQuestionResult",
     R"({"_class":"PLQDateQuestionResult","identifier":"d","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "dateAnswer":"2024-03-01T12:30:05+0000","calendar":"gregorian","timeZone":3600})"},
    {"PLQLocation", R"({"_class":"PLQLocation","userInput":"Home","postalAddress":{"city":"Bern",
        "street":"Main 1"},"coordinate":{"latitude":46.5,"longitude":7.25},"region":{"coordinate":
        {"latitude":46.5,"longitude":7.25},"radius":100.0,"identifier":"r1"}})"},
    {"PLQLocationQuestionResult",
     R"({"_class":"PLQLocationQuestionResult","identifier":"l","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "locationAnswer":{"_class":"PLQLocation","userInput":"Here","coordinate":{"latitude":1.5,
        "longitude":2.5}}})"},
    {"PLQCollectionResult",
     R"({"_class":"PLQCollectionResult","identifier":"c","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","results":[
        {"_class":"PLQTextQuestionResult","identifier":"t","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","textAnswer":"x"}]})"},
    {"PLQStepResult",
     R"({"_class":"PLQStepResult","identifier":"s","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","enabledAssistiveTechnology":"voice",
        "isPreviousResult":true,"results":[{"_class":"PLQBooleanQuestionResult","identifier":"b","startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000",
        "booleanAnswer":false}]})"},
    {"PLQVideoInstructionStepResult", R"({"_class":"PLQVideoInstructionStepResult","identifier":"v",
        "startDate":"2024-03-01T12:30:05+0000","endDate":"2024-03-01T12:31:00+0000","playbackStoppedTime":12.5,
        "playbackCompleted":true})"},
};

// The instant a date text names; dates are written in the device's zone, so the same instant may come back with
// another offset.
std::optional<double> instantOf(const fnd::Json& text) {
    // Also serves as the test of whether a value is a date at all: a value that is not a string,
    // or a string the parser turns down, gives nullopt. For example, "2024-03-01T12:30:05+0000"
    // and "2024-03-01T13:30:05+0100" differ as text but name the same number of seconds since
    // 1970.
    auto string = fnd::jsonString(text);
    auto date = string ? PLQEDateFromStringISO8601(*string) : std::nullopt;
    return date ? std::optional<double>(date->timeIntervalSince1970()) : std::nullopt;
}

// Every key of the fixture comes back with the same value (dates as the same instant); nested objects may gain keys
// for their defaults.
void expectWithin(const fnd::Json& fixture, const fnd::Json& encoded, const std::string& path) {
    // Walks the fixture, not the output, so extra keys in the output go unnoticed at each level.
    // The path grows with the recursion and shows up in failure messages: the text of the first
    // body item of a step is reported as PLQStep.bodyItems[0].text.
    if (fixture.is_object()) {
        ASSERT_TRUE(encoded.is_object()) << path;
        for (const auto& [key, value] : fixture.items()) {
            // Must come before the lookup in the next line, which relies on the key being there.
            // An ASSERT returns from the current call only, so a missing key stops the checks of
            // this object while the callers go on with its siblings.
            ASSERT_TRUE(encoded.contains(key)) << path << "." << key << " in " << encoded.dump();
            expectWithin(value, encoded[key], path + "." + key);
        }
    } else if (fixture.is_array()) {
        ASSERT_TRUE(encoded.is_array()) << path;
        // Arrays get no such leeway: length and order must match, and an empty fixture array, such
        // as permissionTypes, must come back as an empty array. The check also keeps the index
        // below within the bounds of the output.
        ASSERT_EQ(fixture.size(), encoded.size()) << path;
        for (std::size_t i = 0; i < fixture.size(); ++i) {
            expectWithin(fixture[i], encoded[i], path + "[" + std::to_string(i) + "]");
        }
    } else if (auto instant = instantOf(fixture)) {
        EXPECT_EQ(instantOf(encoded), instant) << path << ": " << encoded.dump();
    } else {
        // Left for numbers, booleans, null and strings that are not dates, which must come back
        // unchanged.
        EXPECT_EQ(fixture, encoded) << path;
    }
}

// Needs no set-up of its own; the class exists to bind the Fixture parameter to the TEST_P below.
class PLQESerializerRoundTrip : public ::testing::TestWithParam<Fixture> {};

TEST_P(PLQESerializerRoundTrip, DecodesEncodesAndDecodesToAnEqualObject) {
    // The same context serves all four conversions. Its image provider remembers the images it
    // made, so encoding can turn an image back into its name and the second decoding gets the very
    // same image. With a fresh context per step, the provider would not recognise the images from
    // the first decoding.
    auto context = imageContext();
    auto fixture = fnd::Json::parse(GetParam().json);
    auto decoded = PLQESerializer::objectFromJSONObject(fixture, context);
    // Two separate checks: the first sees whether decoding reported an error and prints its
    // reason, the second whether the returned object is non-null. Both are ASSERTs because the
    // lines below dereference the result.
    ASSERT_TRUE(decoded) << failureReason(decoded);
    ASSERT_TRUE(*decoded);
    // Guards against the decoder settling for another class than the one named in "_class", which
    // comparing values alone might not reveal.
    EXPECT_EQ((*decoded)->objectClass().name(), GetParam().className);

    auto encoded = PLQESerializer::JSONObjectForObject(*decoded, context);
    ASSERT_TRUE(encoded);
    // Compares with the fixture rather than with the decoded object, so a property dropped while
    // decoding is caught as well. Two decoded objects that both lack it could still be equal.
    expectWithin(fixture, *encoded, GetParam().className);

    // Decodes the output, not the fixture again, so keys that encoding added for defaults must be
    // readable too.
    auto again = PLQESerializer::objectFromJSONObject(*encoded, context);
    ASSERT_TRUE(again) << failureReason(again);
    EXPECT_TRUE((*decoded)->isEqual(**again)) << encoded->dump();
    // The second encoding must match the first in full, added defaults included. This is stricter
    // than expectWithin and shows that the JSON settles after one round.
    EXPECT_EQ(PLQESerializer::JSONObjectForObject(*again, context), encoded);
}

// Makes one test per array element and names it after the class instead of its index, for example
// EveryClass/PLQESerializerRoundTrip.DecodesEncodesAndDecodesToAnEqualObject/PLQStep. A single
// class can then be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(EveryClass, PLQESerializerRoundTrip, ::testing::ValuesIn(fixtures),
                         [](const auto& info) { return std::string(info.param.className); });

// Keeps the table and the fixtures in step, which the round trip cannot do alone: a class without
// a fixture would simply not be run there.
TEST(PLQESerializerTable, EveryEntryHasAFixtureAndNamesPropertiesItsClassHas) {
    std::set<std::string> fixtureClasses;
    for (const auto& fixture : fixtures) {
        fixtureClasses.insert(fixture.className);
    }
    for (const auto& [name, entry] : PLQESerializationEncodingTable()) {
        // An EXPECT, so that one run lists all the classes still lacking a fixture.
        EXPECT_TRUE(fixtureClasses.contains(name)) << name;
        // An ASSERT, because the class is dereferenced from the next line on; a null class ends
        // the whole test here.
        ASSERT_TRUE(entry->entryClass) << name;
        EXPECT_EQ(entry->entryClass->name(), name);
        for (const auto& property : entry->properties) {
            // Properties are tied to their class by name as text, so a misspelt or renamed
            // property shows up here with its class and name instead of at compile time.
            EXPECT_TRUE(entry->entryClass->property(property->propertyName)) << name << "." << property->propertyName;
            // No property in the table may carry the skip flag.
            EXPECT_FALSE(property->skipSerialization);
        }
    }
    // Comparing the counts catches a class that one of the two lists has and the other lacks,
    // though not which one it is.
    EXPECT_EQ(PLQESerializer::serializableClasses().size(), PLQESerializationEncodingTable().size());
}

} // namespace
} // namespace pollaris
