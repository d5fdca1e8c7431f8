#include "Configuration/AppData.h"
#include "Configuration/AppDataTheme.h"
#include "Configuration/Theme.h"
#include "ExampleDefinition.h"
#include "FakeImageLoadingService.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The contrast ratio of two opaque colours, from their relative luminances (sRGB).
double contrastRatio(const ui::Color& one, const ui::Color& other) {
    auto luminance = [](const ui::Color& colour) {
        auto c = colour.getRGBA().value_or(ui::Color::RGBA{});
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Bar buttons (Back, Cancel) read on the example's bars in both appearances: at least 3:1 against the theme's bar
// colours and against the platform's grey bar of sheets and tab bars.
TEST(ExampleDefinition, BarButtonsReadOnTheBarsInLightAndDark) {
    testing::FakeImageLoadingService images;
    auto app = AppData::parse(testing::exampleDefinition(), 1, images, nullptr);
    ASSERT_TRUE(app) << app.error().description();
    auto theme = makeTheme(*app);
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        ui::TraitCollection traits;
        traits.userInterfaceStyle = style;
        SCOPED_TRACE(style == ui::UserInterfaceStyle::dark ? "dark" : "light");
        struct Bar {
            const char* name;
            ui::Color tint, background;
        };
        for (const auto& bar :
             {Bar{"primary", theme->primaryNavBarTintColor(), theme->primaryNavBarBackgroundColor()},
              Bar{"grouped", theme->groupedNavBarTintColor(), theme->groupedNavBarBackgroundColor()},
              Bar{"sheet", theme->groupedNavBarTintColor(), ui::Color::secondarySystemBackground()}}) {
            auto resolve = [&](ui::Color colour) {
                while (colour.isDynamic()) {
                    colour = colour.resolved(traits);
                }
                return colour;
            };
            EXPECT_GE(contrastRatio(resolve(bar.tint), resolve(bar.background)), 3.0) << bar.name;
        }
    }
}

} // namespace
} // namespace brivant
