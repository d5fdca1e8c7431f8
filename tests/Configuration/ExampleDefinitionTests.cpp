#include "Configuration/AppData.h"
#include "ExampleDefinition.h"
#include "FakeImageLoadingService.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQStep.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace brivant {
namespace {

using pollaris::PLQESerializationContext;
using pollaris::PLQESerializationDictionaryLocalizer;
using pollaris::PLQESerializer;

// The step types built by the Pollaris serializer, with the class each one becomes.
const std::map<std::string, std::string> pollarisStepClasses{
    {"videoInstructions", "PLQVideoInstructionStep"}, {"question", "PLQQuestionStep"},   {"form", "PLQFormStep"},
    {"videoCapture", "PLQVideoCaptureStep"},          {"signature", "PLQSignatureStep"},
};

// Each Pollaris step of the example app decodes as the step factory will decode it: the step's object with the
// class of its type, texts through the definition's translations.
TEST(ExampleDefinition, EveryPollarisStepDecodesThroughTheSerializer) {
    testing::FakeImageLoadingService images;
    auto app = AppData::parse(testing::exampleDefinition(), 1, images, nullptr);
    ASSERT_TRUE(app) << app.error().description();
    auto [language, table] = app->languageAndTranslations({"nl"});
    ASSERT_EQ(language, "nl");
    std::map<std::string, std::string> translations(table.begin(), table.end());
    auto context = std::make_shared<PLQESerializationContext>(
        std::make_shared<PLQESerializationDictionaryLocalizer>(translations), nullptr, nullptr, nullptr);

    int decoded = 0;
    for (const auto& workflow : app->tasks) {
        for (const auto& step : workflow.steps) {
            auto pollarisClass = pollarisStepClasses.find(step.type);
            if (pollarisClass == pollarisStepClasses.end()) {
                continue;
            }
            SCOPED_TRACE(step.identifier);
            fnd::Json json = step.content;
            json[std::string(pollaris::PLQESerializationClassKey)] = pollarisClass->second;
            auto object = PLQESerializer::objectFromJSONObject(json, context);
            ASSERT_TRUE(object) << object.error().localizedFailureReason();
            auto built = std::dynamic_pointer_cast<pollaris::PLQStep>(*object);
            ASSERT_TRUE(built);
            ++decoded;
            EXPECT_EQ(built->objectClass().name(), pollarisClass->second);
            EXPECT_EQ(built->identifier(), step.identifier);
            EXPECT_NO_THROW(built->validateParameters());
            if (auto title = fnd::jsonString(step.content, "title")) {
                auto translated = translations.find(*title);
                EXPECT_EQ(built->title, translated == translations.end() ? *title : translated->second);
            }
            if (auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionStep>(built)) {
                EXPECT_TRUE(question->answerFormat);
            }
            if (auto form = std::dynamic_pointer_cast<pollaris::PLQFormStep>(built)) {
                ASSERT_TRUE(form->formItems());
                EXPECT_FALSE(form->formItems()->empty());
                for (const auto& item : *form->formItems()) {
                    EXPECT_NE(item->identifier(), pollaris::PLQFormItem::nullIdentifier);
                    EXPECT_TRUE(item->answerFormat()) << item->identifier().value_or("");
                }
            }
        }
    }
    EXPECT_GT(decoded, 0) << "the example app has Pollaris steps";
}

} // namespace
} // namespace brivant
