/*
 * Covers the instructions step from its definition to its screen. Two tests build the step
 * directly to check how the text is translated and what remains when a picture did not load; the
 * other two run a workflow and read the labels of the top screen. In the server test the step
 * itself holds no image, and the picture reaches the screen later, so the test pumps the queue
 * before it inspects the request.
 */
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "Workflow/StepServices.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "support/WorkflowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using brivant::BVInstructionStep;

namespace {

std::shared_ptr<BVInstructionStep> buildInstructionStep(const std::string& json,
                                                        const std::shared_ptr<brivant::StepServices>& services,
                                                        const std::shared_ptr<brivant::Session>& session) {
    return stepstest::buildCoreStep<BVInstructionStep>(brivant::CoreStepType::instructions, json, services, session);
}

} // namespace

TEST(BVInstructionStep, TheTextIsAStringTranslatedOnlyToANonEmptyValue) {
    struct Case {
        const char* name;
        const char* text; // the JSON value of "text", none for an absent key
        brivant::TranslationTable translations;
        std::optional<std::string> expected;
    };
    // An empty translation counts as none, so "Hello" stays. The number 12 is not turned into a
    // string, even though the table has an entry for "12", and a null text behaves like a missing
    // one. Placeholders stay in the step's text.
    const Case cases[] = {
        {"a translated text", R"("Hello")", {{"Hello", "Hallo"}}, "Hallo"},
        {"a translation to the empty text", R"("Hello")", {{"Hello", ""}}, "Hello"},
        {"a text the table lacks", R"("Hello")", {{"Bye", "Tschüss"}}, "Hello"},
        {"no table", R"("Hello")", {}, "Hello"},
        {"placeholders stay", R"("Hi {name.first}")", {}, "Hi {name.first}"},
        {"a number", "12", {{"12", "twelve"}}, std::nullopt},
        {"null", "null", {}, std::nullopt},
        {"no text", nullptr, {}, std::nullopt},
    };
    auto session = stepstest::freshSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = R"({"type": "instructions", "identifier": "intro", "uuid": "u-1")";
        // A null pointer leaves the key out altogether, while the string "null" writes a JSON
        // null; the two cases are kept apart on purpose.
        if (c.text) {
            json += std::string(R"(, "text": )") + c.text;
        }
        json += "}";
        // Each case needs services with its own translation table, while one session serves them
        // all.
        auto step = buildInstructionStep(json, stepstest::servicesWith(c.translations), session);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->text(), c.expected);
        EXPECT_EQ(step->identifier(), "intro");
        EXPECT_EQ(step->title(), std::nullopt);
        EXPECT_EQ(step->imageURL(), std::nullopt);
        EXPECT_EQ(step->image(), nullptr);
        EXPECT_EQ(step->session(), session);
        EXPECT_FALSE(step->isOptional());
    }
}

TEST(BVInstructionStep, APictureThatDidNotLoadKeepsItsAddressAndEachScreenIsNew) {
    auto session = stepstest::freshSession();
    auto services = stepstest::servicesWith({});
    auto step = buildInstructionStep(
        R"({"type": "instructions", "identifier": "intro", "uuid": "u-1", "imageURL": "https://pictures.test/a.png"})",
        services, session);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->imageURL(), "https://pictures.test/a.png");
    // A picture that did not load does not fail the build; the step keeps the address without an
    // image.
    EXPECT_EQ(step->image(), nullptr);
    EXPECT_EQ(step->services(), services);

    // Every call makes a separate screen, so nothing shown on one carries over to the other, yet
    // both refer to the same step object.
    auto first = step->instantiateViewController();
    auto second = step->instantiateViewController();
    ASSERT_NE(std::dynamic_pointer_cast<brivant::BVInstructionStepViewController>(first), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->bvStep(), second->bvStep());
    EXPECT_EQ(first->bvStep(), step);
}

TEST(InstructionsEndToEnd, ThePictureComesFromTheAppsServerWithTheTokenAndTheBodyFromTheSession) {
    stepstest::FixtureApp app("tour");
    // Set before the tour starts, so the token is in place when the picture is requested.
    app.setToken("tour-token");
    ASSERT_TRUE(stepstest::startTour(app));
    auto screen = app.harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->titleLabel()->text(), "Welcome aboard");
    EXPECT_EQ(screen->bodyLabel()->text(), "Hello Ada, this tour shows you around the quay.");
    // The address is relative to the app's server, which the definition could not know while it was read.
    EXPECT_EQ(std::dynamic_pointer_cast<BVInstructionStep>(screen->bvStep())->image(), nullptr);
    // The picture arrives asynchronously. Only after it is shown can the requests be counted, and
    // exactly one is expected.
    ASSERT_TRUE(app.pumpUntil([&] { return stepstest::showsServedPicture(*screen); }));
    auto requests = app.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/pictures/quay.png");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tour-token");
    app.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "instructions-picture");
}

// A title too long for one line wraps and is shown whole; a short one keeps the one-line height.
TEST(BVInstructionStepScreen, ALongTitleWrapsOverTheLinesItNeeds) {
    // The number tells which check applies: 1 means exactly the standard title height, 2 means
    // more than that. The lines themselves are not counted.
    for (auto [title, lines] : {std::pair{"Rules", 1}, std::pair{"One question a screen, every kind of answer", 2}}) {
        SCOPED_TRACE(title);
        testsupport::WorkflowHarness harness;
        fnd::Json step = {{"type", "instructions"}, {"identifier", "intro"}, {"uuid", "u-intro"}, {"title", title},
                          {"text", "Read this first."}};
        fnd::Json workflow = {{"id", "70"}, {"identifier", "intro"}, {"name", "Intro"}, {"steps", {step}}};
        ASSERT_TRUE(harness.start(workflow.dump()));
        // Forces the layout now, because the label's bounds are read directly below.
        harness.window->layoutIfNeeded();
        auto screen = harness.top<brivant::BVInstructionStepViewController>();
        ASSERT_NE(screen, nullptr);
        const auto& label = screen->titleLabel();
        // Asks for the height at the label's real width with practically no limit on height, which
        // gives the space the full wrapped title needs.
        const double needed = label->sizeThatFits({label->bounds().width(), 10000}).height;
        EXPECT_GE(label->bounds().height(), needed) << "nothing of the title is cut";
        if (lines == 1) {
            EXPECT_DOUBLE_EQ(label->bounds().height(), brivant::BVInstructionStepViewController::titleHeight);
        } else {
            EXPECT_GT(label->bounds().height(), brivant::BVInstructionStepViewController::titleHeight);
        }
    }
}
