/*
 * Reads step and workflow descriptions from JSON literals and checks the parsed fields, the parse
 * errors and the image requests made along the way. Each test hands the parser a fresh fake image
 * service, whose request list shows which image URLs were asked for and in what order. Optional
 * keys of the wrong kind are dropped without failing the read, while a step without its uuid ends
 * the read of the whole workflow. Nothing here touches the network.
 */
#include "Configuration/WorkflowData.h"

#include "FakeImageLoadingService.h"

#include <gtest/gtest.h>

using brivant::StepData;
using brivant::WorkflowData;
using brivant::testing::FakeImageLoadingService;
using fnd::Json;

namespace {
// The last argument of parse stays null in these tests, so a step's image can come only from the
// fake service.
std::expected<StepData, brivant::ParseError> readStep(const Json& json, FakeImageLoadingService& images) {
    return StepData::parse(json, images, nullptr);
}
} // namespace

TEST(StepData, KeepsTheCommonKeysAndTheWholeObjectAsContent) {
    FakeImageLoadingService images;
    const Json json = Json::parse(R"({"type": "form", "identifier": "name", "uuid": "u-1",
                                      "imageURL": "https://img.example/a.png", "title": "Your name"})");
    auto step = readStep(json, images);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->type, "form");
    EXPECT_EQ(step->identifier, "name");
    EXPECT_EQ(step->uuid, "u-1");
    EXPECT_EQ(step->imageURL, "https://img.example/a.png");
    // The content is the complete object, so keys with no field of their own, such as title, stay
    // readable there.
    EXPECT_EQ(step->content, json);
    EXPECT_FALSE(step->disableBackOnNextStep);
    EXPECT_EQ(images.requests, std::vector<std::string>{"https://img.example/a.png"});
    // The load gave nothing: not an error, just no image.
    EXPECT_EQ(step->image, nullptr);
}

TEST(StepData, KeepsTheImageTheServiceLoaded) {
    FakeImageLoadingService images;
    const std::uint8_t red[] = {255, 0, 0, 255};
    auto image = ui::Image::create(ui::Bitmap::fromRGBA(1, 1, red, 4).value());
    // The fake looks images up by the exact imageURL text, so a bare name like "logo" serves as
    // well as a full URL.
    images.images["logo"] = image;
    auto step = readStep(Json::parse(R"({"type": "t", "identifier": "i", "uuid": "u", "imageURL": "logo"})"), images);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->image, image);
    EXPECT_EQ(step->imageURL, "logo");
}

TEST(StepData, ImageUrlOfAnotherKindLoadsNothing) {
    FakeImageLoadingService images;
    auto step = readStep(Json::parse(R"({"type": "t", "identifier": "i", "uuid": "u", "imageURL": 5})"), images);
    ASSERT_TRUE(step.has_value());
    // The number 5 counts as if the key were absent: the step still parses, and no request is
    // made.
    EXPECT_EQ(step->imageURL, std::nullopt);
    EXPECT_TRUE(images.requests.empty());
}

// Among numbers just 1 switches the flag on, so 2 and 1.5 give false. Among texts just "true"
// does, whatever its case, so the text "1" gives false although the number 1 gives true.
TEST(StepData, DisableBackOnNextStepTakesBooleansOneZeroAndTrueInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true},      {"false", false},
        {"1", true},         {"0", false},
        {"2", false},        {"1.5", false},
        {"null", false},     {R"("TRUE")", true},
        {R"("tRuE")", true}, {R"("yes")", false},
        {R"("1")", false},   {R"("")", false},
        {"[true]", false},   {R"({"a": true})", false},
    };
    FakeImageLoadingService images;
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        Json json = Json::parse(R"({"type": "t", "identifier": "i", "uuid": "u"})");
        // Each table entry is itself parsed as JSON, which keeps the number 1 and the quoted text
        // "1" apart as two cases.
        json["disableBackOnNextStep"] = Json::parse(value);
        auto step = readStep(json, images);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->disableBackOnNextStep, expected);
    }
}

TEST(WorkflowData, ReadsIdsGivenAsStringOrIntegerAndTheOptionalKeys) {
    FakeImageLoadingService images;
    // The integer id 12 must come out as the text "12", and sfSymbolName, given as a number, must
    // come out empty instead of failing the read.
    auto workflow = WorkflowData::parse(Json::parse(R"({"id": 12, "identifier": "signup", "name": "Sign up",
        "sfSymbolName": 3, "steps": [{"type": "a", "identifier": "one", "uuid": "1"},
                                     {"type": "b", "identifier": "two", "uuid": "2", "imageURL": "logo"}],
        "navigationRules": [{"from": "one", "rules": [{"to": "two"}]}]})"),
                                        images, nullptr);
    ASSERT_TRUE(workflow.has_value());
    EXPECT_EQ(workflow->id, "12");
    EXPECT_EQ(workflow->identifier, "signup");
    EXPECT_EQ(workflow->name, "Sign up");
    EXPECT_EQ(workflow->sfSymbolName, std::nullopt);
    ASSERT_EQ(workflow->steps.size(), 2u);
    EXPECT_EQ(workflow->steps[0].identifier, "one");
    EXPECT_EQ(workflow->steps[1].imageURL, "logo");
    // The first step has no imageURL, so two steps lead to a single request.
    EXPECT_EQ(images.requests, std::vector<std::string>{"logo"});
    ASSERT_EQ(workflow->navigationRules.size(), 1u);
    EXPECT_EQ(workflow->navigationRules[0].fromStepIdentifier, "one");

    // An id has to be present but may be empty text, and a workflow may have no steps.
    auto textId = WorkflowData::parse(Json::parse(R"({"id": "", "identifier": "w", "steps": []})"), images, nullptr);
    ASSERT_TRUE(textId.has_value());
    EXPECT_EQ(textId->id, "");
    EXPECT_TRUE(textId->steps.empty());
}

TEST(WorkflowData, MalformedNavigationRulesListMeansNoRules) {
    FakeImageLoadingService images;
    // In the second entry the list starts with an object and ends with a plain text; the result is
    // still empty, so one bad element discards the whole list.
    for (const char* rules : {R"({"from": "a"})", R"([{"from": "a"}, "b"])", R"("a")", "null"}) {
        SCOPED_TRACE(rules);
        Json json = Json::parse(R"({"id": "w", "identifier": "w", "steps": []})");
        json["navigationRules"] = Json::parse(rules);
        auto workflow = WorkflowData::parse(json, images, nullptr);
        ASSERT_TRUE(workflow.has_value());
        EXPECT_TRUE(workflow->navigationRules.empty());
    }
}

// The second step has no uuid. Its image "second" is not requested, so the uuid is checked before
// the image load starts, and the third step is never reached. The request for "first" has already
// gone out and is not undone.
TEST(WorkflowData, StepErrorStopsTheReadAfterEarlierImagesWereLoaded) {
    FakeImageLoadingService images;
    auto workflow = WorkflowData::parse(Json::parse(R"({"id": 1, "identifier": "w", "steps": [
        {"type": "a", "identifier": "one", "uuid": "1", "imageURL": "first"},
        {"type": "b", "identifier": "two", "imageURL": "second"},
        {"type": "c", "identifier": "three", "uuid": "3", "imageURL": "third"}]})"),
                                        images, nullptr);
    ASSERT_FALSE(workflow.has_value());
    EXPECT_EQ(workflow.error(), brivant::ParseError::invalidStepData("Missing UUID"));
    EXPECT_EQ(images.requests, std::vector<std::string>{"first"});
}
