/*
 * Pins down how an app definition in JSON becomes an AppData and how that value is archived and
 * restored. The parsing tests start from a small valid definition, replace or erase top-level
 * keys, and compare the resulting fields or the exact error kind and cause. The archive tests
 * encode a parsed value, check its keys and their order, and decode it again, sometimes after
 * altering it. The two formats differ: a definition has `workflows` and a style name, an archive
 * has `tasks` and a style number.
 */
#include "Configuration/AppData.h"

#include "FakeImageLoadingService.h"
#include "EncodedJson.h"

#include <gtest/gtest.h>

#include <array>

using brivant::AppData;
using brivant::AppNavigationStyle;
using brivant::ParseError;
using fnd::Json;
using Kind = ParseError::Kind;

namespace {

using brivant::testing::encoded;

// A small valid definition: every required key, one server, one workflow of one step.
Json minimalDefinition() {
    return Json::parse(R"({
        "id": 7,
        "name": "Field notes",
        "servers": [{"id": 1, "url": "https://one.example"}],
        "workflows": [{"id": 3, "identifier": "visit", "steps": [{"type": "instructions", "identifier": "intro",
                                                                  "uuid": "u-1", "imageURL": "logo"}]}],
        "navigationStyle": "list"
    })");
}

// The fake lives only for this call, so a test that looks at the requested images has to call
// parse with its own fake.
std::expected<AppData, ParseError> read(const Json& json, std::optional<std::int64_t> serverId = std::nullopt) {
    brivant::testing::FakeImageLoadingService images;
    return AppData::parse(json, serverId, images, nullptr);
}

// Takes the definition by value, so the caller's copy stays as it was. The update replaces
// top-level keys whole and merges nothing below them: a new `servers` list drops the old one.
Json with(Json json, const Json& changes) {
    json.update(changes);
    return json;
}

// The assertion returns from this helper alone, which keeps error() from being called on a result
// that holds a value. The calling test carries on.
void expectError(const std::expected<AppData, ParseError>& result, Kind kind, const std::string& cause) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), kind);
    EXPECT_EQ(result.error().cause(), cause);
}

// Keeps the iteration order of the object, so comparing the result with a list checks the order of
// the keys as well as their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(AppDataParsing, EachRequiredKeyMissingGivesItsErrorAndEarlierKeysWin) {
    struct Required {
        const char* key;
        Kind kind;
        const char* cause;
    };
    // The rows stand in the order in which the parser reports missing keys. The second half of the
    // loop depends on that order.
    const std::array<Required, 5> required = {{
        {"id", Kind::invalidAppData, "No id element"},
        {"name", Kind::invalidAppName, "No name element"},
        {"servers", Kind::invalidAppData, "No server element"},
        {"workflows", Kind::invalidWorkflowData, "No task element"},
        {"navigationStyle", Kind::invalidNavigationStyle, "No navigationStyle value"},
    }};
    for (std::size_t i = 0; i < required.size(); ++i) {
        SCOPED_TRACE(required[i].key);
        Json alone = minimalDefinition();
        alone.erase(required[i].key);
        expectError(read(alone), required[i].kind, required[i].cause);

        // With every later key missing too, this one is still the one reported.
        Json withLater = minimalDefinition();
        // Starts at i, so the key under test is erased too. For `servers` that leaves only `id`
        // and `name`, and the error must still be the one about the server element.
        for (std::size_t later = i; later < required.size(); ++later) {
            withLater.erase(required[later].key);
        }
        expectError(read(withLater, 1), required[i].kind, required[i].cause);
    }
}

TEST(AppDataParsing, RequiredKeysOfAnotherKindCountAsMissing) {
    // Neither the text "7" nor the fraction 7.5 passes as an id, and a single entry that isn't an
    // object spoils the whole server list. Style names are matched by case, and a primary workflow
    // needs its first id even when the second is given.
    const struct {
        const char* changes;
        Kind kind;
        const char* cause;
    } cases[] = {
        {R"({"id": "7"})", Kind::invalidAppData, "No id element"},
        {R"({"id": 7.5})", Kind::invalidAppData, "No id element"},
        {R"({"name": 3})", Kind::invalidAppName, "No name element"},
        {R"({"servers": {"id": 1}})", Kind::invalidAppData, "No server element"},
        {R"({"servers": [{"id": 1}, 2]})", Kind::invalidAppData, "No server element"},
        {R"({"workflows": {}})", Kind::invalidWorkflowData, "No task element"},
        {R"({"navigationStyle": 0})", Kind::invalidNavigationStyle, "No navigationStyle value"},
        {R"({"navigationStyle": "Tab_Bar"})", Kind::invalidNavigationStyle, "Unknown navigation style: Tab_Bar"},
        {R"({"navigationStyle": "primary_workflow", "navigationWorkflow2Id": 4})", Kind::invalidNavigationStyle,
         "No navigationWorkflow1Id value for primary workflow"},
        {R"({"navigationStyle": "primary_workflow", "navigationWorkflow1Id": true})", Kind::invalidNavigationStyle,
         "No navigationWorkflow1Id value for primary workflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        expectError(read(with(minimalDefinition(), Json::parse(c.changes))), c.kind, c.cause);
        // The same with a server id: servers are read only after the required keys.
        expectError(read(with(minimalDefinition(), Json::parse(c.changes)), 1), c.kind, c.cause);
    }
}

// Without an id no server is active. Id 2 occurs twice and gives the earlier entry, and id 9
// matches nothing, which leaves the field empty without an error.
TEST(AppDataParsing, ServersAreReadOnlyWithAServerIdAndTheFirstMatchIsActive) {
    Json servers = with(minimalDefinition(), Json::parse(R"({"servers": [
        {"id": 1, "url": "https://one.example"}, {"id": 2, "url": "https://two.example"},
        {"id": 2, "url": "https://second-two.example"}]})"));
    EXPECT_FALSE(read(servers)->activeServer.has_value());
    EXPECT_EQ(read(servers, 2)->activeServer->url.absoluteString(), "https://two.example");
    EXPECT_FALSE(read(servers, 9)->activeServer.has_value());

    // The only entry lacks its url. That goes unnoticed while no server id is given, but with one
    // the entry is checked even though its own id is 1 and not the requested 9.
    Json malformed = with(minimalDefinition(), Json::parse(R"({"servers": [{"id": 1}]})"));
    EXPECT_TRUE(read(malformed).has_value());
    expectError(read(malformed, 9), Kind::invalidAppData, "Invalid server: 'id' and 'url' must be provided");
}

TEST(AppDataParsing, WorkflowsAreReadBeforeTheStyleValueAndTheirErrorsPassThrough) {
    // Two things are wrong here, the unknown style "grid" and the second workflow without steps.
    // Getting the steps error shows which is read first. The empty list of the first workflow is
    // accepted.
    Json json = with(minimalDefinition(), Json::parse(R"({"navigationStyle": "grid",
        "workflows": [{"id": 1, "identifier": "a", "steps": []}, {"id": 2, "identifier": "b"}]})"));
    expectError(read(json), Kind::invalidWorkflowData, "Missing steps");

    json = with(minimalDefinition(), Json::parse(R"({"workflows": [{"id": 1, "identifier": "a", "steps": []},
                                              {"id": 2, "identifier": "b", "steps": [{"type": "t", "identifier": "s"}]}]})"));
    // The kind stays that of the step, not of the workflow around it.
    expectError(read(json), Kind::invalidStepData, "Missing UUID");
}

TEST(AppDataParsing, ReadsIdentityAndWorkflowsThroughTheStepReader) {
    // The fake is kept here because its recorded request for "logo" is the evidence that the step
    // was read with the service passed in.
    brivant::testing::FakeImageLoadingService images;
    auto app = AppData::parse(minimalDefinition(), std::nullopt, images, nullptr).value();
    EXPECT_EQ(app.id, 7);
    EXPECT_EQ(app.name, "Field notes");
    ASSERT_EQ(app.tasks.size(), 1u);
    // The definition has the number 3; workflow ids are held as text.
    EXPECT_EQ(app.tasks[0].id, "3");
    EXPECT_EQ(images.requests, std::vector<std::string>{"logo"});
}

TEST(AppDataParsing, NavigationStylesReadTheirWorkflowIds) {
    // The first id is absent and the third is an object, so both are skipped. The remaining 7 and
    // "abc" close up into a list of two in key order, with the number turned into text.
    auto tabs = read(with(minimalDefinition(), Json::parse(R"({"navigationStyle": "tab_bar",
        "navigationWorkflow2Id": 7, "navigationWorkflow3Id": {}, "navigationWorkflow4Id": "abc"})")));
    EXPECT_EQ(tabs->navigationStyle, AppNavigationStyle::tabBar);
    EXPECT_EQ(tabs->tabIds, (std::vector<std::string>{"7", "abc"}));
    EXPECT_FALSE(tabs->primaryWorkflowId.has_value());

    // A tab bar without ids gives an empty list, whereas the other styles leave the list absent.
    auto noTabs = read(with(minimalDefinition(), Json::parse(R"({"navigationStyle": "tab_bar"})")));
    ASSERT_TRUE(noTabs->tabIds.has_value());
    EXPECT_TRUE(noTabs->tabIds->empty());

    // Only the first id counts for this style; the second is ignored and makes no tab list.
    auto primary = read(with(minimalDefinition(), Json::parse(R"({"navigationStyle": "primary_workflow",
        "navigationWorkflow1Id": 3, "navigationWorkflow2Id": 4})")));
    EXPECT_EQ(primary->navigationStyle, AppNavigationStyle::primaryWorkflow);
    EXPECT_EQ(primary->primaryWorkflowId, "3");
    EXPECT_FALSE(primary->tabIds.has_value());

    // The base definition already has the list style, which ignores the workflow ids altogether.
    auto list = read(with(minimalDefinition(), Json::parse(R"({"navigationWorkflow1Id": 3})")));
    EXPECT_EQ(list->navigationStyle, AppNavigationStyle::list);
    EXPECT_FALSE(list->primaryWorkflowId.has_value());
    EXPECT_FALSE(list->tabIds.has_value());
}

TEST(AppDataParsing, OptionalKeysOfAnotherKindReadAsAbsent) {
    // Each value but the hex colour is unusable, and none of them may fail the read. The colour is
    // there to show that a bad neighbour doesn't affect it.
    auto loose = read(with(minimalDefinition(), Json::parse(R"({
        "systemTintColor": 4, "hexTintColor": "#FF0000", "gatherAnalytics": "true", "analyticsApiKey": [],
        "analyticsURL": "https://a b", "locales": {"language_id": "nl"}, "authenticationWorkflowId": 1.5,
        "onboardingWorkflowId": false, "networkService": {"type": "rest"},
        "backgroundLocationService": {"properties": {"url": "u"}}, "theme": "dark"})")))
                     .value();
    EXPECT_FALSE(loose.appleSystemTintColor.has_value());
    EXPECT_EQ(loose.appleHexTintColor, "#FF0000");
    // The text "true" isn't taken for a boolean. This field is a plain flag, so an unusable value
    // gives false.
    EXPECT_FALSE(loose.shouldGatherAnalytics);
    EXPECT_FALSE(loose.analyticsApiKey.has_value());
    // A string is the right kind, but the space keeps it from being read as a URL.
    EXPECT_FALSE(loose.analyticsURL.has_value());
    EXPECT_FALSE(loose.translationLocales.has_value());
    // A workflow id may be a whole number or text; 1.5 is neither, while 12 below becomes "12".
    EXPECT_FALSE(loose.authenticationWorkflowId.has_value());
    EXPECT_FALSE(loose.onboardingWorkflowId.has_value());
    EXPECT_FALSE(loose.networkService.has_value());
    // The service has no `pluginId` and its properties lack `method`, yet it reads as absent. With
    // a `pluginId` the same properties are an error, as the test of optional objects below shows.
    EXPECT_FALSE(loose.locationUploadService.has_value());
    EXPECT_FALSE(loose.themeConfiguration.has_value());

    auto full = read(with(minimalDefinition(), Json::parse(R"({
        "systemTintColor": "teal", "gatherAnalytics": true, "analyticsApiKey": "k",
        "analyticsURL": "https://metrics.example/e", "locales": [], "authenticationWorkflowId": 12,
        "onboardingWorkflowId": "intro", "networkService": {"type": "rest", "properties": {"a": 1}},
        "backgroundLocationService": {"pluginId": "trail", "properties": {"url": "/t", "method": "post"}},
        "theme": {"button_corner_radius": "8"}})")))
                    .value();
    EXPECT_EQ(full.appleSystemTintColor, "teal");
    EXPECT_TRUE(full.shouldGatherAnalytics);
    EXPECT_EQ(full.analyticsURL->absoluteString(), "https://metrics.example/e");
    ASSERT_TRUE(full.translationLocales.has_value());
    // An empty list of locales is kept as an empty list and not turned into an absent one.
    EXPECT_TRUE(full.translationLocales->empty());
    EXPECT_EQ(full.authenticationWorkflowId, "12");
    EXPECT_EQ(full.onboardingWorkflowId, "intro");
    EXPECT_EQ(full.networkService->properties, Json::parse(R"({"a": 1})"));
    EXPECT_EQ(full.locationUploadService->method, "post");
    EXPECT_EQ(full.themeConfiguration->buttonCornerRadius, "8");
}

// Here the optional objects have the right outer shape but miss something inside. That fails the
// whole definition instead of dropping the object, so a caller gets no partly read value.
TEST(AppDataParsing, ErrorsInsideOptionalObjectsEndTheRead) {
    const struct {
        const char* changes;
        const char* cause;
    } cases[] = {
        {R"({"locales": [{"language_id": "nl"}]})", "No translations provided"},
        {R"({"backgroundLocationService": {"pluginId": "p", "properties": {"url": "u"}}})",
         "Missing required properties for LocationUploadService: 'url' and 'method'"},
        {R"({"theme": {"variants": [{"primary_tint_color": "#000000"}]}})",
         "Missing required property for Theme colors variant: 'name'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        expectError(read(with(minimalDefinition(), Json::parse(c.changes))), Kind::invalidAppData, c.cause);
    }
}

TEST(AppDataArchive, WithoutOptionalFieldsHoldsOnlyTheRequiredKeys) {
    auto app = read(minimalDefinition()).value();
    Json archive = encoded(app);
    // Absent optionals are left out rather than written as null, and no server id was given, so
    // `activeServer` is missing too. The analytics flag is written even when it is false.
    EXPECT_EQ(keysOf(archive),
              (std::vector<std::string>{"id", "name", "tasks", "navigationStyle", "shouldGatherAnalytics"}));
    EXPECT_EQ(archive["navigationStyle"], 0);
}

TEST(AppDataArchive, WritesEveryFieldInDeclarationOrderAndRoundTrips) {
    // The server id 1 passed at the end is what fills `activeServer`; without it that key would be
    // missing from the archive.
    auto app = read(with(minimalDefinition(), Json::parse(R"({
        "navigationStyle": "tab_bar", "navigationWorkflow1Id": 3, "systemTintColor": "other",
        "hexTintColor": "#112233", "gatherAnalytics": true, "analyticsApiKey": "k",
        "analyticsURL": "https://metrics.example/e",
        "locales": [{"language_id": "nl", "translations": [{"id": 1, "from": "Yes", "to": "Ja", "locale_id": 2}]}],
        "authenticationWorkflowId": 12, "onboardingWorkflowId": "intro",
        "networkService": {"type": "rest", "properties": {"a": 1}},
        "backgroundLocationService": {"pluginId": "trail", "properties": {"url": "/t", "method": "post"}},
        "theme": {"variants": [{"name": "dark"}]}})")),
                    1)
                   .value();
    Json archive = encoded(app);
    // `primaryWorkflowId` isn't in the list because the tab bar style leaves it empty.
    EXPECT_EQ(keysOf(archive),
              (std::vector<std::string>{"id", "name", "activeServer", "tasks", "navigationStyle", "tabIds",
                                        "appleSystemTintColor", "appleHexTintColor", "shouldGatherAnalytics",
                                        "analyticsApiKey", "analyticsURL", "translationLocales",
                                        "authenticationWorkflowId", "onboardingWorkflowId", "networkService",
                                        "locationUploadService", "themeConfiguration"}));
    EXPECT_EQ(archive["navigationStyle"], 1);
    // The definition's numbered key has become one list, and its number 3 is text in the archive.
    EXPECT_EQ(archive["tabIds"], Json::parse(R"(["3"])"));
    EXPECT_EQ(archive["analyticsURL"], "https://metrics.example/e");

    auto decoded = fnd::JSONDecoder().decodeFromJson<AppData>(archive);
    ASSERT_TRUE(decoded.has_value());
    // Equal archives cover what is encoded. The comparisons after it check some of the nested
    // fields on the decoded value itself.
    EXPECT_EQ(encoded(*decoded), archive);
    EXPECT_EQ(decoded->activeServer, app.activeServer);
    EXPECT_EQ(decoded->translationLocales, app.translationLocales);
    EXPECT_EQ(decoded->themeConfiguration, app.themeConfiguration);
}

TEST(AppDataArchive, DecodingRefusesUnknownStylesAndWrongKindsButTakesNullAsAbsent) {
    // Each case changes one valid archive, so a refusal can come only from the key that was
    // altered.
    Json archive = encoded(read(minimalDefinition()).value());
    auto decode = [](const Json& json) { return fnd::JSONDecoder().decodeFromJson<AppData>(json); };

    // A number is the right kind for a style, but 3 names none, so the error is about corrupt data
    // and not about a type mismatch.
    EXPECT_EQ(decode(with(archive, Json::parse(R"({"navigationStyle": 3})"))).error().kind,
              fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decode(with(archive, Json::parse(R"({"shouldGatherAnalytics": 1})"))).error().kind,
              fnd::DecodingError::Kind::typeMismatch);
    // Decoding is stricter than parsing: an optional field of the wrong kind is refused here,
    // where the definition reader would treat many such values as absent.
    EXPECT_EQ(decode(with(archive, Json::parse(R"({"tabIds": "3"})"))).error().kind,
              fnd::DecodingError::Kind::typeMismatch);
    Json withoutName = archive;
    withoutName.erase("name");
    EXPECT_EQ(decode(withoutName).error().kind, fnd::DecodingError::Kind::keyNotFound);

    // Null counts as absent for an optional field. `workflows` belongs to the definition and not
    // to the archive, so its wrong kind doesn't matter.
    auto nulls = decode(with(archive, Json::parse(R"({"primaryWorkflowId": null, "themeConfiguration": null,
                                                      "workflows": "ignored"})")));
    ASSERT_TRUE(nulls.has_value());
    EXPECT_FALSE(nulls->primaryWorkflowId.has_value());
    EXPECT_FALSE(nulls->themeConfiguration.has_value());
}
