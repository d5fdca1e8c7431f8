/*
 * Checks how an image capture definition becomes a capture step and where the photo taken with it
 * ends up. The first test covers the plain fields without a network; the second fetches template
 * images from a loopback server and follows a failed fetch up to the workflow error; the last runs
 * a fixture app over a scripted camera until the photo is uploaded. Templates are fetched while
 * the step is built, so their routes must exist before the build. The direct builds run on a
 * worker thread while the main thread keeps serving its queue.
 */
#include "Configuration/Localizations.h"
#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQImageCaptureStepViewController.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "Session/FileResult.h"
#include "Steps/ImageCapture/PLQImageCaptureStepBuilder.h"
#include "Steps/StepsTestSupport.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using pollaris::PLQCaptureDevicePosition;
using pollaris::PLQImageCaptureStep;

namespace {

// A dark ring on a clear ground: a template as a definition serves it.
std::string ringPng(int size) {
    // Four bytes a pixel, row after row, all zero at first, which makes the ground fully
    // transparent. Ring pixels get only their alpha set and so come out as opaque black.
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 0);
    // Pixels are measured at whole coordinates, so the middle of a 64-pixel image lies at 31.5 and
    // the ring is symmetric.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre);
            std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
            // The band scales with the image. At 64 pixels it covers distances between 24.32 and
            // 29.44, which keeps it inside the edge.
            if (distance > size * 0.38 && distance < size * 0.46) {
                p[3] = 255;
            }
        }
    }
    auto png = ui::Image::create(*ui::Bitmap::fromRGBA(size, size, rgba.data(), std::size_t(size) * 4))->pngData();
    // A failed encoding gives an empty string, which would then be served as the image body.
    return png ? fnd::stringFromData(*png) : std::string();
}

// A null adapter, or one that wraps another kind of step, gives null, so a test needs only one
// check on the result.
std::shared_ptr<PLQImageCaptureStep> captureStepOf(const std::shared_ptr<pollaris::PLQStepAdapter>& adapter) {
    return adapter ? std::dynamic_pointer_cast<PLQImageCaptureStep>(adapter->plqStep()) : nullptr;
}

// Image loading over the network into a fresh cache, as the app sets it up, with a loopback server to serve from.
struct TemplateServer {
    // Members are initialised in this order and build on each other: the image service uses the
    // container, and the step services use the image service. Reordering them would read members
    // that are not yet constructed.
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    // The cache lives in this object's own temporary container, so no template can be answered
    // from an earlier test's cache and the server's request counts can be relied on.
    std::shared_ptr<brivant::CachedImageLoadingService> images = brivant::CachedImageLoadingService::create(
        brivant::CacheStorage(container.manager()->cachesDirectory(), container.manager(),
                              brivant::CryptoManager("TemplateCryptor", std::make_shared<sec::InMemoryKeychain>())),
        brivant::AppConfigurationManager::makeNetworkService({}, nullptr, net::URLSession::create()));
    std::shared_ptr<brivant::StepServices> services = stepstest::servicesWith({}, images);
    std::shared_ptr<brivant::Session> session = stepstest::freshSession();

    // Runs off the main thread, as the app builds its workflows, while the main queue is served.
    template <class F> auto offMain(F work) {
        // The optional lets the result type do without a default constructor. The worker fills it
        // before setting the flag, and the caller reads it only after the join, so the two threads
        // never touch it at once.
        std::optional<decltype(work())> result;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = work();
            done = true;
        });
        // Work that waits for the main queue would never finish if this thread simply blocked in
        // the join. After 60 seconds the pumping stops, but the join still waits, so the
        // references captured by the worker stay valid.
        dispatch::runMainUntil([&] { return done.load(); }, std::chrono::seconds(60));
        worker.join();
        return std::move(*result);
    }

    std::expected<std::shared_ptr<brivant::Step>, fnd::Error> build(const std::string& json) {
        // Parsing gets a fake image service, while the builder gets the real one through the step
        // services. A request seen by the server therefore comes from the builder.
        brivant::testing::FakeImageLoadingService fake;
        auto data = brivant::StepData::parse(fnd::Json::parse(json), fake, session);
        EXPECT_TRUE(data.has_value());
        brivant::StepInfo info{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                               session};
        // Capturing the local step info by reference works because the helper joins its thread
        // before it returns.
        return offMain([&] { return brivant::PLQImageCaptureStepBuilder::build(info, services); });
    }
};

} // namespace

TEST(PLQImageCaptureStepBuilder, ReadsEachKeyOnlyInItsOwnJSONType) {
    // The keys are a raw JSON fragment pasted into the definition; the other fields are what the
    // built step must then hold.
    struct Case {
        const char* keys;
        PLQCaptureDevicePosition position;
        double quality;
        bool gallery;
        bool optional;
        std::optional<std::string> title;
    };
    const auto back = PLQCaptureDevicePosition::back;
    // The first row gives each key its proper type, with the position as the string "2" for the
    // front camera. The second swaps the types and gets the defaults: back, 1.0 and both flags
    // off. In the third, a trailing space is enough to make "2 " fall back to the back camera, and
    // the text is not read at all. In the fourth, "Dial" translates to an empty string, so the
    // original title stays.
    const Case cases[] = {
        {R"("devicePosition": "2", "imageQuality": 0.4, "showGalleryOption": true, "optional": true)",
         PLQCaptureDevicePosition::front, 0.4, true, true, std::nullopt},
        {R"("devicePosition": 2, "imageQuality": "0.4", "showGalleryOption": "true", "optional": "true")", back, 1.0,
         false, false, std::nullopt},
        {R"("devicePosition": "2 ", "title": "Meter", "text": "ignored")", back, 1.0, false, false, "Zähler"},
        {R"("devicePosition": "1", "title": "Dial")", back, 1.0, false, false, "Dial"},
    };
    auto services = stepstest::servicesWith({{"Meter", "Zähler"}, {"Dial", ""}});
    auto session = stepstest::freshSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto step = captureStepOf(stepstest::buildCoreStep<pollaris::PLQStepAdapter>(
            brivant::CoreStepType::imageCapture,
            std::string(R"({"type": "imageCapture", "identifier": "meter", "uuid": "u", )") + c.keys + "}", services,
            session));
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->identifier(), "meter");
        EXPECT_EQ(step->devicePosition, c.position);
        EXPECT_DOUBLE_EQ(step->compressionQuality, c.quality);
        EXPECT_EQ(step->showGalleryOption, c.gallery);
        EXPECT_EQ(step->optional, c.optional);
        EXPECT_EQ(step->title, c.title);
        EXPECT_EQ(step->text, std::nullopt);
        EXPECT_EQ(step->templateImage, nullptr);
    }
}

TEST(PLQImageCaptureStepBuilder, TheTemplateIsLoadedWhileBuildingAndOneThatDoesNotLoadStopsTheWorkflow) {
    TemplateServer t;
    // Only this path is routed; the address of "missing.png" used later has nothing behind it,
    // which makes that load fail.
    t.server.route("GET", "/templates/meter.png",
                   testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, ringPng(64)});

    // Built first, while the count must still be zero; after the next build it could no longer
    // show that no request was made.
    auto without = t.build(R"({"type": "imageCapture", "identifier": "meter", "uuid": "u"})");
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(t.server.requestCount(), 0u) << "no template, no request";

    auto served = t.build(R"({"type": "imageCapture", "identifier": "meter", "uuid": "u", "templateImageURL": ")" +
                          t.server.url("/templates/meter.png") + "\"}");
    ASSERT_TRUE(served.has_value()) << served.error().localizedDescription();
    auto step = captureStepOf(std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(*served));
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->templateImage, nullptr);
    EXPECT_EQ(step->templateImage->size(), (ui::Size{64, 64}));

    const std::string missing = t.server.url("/templates/missing.png");
    // The failure comes back as an error instead of a step without its template.
    auto failed = t.build(R"({"type": "imageCapture", "identifier": "meter", "uuid": "u", "templateImageURL": ")" +
                          missing + "\"}");
    ASSERT_FALSE(failed.has_value());
    const auto expected =
        brivant::localizedFormat("imageCaptureStep.unableToLoadTemplateError", std::nullopt, {std::string("meter")});
    // The expected text comes from the same localization lookup as the real one. This makes sure
    // that it names the step, so the comparison below cannot pass on a message without the
    // identifier.
    EXPECT_NE(expected.find("meter"), std::string::npos);
    EXPECT_EQ(failed.error().localizedDescription(), expected);
    EXPECT_EQ(failed.error().localizedFailureReason(), expected);
    EXPECT_EQ(failed.error().userInfo().at("NSLocalizedRecoverySuggestion"),
              brivant::localizations::step::verifyStepConfiguration());

    // The same failure is now followed through a whole workflow. Sharing the services and the
    // session keeps the image loader that talks to this server.
    testsupport::WorkflowHarness::Options options;
    options.services = t.services;
    options.session = t.session;
    options.stepFactories = {
        std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{})};
    testsupport::WorkflowHarness harness(options);
    auto factory = harness.factory(R"({"id": "1", "identifier": "meter", "name": "Meter", "steps": [
        {"type": "imageCapture", "identifier": "meter", "uuid": "u", "templateImageURL": ")" +
                                   missing + R"("}]})");
    ASSERT_NE(factory, nullptr);
    auto workflow = t.offMain([&] { return factory->build(t.session); });
    ASSERT_FALSE(workflow.has_value());
    // The step's message only has to appear somewhere in the workflow error, which may carry text
    // of its own around it.
    EXPECT_NE(workflow.error().description().find(expected), std::string::npos) << workflow.error().description();
}

namespace {

// The meter workflow of fixtures/capture.json over a scripted camera, its photos written to a temporary directory.
struct CaptureRun {
    // The directory and the cameras are declared before the app, so they are destroyed after it.
    testsupport::TempDirectory output;
    screenstest::ScopedCameras cameras;
    // Held by pointer because the app can be created only in the constructor body, once the camera
    // is registered and the setup filled in.
    std::unique_ptr<stepstest::FixtureApp> app;
    // An owning reference, so the destructor can still wait for the screen's session queue after
    // the window has let go of it.
    std::shared_ptr<pollaris::PLQImageCaptureStepViewController> screen;

    explicit CaptureRun(const std::string& templatePng) {
        cameras.addCamera();
        stepstest::FixtureApp::Setup setup;
        setup.harness.outputDirectory = fnd::URL::fileURLWithPath(output.path().string(), true);
        // The template must be served while the configuration is built.
        setup.beforeBuild = [templatePng](testsupport::LoopbackServer& server) {
            server.route("GET", "/templates/meter.png",
                         testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, templatePng});
        };
        app = std::make_unique<stepstest::FixtureApp>("capture", std::move(setup));
    }
    ~CaptureRun() {
        // The order of teardown matters. Dropping the root controller releases the screens,
        // draining runs what is still queued on the main thread, and the last wait lets camera
        // work finish before the scripted cameras are destroyed.
        if (app) {
            app->harness.window->setRootViewController(nullptr);
            dispatch::drainMain();
        }
        // Still null when a test stops before reaching the capture screen.
        if (screen) {
            screenstest::waitForSessionQueue(*screen);
        }
    }
    testsupport::WorkflowHarness& harness() { return app->harness; }
};

} // namespace

TEST(ImageCaptureEndToEnd, ThePhotoTakenUnderTheServedTemplateIsStoredAndUploaded) {
    CaptureRun run(ringPng(96));
    auto& app = *run.app;
    ASSERT_EQ(app.server().requestCount(), 1u) << "the template, fetched while the configuration was built";
    // The reply to the results tells the app where to send the photo: the entry "meter.jpg" points
    // to the PUT route below. The address is put together here because it depends on the running
    // server.
    app.server().route("POST", "/photos",
                       testsupport::LoopbackResponse{200,
                                                     {{"Content-Type", "application/json"}},
                                                     R"({"response": {}, "binary_urls": [{"identifier": "meter.jpg",
                                                         "url": ")" +
                                                         app.server().url("/files/meter") +
                                                         R"(", "method": "put"}]})"});
    app.server().route("PUT", "/files/meter", testsupport::LoopbackResponse{200, {}, "{}"});

    ASSERT_TRUE(app.run("meter"));
    run.screen = run.harness().top<pollaris::PLQImageCaptureStepViewController>();
    ASSERT_NE(run.screen, nullptr);
    // Camera work runs on its own queue, so the test waits for it before it looks at the preview
    // or presses the button.
    ASSERT_TRUE(screenstest::waitForSessionQueue(*run.screen));
    run.harness().settle();
    auto preview = run.screen->imageCaptureView()->previewView();
    ASSERT_NE(preview->templateImage(), nullptr);
    EXPECT_EQ(preview->templateImage()->size(), (ui::Size{96, 96}));
    EXPECT_FALSE(preview->templateImageHidden());
    run.harness().expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "image-capture-template");

    // The same button is pressed twice: the first press takes the photo, the second accepts it and
    // moves on to the upload step.
    ASSERT_TRUE(run.harness().tapContinue()) << "take the photo";
    ASSERT_TRUE(screenstest::waitFor([&] { return run.screen->capturedImageData().has_value(); }));
    ASSERT_TRUE(screenstest::waitForSessionQueue(*run.screen));
    run.harness().settle();
    ASSERT_TRUE(run.harness().tapContinue()) << "keep it";
    EXPECT_EQ(run.harness().topIdentifier(), "upload");
    auto photo = std::dynamic_pointer_cast<brivant::FileResult>(run.harness().session()->provider("meter"));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->fileInformation().contentType, "image/jpg");

    // Request counts are totals for the server: the template was the first, the posted results are
    // the second and the photo is the third.
    ASSERT_TRUE(app.pumpUntilRequests(2)) << "the results";
    // Time here comes from the harness's clock, so the test advances it by two seconds instead of
    // really waiting.
    run.harness().clock.advance(dispatch::Seconds(2.0));
    dispatch::drainMain();
    ASSERT_TRUE(app.pumpUntilRequests(3)) << "the photo";
    auto upload = app.server().requests().back();
    EXPECT_EQ(upload.method, "PUT");
    EXPECT_EQ(upload.path, "/files/meter");
    const auto jpeg = fnd::stringFromData(upload.body);
    ASSERT_GT(jpeg.size(), 2u);
    // The leading bytes FF D8 mark a JPEG, and the decoding below shows that the rest of the
    // upload is a usable image too.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG";
    EXPECT_NE(ui::Image::fromData(upload.body), nullptr);
    // Each poll settles the harness first, so that a screen change set off by the finished upload
    // can complete before the top step is compared.
    ASSERT_TRUE(app.pumpUntil([&] {
        run.harness().settle();
        return run.harness().topIdentifier() == "done";
    }));
}
