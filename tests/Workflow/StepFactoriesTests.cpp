/*
 * Builds workflow steps from JSON definitions through two factories, one for built-in and plugin
 * types and one for Pollaris types. The fixture's info() turns a JSON text into the StepInfo that
 * a factory takes, and the services supply translations and, in the last test, an image loader. A
 * factory looks up the type name, lets the matching step type build the step and returns either
 * the step or an error. The tests then cast the result to the expected class and check what was
 * carried over from the definition. Image loading is tested on a background thread with the main
 * queue running.
 */
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"

#include "Configuration/Localizations.h"
#include "Configuration/ParseError.h"
#include "Configuration/StepFactoryError.h"
#include "Network/CachedImageLoadingService.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Steps/List/ListStep.h"
#include "Workflow/StepServices.h"
#include "Workflow/UnsupportedStep.h"
#include "Workflow/WorkflowTestSupport.h"
#include "net/URLSession.h"
#include "security/InMemoryKeychain.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"
#include "support/TestPlugin.h"

#include "dispatch/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <memory>
#include <string>

using brivant::BVStepFactory;
using brivant::PollarisStepFactory;
using brivant::StepData;
using brivant::StepInfo;
using brivant::UnsupportedStep;

namespace {

class StepFactories : public ::testing::Test {
protected:
    std::shared_ptr<brivant::Session> session = workflowtest::makeSession();
    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    // Initialized through a static function, so it does not depend on the members above. "Hello"
    // becomes "Hallo", which shows whether a title went through translation.
    std::shared_ptr<brivant::StepServices> services = withTranslations({{"Hello", "Hallo"}, {"Blank", ""}});

    // Only the localization service is real here. The other services are null, so a step that
    // needs one of them, such as the image loader, has to build its own services as the last test
    // does.
    static std::shared_ptr<brivant::StepServices> withTranslations(brivant::TranslationTable translations) {
        return std::make_shared<brivant::StepServices>(
            nullptr, nullptr, nullptr, brivant::LocalizationService{std::move(translations)}, nullptr, nullptr,
            std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
    }

    // Copies the common keys into their own fields and keeps the whole JSON as content, from which
    // keys such as "title", "text" and "items" are read. The step shares the fixture's session, so
    // tests can compare it by pointer.
    StepInfo info(const std::string& json) const {
        auto content = fnd::Json::parse(json);
        StepData data;
        data.type = content.value("type", "");
        data.identifier = content.value("identifier", "");
        data.uuid = content.value("uuid", "");
        data.disableBackOnNextStep = content.value("disableBackOnNextStep", false);
        data.content = content;
        return StepInfo{data, brivant::StepContext{"App", "Flow", brivant::Theme::current(), std::nullopt}, session};
    }
};

TEST_F(StepFactories, AnUnsupportedStepNamesItsTypeAndLetsTheUserGoOn) {
    UnsupportedStep step("x", "hologram", brivant::Theme::current());
    EXPECT_EQ(step.errorTitle(), brivant::localizations::unsupportedStep::errorTitle());
    // The body is the sentence that names the type, a blank line and then the detail text. It is
    // built from the same localized strings as the step, so it holds in whatever language the
    // tests run.
    EXPECT_EQ(step.errorBody(), brivant::localizedFormat("unsupportedStep.unableToBuildStepText", std::nullopt,
                                                         {std::string("hologram")}) +
                                    "\n\n" + brivant::localizations::unsupportedStep::detailText());
    EXPECT_NE(step.errorBody().find("hologram"), std::string::npos);
    EXPECT_EQ(step.title(), std::nullopt);
    EXPECT_EQ(step.uuid(), std::nullopt);
    EXPECT_FALSE(step.disableBackOnNextStep());
    EXPECT_EQ(step.imageURL(), std::nullopt);
    EXPECT_EQ(step.image(), nullptr);
    EXPECT_EQ(step.services(), nullptr);
    // Each call returns a different session, so anything stored through one call cannot be found
    // through the next.
    EXPECT_NE(step.session(), step.session());
    EXPECT_TRUE(step.session()->valueProviders().empty());
}

TEST_F(StepFactories, BuiltInAndPluginTypesBuildThroughTheirClasses) {
    BVStepFactory factory({plugin});
    EXPECT_TRUE(factory.canBuild("note"));
    EXPECT_TRUE(factory.canBuild("display"));
    // Type names are case-sensitive, and "question" belongs to the Pollaris factory.
    EXPECT_FALSE(factory.canBuild("Note"));
    EXPECT_FALSE(factory.canBuild("question"));

    auto built = factory.build(info(R"({"type": "note", "identifier": "n", "uuid": "u-1", "text": "Hi",
                                         "title": "Hello", "disableBackOnNextStep": true})"),
                               services);
    ASSERT_TRUE(built.has_value()) << built.error().localizedDescription();
    auto note = std::dynamic_pointer_cast<testsupport::NoteStep>(*built);
    ASSERT_NE(note, nullptr);
    // The title is translated while the text is taken as written, at least for "Hi", which the
    // table does not contain.
    EXPECT_EQ(note->title(), "Hallo");
    EXPECT_EQ(note->text(), "Hi");
    EXPECT_EQ(note->uuid(), "u-1");
    EXPECT_TRUE(note->disableBackOnNextStep());

    // The title comes back as "Blank" in spite of its entry in the translation table.
    auto blank = factory.build(info(R"({"type": "note", "identifier": "n", "text": "t", "title": "Blank"})"), services);
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ((*blank)->title(), "Blank");
    // A title that is not text counts as missing and does not make the build fail.
    auto untitled = factory.build(info(R"({"type": "note", "identifier": "n", "text": "t", "title": 4})"), services);
    ASSERT_TRUE(untitled.has_value());
    EXPECT_EQ((*untitled)->title(), std::nullopt);

    // The error raised while building the note reaches the caller with its own message, and is not
    // turned into an unsupported step error.
    auto failing = factory.build(info(R"({"type": "note", "identifier": "n"})"), services);
    ASSERT_FALSE(failing.has_value());
    EXPECT_EQ(failing.error().localizedDescription(), "A note needs a text");

    auto unknown = factory.build(info(R"({"type": "hologram", "identifier": "h"})"), services);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), brivant::StepFactoryError::unsuportedStep("hologram").toError());

    // A plugin type that names no way to build its steps fails as a type that nobody builds.
    struct HollowPlugin final : brivant::Plugin {
        std::vector<std::shared_ptr<const brivant::StepType>> allStepsTypes() const override {
            // The default BuildableStep offers no way to build, which leaves the type with nothing
            // but its name.
            return {std::make_shared<testsupport::TestStepType>("hollow", brivant::BuildableStep{})};
        }
    };
    BVStepFactory withHollow({std::make_shared<HollowPlugin>()});
    // canBuild() only tells that the type name is known. A caller must still handle a failing
    // build(), as this type shows.
    EXPECT_TRUE(withHollow.canBuild("hollow"));
    auto hollow = withHollow.build(info(R"({"type": "hollow", "identifier": "h"})"), services);
    ASSERT_FALSE(hollow.has_value());
    EXPECT_EQ(hollow.error(), brivant::StepFactoryError::unsuportedStep("hollow").toError());
}

TEST_F(StepFactories, APluginTypeNamedLikeABuiltInOneIsNeverUsed) {
    // Must be set before the factory is created with the plugin, so that the extra type is there
    // when its types are gathered.
    plugin->extraTypeNames = {"list"};
    BVStepFactory factory({plugin});
    auto named = std::ranges::count_if(factory.supportedTypes(), [](const auto& t) { return t->typeName() == "list"; });
    // The plugin's "list" stays among the supported types next to the built-in one, so the name
    // alone is ambiguous and the lookup has to prefer the built-in type.
    EXPECT_EQ(named, 2);
    auto built = factory.build(info(R"({"type": "list", "identifier": "l", "uuid": "u", "items": []})"), services);
    ASSERT_TRUE(built.has_value());
    // The plugin's types make note steps, so a NoteStep here would mean that the plugin's type had
    // been chosen.
    EXPECT_EQ(std::dynamic_pointer_cast<testsupport::NoteStep>(*built), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::ListStep>(*built), nullptr);
}

TEST_F(StepFactories, PollarisTypesAreReadAsTheirOwnClass) {
    PollarisStepFactory factory;
    for (const char* type : {"videoInstructions", "question", "form", "videoCapture", "signature"}) {
        EXPECT_TRUE(factory.canBuild(type)) << type;
    }
    EXPECT_FALSE(factory.canBuild("Question"));
    EXPECT_FALSE(factory.canBuild("note"));

    // The "_class" in the content contradicts the type on purpose. The type must win, so the
    // result is a question step and not a form.
    auto built = factory.build(info(R"({"type": "question", "identifier": "q", "uuid": "u-q", "title": "Hello",
                                         "_class": "PLQFormStep", "disableBackOnNextStep": true})"),
                               services);
    ASSERT_TRUE(built.has_value()) << built.error().localizedDescription();
    // The factory returns an adapter that presents the Pollaris step as a workflow step, with the
    // actual step inside it.
    auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*built);
    ASSERT_NE(adapter, nullptr);
    auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionStep>(adapter->plqStep());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(adapter->identifier(), "q");
    EXPECT_EQ(adapter->title(), "Hallo");
    EXPECT_EQ(adapter->uuid(), "u-q");
    EXPECT_TRUE(adapter->disableBackOnNextStep());
    // The session has to be handed to the inner step as well, since that is where its own code
    // looks for it.
    EXPECT_EQ(question->bvSession, session);
    EXPECT_EQ(adapter->theme(), brivant::Theme::current());

    auto screen = adapter->instantiateViewController();
    ASSERT_NE(screen, nullptr);
    // The screen is reached through asViewController(), and its concrete class follows from the
    // inner step, not from the adapter.
    EXPECT_NE(std::dynamic_pointer_cast<pollaris::PLQQuestionStepViewController>(screen->asViewController()), nullptr);
    EXPECT_EQ(screen->asViewController()->restorationClass(), "PLQQuestionStepViewController");
    EXPECT_EQ(screen->bvStep()->identifier(), "q");
}

TEST_F(StepFactories, AFormItemWithoutIdentifierFailsNamingTheForm) {
    PollarisStepFactory factory;
    // One item without an identifier fails the entire form. As the form has no title, the message
    // uses the placeholder '<untitled>' in its place.
    auto untitled = factory.build(
        info(R"({"type": "form", "identifier": "f", "formItems": [{"_class": "PLQFormItem", "text": "Age"}]})"),
        services);
    ASSERT_FALSE(untitled.has_value());
    EXPECT_EQ(untitled.error(),
              brivant::ParseError::invalidStepData("Form '<untitled>' contains an item that is missing an identifier.")
                  .toError());
    auto titled = factory.build(info(R"({"type": "form", "identifier": "f", "title": "About you",
                                          "formItems": [{"_class": "PLQFormItem", "text": "Age"}]})"),
                                services);
    ASSERT_FALSE(titled.has_value());
    // Only the start of the message is checked, as the first case already compares the full error.
    EXPECT_NE(titled.error().localizedDescription().find("Form 'About you' contains"), std::string::npos);
}

TEST_F(StepFactories, APollarisStepTakesTheImageItWasGiven) {
    PollarisStepFactory factory;
    auto stepInfo = info(R"({"type": "question", "identifier": "q"})");
    // Two by two pixels at four bytes each make 16 bytes, with 8 bytes to a row.
    const std::uint8_t pixels[16] = {};
    stepInfo.data.image = ui::Image::create(*ui::Bitmap::fromRGBA(2, 2, pixels, 8));
    auto built = factory.build(stepInfo, services);
    ASSERT_TRUE(built.has_value());
    // Pointers are compared, so the step must hold the very image it was given and not a copy of
    // it. The services have no image loader here, so the image cannot have come from one.
    EXPECT_EQ(std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*built)->plqStep()->image, stepInfo.data.image);
}

// As the configuration builder does: on a background thread, while the main queue runs.
std::expected<std::shared_ptr<brivant::Step>, fnd::Error>
buildOffMain(const PollarisStepFactory& factory, const StepInfo& stepInfo,
             const std::shared_ptr<brivant::StepServices>& services) {
    // Written by the builder thread and read by the main loop's condition, hence atomic.
    std::atomic<bool> done = false;
    // Optional because there is no result to start with. It is filled before done is set and read
    // only after the join.
    std::optional<std::expected<std::shared_ptr<brivant::Step>, fnd::Error>> result;
    std::thread builder([&] {
        result = factory.build(stepInfo, services);
        done = true;
    });
    // Joining straight away would block the main thread, and work sent to the main queue during
    // the build could not run. Pumping the queue until the flag is set lets both sides make
    // progress.
    dispatch::runMainUntil([&] { return done.load(); }, std::chrono::seconds(40));
    // The thread refers to local variables, so it has to end before they go out of scope.
    // Destroying a thread that was not joined would also terminate the program.
    builder.join();
    return *result;
}

// Loaded through the real image loader from a loopback server while the step is built.
TEST_F(StepFactories, APollarisStepLoadsItsImageFromItsURLAndAFailedLoadLeavesNone) {
    testsupport::LoopbackServer server;
    // Four opaque red pixels. They are encoded as a real PNG, because the loader has to decode
    // what the server sends.
    const std::uint8_t pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    auto png = ui::Image::create(*ui::Bitmap::fromRGBA(2, 2, pixels, 8))->pngData();
    ASSERT_TRUE(png.has_value());
    server.route("GET", "/red.png",
                 testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, fnd::stringFromData(*png)});
    // Declared before the file manager and the loader and therefore destroyed after them, so the
    // cache directory outlasts its users.
    testsupport::TempDirectory directory;
    auto files = fnd::FileManager::create(directory.path() / "container");
    // The cache lives below the temporary directory and its keys in an in-memory keychain, which
    // keeps the test away from the user's own files and keychain.
    auto loader = brivant::CachedImageLoadingService::create(
        brivant::CacheStorage{files->cachesDirectory(), files,
                              brivant::CryptoManager("AppCryptor", std::make_shared<sec::InMemoryKeychain>())},
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()));
    auto loading =
        std::make_shared<brivant::StepServices>(nullptr, nullptr, loader, brivant::LocalizationService{}, nullptr,
                                                nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});

    PollarisStepFactory factory;
    auto stepInfo = info(R"({"type": "question", "identifier": "q"})");
    // Only the URL is set and no image, so the picture must come from the server. The width of 2
    // checked below shows that it was downloaded and decoded.
    stepInfo.data.imageURL = server.url("/red.png");
    auto built = buildOffMain(factory, stepInfo, loading);
    ASSERT_TRUE(built.has_value());
    auto image = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*built)->plqStep()->image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bitmap().width(), 2);

    // No route exists for this path, so the load fails. The build must still succeed, only without
    // an image. The path differs from the first one, so the picture cached for that URL cannot
    // stand in for it.
    stepInfo.data.imageURL = server.url("/missing.png");
    auto missing = buildOffMain(factory, stepInfo, loading);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*missing)->plqStep()->image, nullptr);
}

} // namespace
