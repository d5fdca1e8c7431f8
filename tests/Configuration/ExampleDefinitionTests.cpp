/*
 * Runs the example definitions in the source tree through the real readers, the theme and the
 * Pollaris serializer. One test decodes the Pollaris steps of a single app with Dutch texts, the
 * other searches the examples folder and measures the contrast of bars and buttons in both
 * appearances. The files are read at run time, so editing an example can make these tests fail
 * without any change to the code.
 */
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
#include "foundation/Json.h"
#include "support/SourceTree.h"
#include "ui/Color.h"
#include "ui/TraitCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    // The second argument is the id of the server that the definition is read for.
    auto app = AppData::parse(testing::exampleDefinition(), 1, images, nullptr);
    ASSERT_TRUE(app) << app.error().description();
    auto [language, table] = app->languageAndTranslations({"nl"});
    // Must hold before the titles are compared, since the table belongs to the language that was
    // chosen and not necessarily to the one asked for.
    ASSERT_EQ(language, "nl");
    std::map<std::string, std::string> translations(table.begin(), table.end());
    auto context = std::make_shared<PLQESerializationContext>(
        std::make_shared<PLQESerializationDictionaryLocalizer>(translations), nullptr, nullptr, nullptr);

    // Counts the decoded steps. Without the final check on it the test would also pass if no step
    // type matched the table and the loop body never got this far.
    int decoded = 0;
    for (const auto& workflow : app->tasks) {
        for (const auto& step : workflow.steps) {
            auto pollarisClass = pollarisStepClasses.find(step.type);
            if (pollarisClass == pollarisStepClasses.end()) {
                continue;
            }
            SCOPED_TRACE(step.identifier);
            // Works on a copy, because the class key has to be added while the step itself stays
            // as the definition gave it.
            fnd::Json json = step.content;
            // The serializer picks the class to build from this key. The definition has only the
            // step type, which the table above translates.
            json[std::string(pollaris::PLQESerializationClassKey)] = pollarisClass->second;
            auto object = PLQESerializer::objectFromJSONObject(json, context);
            ASSERT_TRUE(object) << object.error().localizedFailureReason();
            auto built = std::dynamic_pointer_cast<pollaris::PLQStep>(*object);
            // The cast gives null when the object is not a step, so this has to stop the test
            // before the object is used.
            ASSERT_TRUE(built);
            ++decoded;
            EXPECT_EQ(built->objectClass().name(), pollarisClass->second);
            EXPECT_EQ(built->identifier(), step.identifier);
            EXPECT_NO_THROW(built->validateParameters());
            if (auto title = fnd::jsonString(step.content, "title")) {
                auto translated = translations.find(*title);
                // A title without an entry in the table stays as written in the definition. Steps
                // without a title are not checked here.
                EXPECT_EQ(built->title, translated == translations.end() ? *title : translated->second);
            }
            if (auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionStep>(built)) {
                EXPECT_TRUE(question->answerFormat);
            }
            if (auto form = std::dynamic_pointer_cast<pollaris::PLQFormStep>(built)) {
                // The list itself may be absent, so it is checked before being read. An empty one
                // is refused too, as the loop below would then check nothing.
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
        // Expects a colour that is already resolved. One without components counts as the default
        // RGBA, and alpha plays no part, which is why both colours have to be opaque.
        auto c = colour.getRGBA().value_or(ui::Color::RGBA{});
        // Undoes the sRGB encoding, for example 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about
        // 0.214. Very dark values lie on the straight part of the curve and are just divided.
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    double a = luminance(one), b = luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter and the ratio
    // is at least 1. White on black gives 1.05 / 0.05 = 21, and the added 0.05 keeps the divisor
    // above zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Every app definition under examples/: the bundled apps and those the example server serves.
std::vector<std::filesystem::path> exampleDefinitions() {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::sourcePath("examples"))) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream file(entry.path());
        // Exceptions are turned off, so a file that is not valid JSON gives a value that is no
        // object and is skipped by the next check.
        auto json = fnd::Json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
        // These two keys mark an app definition; other JSON files in the folder are passed over.
        if (json.is_object() && json.contains("id") && json.contains("workflows")) {
            found.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order, and sorting makes the cases run alike on each
    // machine.
    std::sort(found.begin(), found.end());
    return found;
}

// Bar buttons (Back, Cancel, a menu) read on the bars in both appearances: at least 3:1 against the theme's bar
// colours and against the platform's grey bar of sheets and tab bars; so does the title of a filled button (Next,
// Done) on its fill.
TEST(ExampleDefinition, BarButtonsAndButtonTitlesReadInLightAndDark) {
    auto definitions = exampleDefinitions();
    // Keeps the test from passing on an empty or incomplete search.
    ASSERT_GE(definitions.size(), 3u) << "the example app, the crew app and the served roster app";
    for (const auto& path : definitions) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream file(path);
        auto json = fnd::Json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
        testing::FakeImageLoadingService images;
        // The smallest host's definition names no server.
        const auto& servers = json["servers"];
        // A missing list reads as null, which counts as empty and gives the id 0. Otherwise the
        // first server is used.
        auto server = servers.empty() ? std::int64_t{0} : servers[0]["id"].get<std::int64_t>();
        auto app = AppData::parse(json, server, images, nullptr);
        ASSERT_TRUE(app) << app.error().description();
        auto theme = makeTheme(*app);
        for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
            ui::TraitCollection traits;
            traits.userInterfaceStyle = style;
            SCOPED_TRACE(style == ui::UserInterfaceStyle::dark ? "dark" : "light");
            // Repeats until no dynamic colour is left, because a colour with a light and a dark
            // side may itself hold a dynamic system colour. The parameter is a copy, so the
            // theme's colour is not changed.
            auto resolve = [&](ui::Color colour) {
                while (colour.isDynamic()) {
                    colour = colour.resolved(traits);
                }
                return colour;
            };
            struct Pair {
                const char* name;
                ui::Color foreground, background;
            };
            for (const auto& pair :
                 {Pair{"primary bar", theme->primaryNavBarTintColor(), theme->primaryNavBarBackgroundColor()},
                  Pair{"grouped bar", theme->groupedNavBarTintColor(), theme->groupedNavBarBackgroundColor()},
                  Pair{"sheet bar", theme->groupedNavBarTintColor(), ui::Color::secondarySystemBackground()},
                  Pair{"button", theme->primaryButtonTextColor(), theme->primaryButtonColor()}}) {
                // On white, with luminance 1, a ratio of 3 allows a luminance of at most 1.05 / 3
                // - 0.05 = 0.30; on black it takes at least 0.10. A failing pair does not stop the
                // loop, and its name adds to the file and appearance in the trace.
                EXPECT_GE(contrastRatio(resolve(pair.foreground), resolve(pair.background)), 3.0) << pair.name;
            }
        }
    }
}

} // namespace
} // namespace brivant
