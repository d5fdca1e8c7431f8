#include "Configuration/FakeImageLoadingService.h"
#include "Configuration/StepData.h"
#include "Session/Session.h"
#include "Steps/CoreStepClasses.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Workflow/StepServices.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using brivant::BVInstructionStep;

namespace {

std::shared_ptr<brivant::Session> instructionStepSession() {
    return std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(),
                                              brivant::ValueFormatter(), brivant::URLFormatter(), std::nullopt,
                                              std::nullopt);
}

std::shared_ptr<brivant::StepServices> instructionStepServices(brivant::TranslationTable translations) {
    return std::make_shared<brivant::StepServices>(nullptr, nullptr, nullptr,
                                                   brivant::LocalizationService{std::move(translations)}, nullptr,
                                                   nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
}

// The instruction step of a definition, built as the step factory builds it.
std::shared_ptr<BVInstructionStep> buildInstructionStep(const std::string& json,
                                                        const std::shared_ptr<brivant::StepServices>& services,
                                                        const std::shared_ptr<brivant::Session>& session) {
    brivant::testing::FakeImageLoadingService images;
    auto data = brivant::StepData::parse(fnd::Json::parse(json), images, session);
    EXPECT_TRUE(data.has_value());
    if (!data) {
        return nullptr;
    }
    auto stepClass = brivant::coreStepClass(brivant::CoreStepType::instructions);
    EXPECT_TRUE(stepClass.has_value());
    if (!stepClass) {
        return nullptr;
    }
    brivant::StepInfo info{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                           session};
    auto built = stepClass->build(info, services);
    EXPECT_TRUE(built.has_value());
    return built ? std::dynamic_pointer_cast<BVInstructionStep>(*built) : nullptr;
}

} // namespace

TEST(BVInstructionStep, TheTextIsAStringTranslatedOnlyToANonEmptyValue) {
    struct Case {
        const char* name;
        const char* text; // the JSON value of "text", none for an absent key
        brivant::TranslationTable translations;
        std::optional<std::string> expected;
    };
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
    auto session = instructionStepSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = R"({"type": "instructions", "identifier": "intro", "uuid": "u-1")";
        if (c.text) {
            json += std::string(R"(, "text": )") + c.text;
        }
        json += "}";
        auto step = buildInstructionStep(json, instructionStepServices(c.translations), session);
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
    auto session = instructionStepSession();
    auto services = instructionStepServices({});
    auto step = buildInstructionStep(
        R"({"type": "instructions", "identifier": "intro", "uuid": "u-1", "imageURL": "https://pictures.test/a.png"})",
        services, session);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->imageURL(), "https://pictures.test/a.png");
    EXPECT_EQ(step->image(), nullptr);
    EXPECT_EQ(step->services(), services);

    auto first = step->instantiateViewController();
    auto second = step->instantiateViewController();
    ASSERT_NE(std::dynamic_pointer_cast<brivant::BVInstructionStepViewController>(first), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->bvStep(), second->bvStep());
    EXPECT_EQ(first->bvStep(), step);
}
