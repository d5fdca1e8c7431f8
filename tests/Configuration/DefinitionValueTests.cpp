/*
 * Covers what the definition readers return when nothing is wrong: the values they keep, the keys
 * they ignore, and the input that yields no value without being an error. Each test parses a short
 * JSON text and compares the result field by field or as a whole. The helpers for text-or-integer
 * values and for access within a range are tested here as well, mainly at their limits.
 */
#include "Configuration/LocationUploadServiceConfiguration.h"
#include "Configuration/SafeSubscript.h"
#include "Configuration/StringOrIntegerValue.h"
#include "Configuration/Translation.h"
#include "Network/ServiceConfiguration.h"
#include "Session/Server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fnd::Json;

TEST(StringOrIntegerValue, TakesStringsUnchangedAndIntegersAsDecimalText) {
    // 3.0 has no fraction and becomes "3", while 2.5 has no whole-number text. The huge value is
    // 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807, and gives nothing instead
    // of wrapping to a negative number.
    const Json dictionary = Json::parse(R"({"text": "abc", "empty": "", "number": 12, "negative": -7,
        "whole": 3.0, "fraction": 2.5, "flag": true, "list": [1], "object": {}, "null": null,
        "huge": 18446744073709551615})");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"text", "abc"},        {"empty", ""},          {"number", "12"},
        {"negative", "-7"},     {"whole", "3"},         {"fraction", std::nullopt},
        {"flag", std::nullopt}, {"list", std::nullopt}, {"object", std::nullopt},
        {"null", std::nullopt}, {"huge", std::nullopt}, {"missing", std::nullopt},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(brivant::stringOrIntegerValue(key, dictionary), expected);
    }
    // The array contains the text "text", but only an object can be searched by key.
    EXPECT_EQ(brivant::stringOrIntegerValue("text", Json::array({"text"})), std::nullopt);
}

TEST(Server, ReadsIdAndUrlIncludingRelativeReferences) {
    auto server = brivant::Server::parse(Json::parse(R"({"id": 3, "url": "https://api.example/v1/", "name": "x"})"));
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server->id, 3);
    EXPECT_EQ(server->url.absoluteString(), "https://api.example/v1/");

    // A negative id is accepted, and the url needs neither scheme nor host.
    auto relative = brivant::Server::parse(Json::parse(R"({"id": -1, "url": "api/v1"})"));
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->url.relativeString(), "api/v1");
}

TEST(ServiceConfiguration, ExistsOnlyWithStringTypeAndObjectProperties) {
    auto configuration =
        brivant::ServiceConfiguration::parse(Json::parse(R"({"type": "core", "properties": {"b": 1, "a": [true]},
                                                             "other": 1})"));
    ASSERT_TRUE(configuration.has_value());
    EXPECT_EQ(configuration->type, "core");
    // The properties keep their document order, "b" before "a", and the unknown key "other" beside
    // them is ignored.
    EXPECT_EQ(configuration->properties.dump(), R"({"b":1,"a":[true]})");

    // The last two texts are not objects at all, and they too give no value instead of throwing.
    for (const char* text : {R"({"type": "core"})", R"({"properties": {}})", R"({"type": 1, "properties": {}})",
                             R"({"type": "core", "properties": []})", R"("core")", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(brivant::ServiceConfiguration::parse(Json::parse(text)).has_value());
    }
}

TEST(LocationUploadServiceConfiguration, KeepsIdUrlAndMethodOnly) {
    auto configuration = brivant::LocationUploadServiceConfiguration::parse(Json::parse(
        R"({"pluginId": "geo", "properties": {"url": "{{base}}/locations", "method": "post", "interval": 5}})"));
    ASSERT_TRUE(configuration.has_value());
    // Two layers: the outer result says whether reading failed, the inner one whether there is a
    // configuration. The two stars below unwrap both, and "interval" is dropped.
    ASSERT_TRUE(configuration->has_value());
    EXPECT_EQ(**configuration, (brivant::LocationUploadServiceConfiguration{"geo", "{{base}}/locations", "post"}));
}

TEST(LocationUploadServiceConfiguration, WithoutPluginIdOrPropertiesThereIsNoneAndNoError) {
    // The first two rows also lack the method, which would be an error with a valid plugin id, so
    // the id is checked before the url and method.
    for (const char* text : {R"({"properties": {"url": "u"}})", R"({"pluginId": 1, "properties": {"url": "u"}})",
                             R"({"pluginId": "geo", "properties": "url"})", R"({"pluginId": "geo"})", R"([])"}) {
        SCOPED_TRACE(text);
        auto configuration = brivant::LocationUploadServiceConfiguration::parse(Json::parse(text));
        ASSERT_TRUE(configuration.has_value());
        EXPECT_FALSE(configuration->has_value());
    }
}

TEST(TranslationLocale, ReadsTranslationsInDocumentOrder) {
    auto locale = brivant::TranslationLocale::parse(Json::parse(R"({"language_id": "pt-BR", "translations": [
        {"id": 1, "from": "Hello", "to": "Olá", "locale_id": 9, "note": "x"},
        {"id": 2, "from": "Bye", "to": "Tchau", "locale_id": 4}]})"));
    ASSERT_TRUE(locale.has_value());
    EXPECT_EQ(locale->languageId, "pt-BR");
    // Each translation keeps its own locale id, even where the ids differ within one language.
    EXPECT_EQ(locale->translations,
              (std::vector<brivant::Translation>{{1, "Hello", "Olá", 9}, {2, "Bye", "Tchau", 4}}));

    // An empty list is valid, unlike a missing one, which is an error.
    auto empty = brivant::TranslationLocale::parse(Json::parse(R"({"language_id": "en", "translations": []})"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->translations.empty());
}

TEST(SafeSubscript, AnswersOnlyInsideTheRange) {
    const std::vector<std::string> values{"a", "b", "c"};
    EXPECT_EQ(brivant::subscriptSafe(values, 0), "a");
    EXPECT_EQ(brivant::subscriptSafe(values, 2), "c");
    // 3 is the size and so the first index outside. The next line makes sure that -1 does not wrap
    // round to a large index.
    EXPECT_EQ(brivant::subscriptSafe(values, 3), std::nullopt);
    EXPECT_EQ(brivant::subscriptSafe(values, -1), std::nullopt);
    EXPECT_EQ(brivant::subscriptSafe(std::vector<int>{}, 0), std::nullopt);
}
