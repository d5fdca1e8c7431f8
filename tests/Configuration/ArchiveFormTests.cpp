/*
 * Pins the archived form of the configuration values: which keys are written, in which order, and
 * what decoding makes of them. Values are built directly or by their definition readers, go
 * through encoded() to JSON and through decoded() back to a value, while hand-written JSON covers
 * refusals and defaults. The archive differs from the definition in places: nested free-form JSON
 * travels as base64 of its text, and a workflow id is written as text.
 */
#include "Configuration/LocationUploadServiceConfiguration.h"
#include "Configuration/Translation.h"
#include "Configuration/WorkflowData.h"
#include "Network/ServiceConfiguration.h"
#include "Session/Server.h"

#include "EncodedJson.h"
#include "FakeImageLoadingService.h"

#include <gtest/gtest.h>

using fnd::DecodingError;
using fnd::Json;

namespace {

using brivant::testing::encoded;

// T cannot be deduced from the argument and has to be named by the caller. A failure comes back as
// the error of the result, so tests can look at its kind and key.
template <class T> std::expected<T, DecodingError> decoded(const Json& json) {
    return fnd::JSONDecoder().decodeFromJson<T>(json);
}

// A literal matches this overload exactly and is parsed. Through the other one it would become a
// JSON string holding the text.
template <class T> std::expected<T, DecodingError> decoded(const char* text) {
    return decoded<T>(Json::parse(text));
}

// Builds the expected form of embedded JSON, for example "{}" becomes "e30=".
std::string base64(std::string_view text) {
    return fnd::base64EncodedString(fnd::dataFromString(text));
}

// Sets an image URL and a true back flag, so that a round trip which lost either would be noticed.
// The image service lives only for this call.
brivant::StepData sampleStep() {
    brivant::testing::FakeImageLoadingService images;
    return brivant::StepData::parse(Json::parse(R"({"type": "form", "identifier": "name", "uuid": "u-1",
                                                     "imageURL": "logo", "title": "Name", "disableBackOnNextStep": true})"),
                                    images, nullptr)
        .value();
}

} // namespace

TEST(ServerArchive, WritesIdAndAbsoluteUrlAndRefusesUrlTextThatDoesNotParse) {
    auto server = brivant::Server::parse(Json::parse(R"({"id": 3, "url": "https://api.example/v1"})")).value();
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(encoded(server).dump(), R"({"id":3,"url":"https://api.example/v1"})");
    // A result holding an error never equals a Server, so this also checks that decoding
    // succeeded.
    EXPECT_EQ(decoded<brivant::Server>(encoded(server)), server);

    // Here the key is present but its text is no URL, hence dataCorrupted. The object without an
    // id below reports keyNotFound instead.
    for (const char* text : {R"({"id": 3, "url": ""})", R"({"id": 3, "url": "https://a b"})"}) {
        SCOPED_TRACE(text);
        auto failed = decoded<brivant::Server>(text);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().kind, DecodingError::Kind::dataCorrupted);
    }
    EXPECT_EQ(decoded<brivant::Server>(R"({"url": "https://a.example"})").error().kind,
              DecodingError::Kind::keyNotFound);
}

TEST(ServiceConfigurationArchive, PropertiesTravelAsTheDataOfTheirJsonText) {
    brivant::ServiceConfiguration empty{"core", Json::object()};
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(encoded(empty), (Json{{"type", "core"}, {"properties", base64("{}")}}));
    EXPECT_EQ(decoded<brivant::ServiceConfiguration>(encoded(empty)), empty);

    brivant::ServiceConfiguration full{"queue", Json::parse(R"({"z": [1, "two", null], "a": {"b": false}})")};
    // The base64 depends on the exact text: no spaces, and "z" still before "a". Sorting the keys
    // or changing the spacing would alter the archived data.
    EXPECT_EQ(encoded(full)["properties"], base64(R"({"z":[1,"two",null],"a":{"b":false}})"));
    EXPECT_EQ(decoded<brivant::ServiceConfiguration>(encoded(full)), full);
}

// Three levels are told apart: text that is JSON but no object gives empty properties, text that
// is not JSON is an error, and so is a value that is not base64 or is missing.
TEST(ServiceConfigurationArchive, JsonThatIsNotAnObjectGivesEmptyPropertiesAndNonJsonFails) {
    for (const char* fragment : {"42", "[1]", R"("text")"}) {
        SCOPED_TRACE(fragment);
        auto configuration =
            decoded<brivant::ServiceConfiguration>(Json{{"type", "t"}, {"properties", base64(fragment)}});
        ASSERT_TRUE(configuration.has_value());
        EXPECT_EQ(configuration->properties, Json::object());
    }
    auto notJson = decoded<brivant::ServiceConfiguration>(Json{{"type", "t"}, {"properties", base64("{nope")}});
    ASSERT_FALSE(notJson.has_value());
    EXPECT_EQ(notJson.error().kind, DecodingError::Kind::dataCorrupted);
    EXPECT_FALSE(decoded<brivant::ServiceConfiguration>(R"({"type": "t", "properties": "not base64!"})").has_value());
    EXPECT_FALSE(decoded<brivant::ServiceConfiguration>(R"({"type": "t"})").has_value());
}

TEST(LocationUploadServiceConfigurationArchive, UsesPluginIdAndNestedProperties) {
    brivant::LocationUploadServiceConfiguration configuration{"geo", "{{base}}/locations", "post"};
    // The "{{base}}" placeholder is archived as it stands, without being replaced.
    EXPECT_EQ(encoded(configuration).dump(),
              R"({"pluginId":"geo","properties":{"url":"{{base}}/locations","method":"post"}})");
    EXPECT_EQ(decoded<brivant::LocationUploadServiceConfiguration>(encoded(configuration)), configuration);

    // The rows lack the method, the pluginId (given as "id") and the properties. The definition
    // reader answers a missing pluginId or properties with no configuration and no error, but
    // decoding fails.
    for (const char* text :
         {R"({"pluginId": "geo", "properties": {"url": "u"}})",
          R"({"id": "geo", "properties": {"url": "u", "method": "post"}})", R"({"pluginId": "geo"})"}) {
        SCOPED_TRACE(text);
        auto failed = decoded<brivant::LocationUploadServiceConfiguration>(text);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().kind, DecodingError::Kind::keyNotFound);
    }
}

TEST(TranslationArchive, UsesTheDefinitionKeysAllRequired) {
    // The inner values are id, from, to and locale id, in that order.
    brivant::TranslationLocale locale{"fr", {{1, "Hello", "Bonjour", 2}}};
    EXPECT_EQ(encoded(locale).dump(),
              R"({"language_id":"fr","translations":[{"id":1,"from":"Hello","to":"Bonjour","locale_id":2}]})");
    EXPECT_EQ(decoded<brivant::TranslationLocale>(encoded(locale)), locale);
    EXPECT_FALSE(decoded<brivant::Translation>(R"({"id": 1, "from": "a", "to": "b"})").has_value());
    EXPECT_FALSE(decoded<brivant::TranslationLocale>(R"({"language_id": "fr"})").has_value());
}

TEST(StepDataArchive, WritesTheKeysInOrderWithoutTheImageAndReadsTheContentBack) {
    brivant::StepData step = sampleStep();
    // An absent URL must still be written, as null, so the list of keys below stays the same with
    // or without one.
    step.imageURL.reset();
    Json json = encoded(step);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"type", "identifier", "uuid", "imageURL", "content", "disableBackOnNextStep"}));
    EXPECT_TRUE(json["imageURL"].is_null());
    EXPECT_EQ(json["content"], base64(step.content.dump()));
    EXPECT_EQ(json["disableBackOnNextStep"], true);

    auto withImage = sampleStep();
    auto back = decoded<brivant::StepData>(encoded(withImage));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, "form");
    EXPECT_EQ(back->identifier, "name");
    EXPECT_EQ(back->uuid, "u-1");
    EXPECT_EQ(back->imageURL, "logo");
    // No key of the archive holds the image, so it cannot come back, although its URL does.
    EXPECT_EQ(back->image, nullptr);
    EXPECT_EQ(back->content, withImage.content);
    EXPECT_TRUE(back->disableBackOnNextStep);
}

// Text counts only when it reads "true" in any case. A number, null or another text is no error:
// the step still decodes, with the flag false.
TEST(StepDataArchive, DisableBackAcceptsBooleansThenTrueTextOtherwiseFalse) {
    const std::pair<Json, bool> cases[] = {
        {true, true}, {false, false}, {"TRUE", true}, {"yes", false}, {1, false}, {nullptr, false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        Json json{{"type", "t"}, {"identifier", "i"}, {"uuid", "u"}, {"content", base64("{}")}};
        json["disableBackOnNextStep"] = value;
        auto step = decoded<brivant::StepData>(json);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->disableBackOnNextStep, expected);
    }
    // Also leaves out imageURL, which reads as absent, and gives content that is an array, which
    // becomes an empty object.
    Json missing{{"type", "t"}, {"identifier", "i"}, {"uuid", "u"}, {"content", base64("[1]")}};
    auto step = decoded<brivant::StepData>(missing);
    ASSERT_TRUE(step.has_value());
    EXPECT_FALSE(step->disableBackOnNextStep);
    EXPECT_EQ(step->imageURL, std::nullopt);
    EXPECT_EQ(step->content, Json::object());
}

TEST(StepDataArchive, ContentIsReadFirst) {
    // Type, identifier and content are all missing, so the key named in the error shows which one
    // is read first.
    auto failed = decoded<brivant::StepData>(R"({"uuid": "u"})");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, DecodingError::Kind::keyNotFound);
    // The key is optional and has to be present before the next line looks into it.
    ASSERT_TRUE(failed.error().key.has_value());
    EXPECT_EQ(failed.error().key->stringValue, "content");
    EXPECT_FALSE(decoded<brivant::StepData>(
                     Json{{"type", "t"}, {"identifier", "i"}, {"uuid", "u"}, {"content", base64("not json")}})
                     .has_value());
}

TEST(WorkflowDataArchive, WritesAbsentTextsAsNullAndDefaultsMissingRules) {
    brivant::testing::FakeImageLoadingService images;
    auto workflow = brivant::WorkflowData::parse(Json::parse(R"({"id": 7, "identifier": "w",
        "steps": [{"type": "t", "identifier": "a", "uuid": "1"}],
        "navigationRules": [{"from": "a", "rules": [{"to": "b", "propertyKeyPath": "a.answer", "operand": "==",
                                                     "value": "yes"}, {"to": "c"}]}]})"),
                                                 images, nullptr)
                        .value();
    Json json = encoded(workflow);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "identifier", "name", "sfSymbolName", "steps", "navigationRules"}));
    // The definition gave the number 7, and the archive holds it as text.
    EXPECT_EQ(json["id"], "7");
    EXPECT_TRUE(json["name"].is_null());
    EXPECT_TRUE(json["sfSymbolName"].is_null());

    auto back = decoded<brivant::WorkflowData>(json);
    ASSERT_TRUE(back.has_value());
    // Encoding the decoded workflow again must give the same JSON, which also covers the steps.
    EXPECT_EQ(encoded(*back), json);
    EXPECT_EQ(back->navigationRules, workflow.navigationRules);
    EXPECT_EQ(back->name, std::nullopt);

    // Missing rules become an empty list and a missing name reads like a null one.
    json.erase("navigationRules");
    json.erase("name");
    auto withoutRules = decoded<brivant::WorkflowData>(json);
    ASSERT_TRUE(withoutRules.has_value());
    EXPECT_TRUE(withoutRules->navigationRules.empty());
    EXPECT_EQ(withoutRules->name, std::nullopt);

    // The JSON without rules and name was accepted just above, so this failure comes from the
    // missing steps alone.
    json.erase("steps");
    EXPECT_FALSE(decoded<brivant::WorkflowData>(json).has_value());
}
