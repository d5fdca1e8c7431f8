#pragma once

// Pollaris step screens in the one workflow harness: steps read from the JSON fixtures of this folder with a
// session, workflows of them run with an output directory in a temporary directory under the fixture theme, and
// renderings compared in the light and the dark appearance with this folder's reference images.

#include "Configuration/AppData.h"
#include "Configuration/AppDataTheme.h"
#include "Configuration/FakeImageLoadingService.h"
#include "Configuration/StepData.h"
#include "Configuration/ThemeConfiguration.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "Workflow/PollarisStepFactory.h"
#include "foundation/Json.h"
#include "foundation/URL.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/WorkflowHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace screenstest {

inline std::filesystem::path fixturesDirectory() {
    return testsupport::sourcePath("tests/Pollaris/Screens/fixtures");
}

inline std::filesystem::path referenceDirectory() {
    return testsupport::sourcePath("tests/Pollaris/Screens/reference");
}

// fixtures/<name>.json; a failure and JSON null when it does not read.
inline fnd::Json readFixture(const std::string& name) {
    std::ifstream in(fixturesDirectory() / (name + ".json"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto json = fnd::Json::parse(text, nullptr, false);
    if (!in || json.is_discarded()) {
        ADD_FAILURE() << "the fixture " << name << ".json does not read";
        return nullptr;
    }
    return json;
}

// The theme of fixtures/theme.json (its light and dark colours over the default theme) is the current theme while
// this lives; the earlier one comes back after.
class FixtureTheme {
public:
    FixtureTheme() : previous_(brivant::Theme::current()) {
        brivant::AppData app;
        auto configuration = brivant::ThemeConfiguration::parse(readFixture("theme"));
        EXPECT_TRUE(configuration.has_value()) << "the fixture theme does not read";
        if (configuration) {
            app.themeConfiguration = *configuration;
        }
        theme_ = brivant::makeTheme(app);
        brivant::Theme::setCurrent(theme_);
    }
    ~FixtureTheme() { brivant::Theme::setCurrent(previous_); }
    FixtureTheme(const FixtureTheme&) = delete;
    FixtureTheme& operator=(const FixtureTheme&) = delete;

    const std::shared_ptr<brivant::Theme>& theme() const { return theme_; }

private:
    std::shared_ptr<brivant::Theme> previous_;
    std::shared_ptr<brivant::Theme> theme_;
};

// Puts a screen maker ahead of the built-in one for a screen class while it lives.
class ScopedStepViewControllerMaker {
public:
    ScopedStepViewControllerMaker(std::string screenClassName, pollaris::PLQStepViewControllerMaker maker)
        : name_(std::move(screenClassName)), previous_(pollaris::setStepViewControllerMaker(name_, std::move(maker))) {}
    ~ScopedStepViewControllerMaker() { pollaris::setStepViewControllerMaker(name_, previous_); }
    ScopedStepViewControllerMaker(const ScopedStepViewControllerMaker&) = delete;
    ScopedStepViewControllerMaker& operator=(const ScopedStepViewControllerMaker&) = delete;

private:
    std::string name_;
    pollaris::PLQStepViewControllerMaker previous_;
};

// Steps of the type "pollaris": the step object, which names its class under "_class", read by the Pollaris
// serializer, with the session, uuid and back flag the Pollaris step factory gives its own.
class SerializedPollarisStepFactory final : public brivant::StepFactory {
public:
    bool canBuild(const std::string& type) const override { return type == "pollaris"; }

    std::expected<std::shared_ptr<brivant::Step>, fnd::Error>
    build(const brivant::StepInfo& stepInfo, const std::shared_ptr<brivant::StepServices>&) const override {
        auto object = pollaris::PLQESerializer::objectFromJSONObject(stepInfo.data.content);
        if (!object) {
            return std::unexpected(object.error());
        }
        auto step = std::dynamic_pointer_cast<pollaris::PLQStep>(*object);
        if (!step) {
            return std::unexpected(fnd::Error::described("StepScreenHarness", 1, "the \"_class\" is no step class"));
        }
        step->bvSession = stepInfo.session;
        step->uuid = stepInfo.data.uuid;
        step->disableBackOnNextStep = stepInfo.data.disableBackOnNextStep;
        return std::make_shared<pollaris::PLQStepAdapter>(step);
    }
};

namespace detail {
// Kept apart from the harness so that both exist before the workflow harness reads its options.
struct StepScreenSetting {
    testsupport::TempDirectory output;
    FixtureTheme fixtureTheme;
};
} // namespace detail

// The workflow harness under the fixture theme, its step factories followed by the serialized Pollaris steps of type
// "pollaris", and an output directory in a fresh temporary directory.
class StepScreenHarness : private detail::StepScreenSetting, public testsupport::WorkflowHarness {
public:
    StepScreenHarness() : StepScreenHarness(Options()) {}
    explicit StepScreenHarness(Options options)
        : WorkflowHarness([&] {
              options.additionalStepFactories.push_back(std::make_shared<SerializedPollarisStepFactory>());
              if (!options.outputDirectory) {
                  options.outputDirectory = fnd::URL::fileURLWithPath(output.path().string(), true);
              }
              return options;
          }()) {}

    const std::filesystem::path& outputPath() const { return output.path(); }
    const std::shared_ptr<brivant::Theme>& theme() const { return fixtureTheme.theme(); }

    // The step of fixtures/<name>.json, a step definition as a workflow lists it, built by the first of the
    // harness's factories that takes its type, on the harness's session. None (with a failure) when it does not
    // build or is no Pollaris step.
    std::shared_ptr<pollaris::PLQStep> step(const std::string& name) {
        brivant::testing::FakeImageLoadingService images;
        auto data = brivant::StepData::parse(readFixture(name), images, options().session);
        if (!data) {
            ADD_FAILURE() << "the fixture " << name << " is no step definition: " << data.error().description();
            return nullptr;
        }
        for (const auto& factory : options().stepFactories) {
            if (!factory->canBuild(data->type)) {
                continue;
            }
            brivant::StepInfo info{*data, brivant::StepContext{"App", "Fixtures", theme(), std::nullopt},
                                   options().session};
            auto built = factory->build(info, options().services);
            if (!built) {
                ADD_FAILURE() << "the fixture " << name << " does not build: " << built.error().localizedDescription();
                return nullptr;
            }
            auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*built);
            if (!adapter) {
                ADD_FAILURE() << "the fixture " << name << " is no Pollaris step";
                return nullptr;
            }
            return adapter->plqStep();
        }
        ADD_FAILURE() << "no factory builds the type " << data->type << " of " << name;
        return nullptr;
    }

    // Runs the workflow of fixtures/<name>.json.
    bool startFixture(const std::string& name) { return start(readFixture(name).dump()); }

    // The window in the light and the dark appearance against reference/<name>-light.png and -dark.png.
    void expectMatchesLightAndDarkReferences(const std::string& name) {
        settleDrawing();
        window->layoutIfNeeded();
        viewstest::expectMatchesLightAndDarkReferences(*window, name, referenceDirectory());
    }
};

} // namespace screenstest
