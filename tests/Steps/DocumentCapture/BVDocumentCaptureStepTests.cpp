/*
 * Drives the document capture screen with a simulated camera and a test clock, from the scan to
 * the stored PDF and the next step. A scan or a cancel closes the camera at once and shows the
 * spinner, and the workflow moves two seconds later; a failure leaves the camera in place. ScanRun
 * brings a workflow to the scan screen for these tests, and time passes there only when a test
 * advances the clock. The last test runs a whole app against a loopback server and follows the PDF
 * into the upload request.
 */
#include "Components/ImageHelpers.h"
#include "Configuration/Localizations.h"
#include "Session/FileResult.h"
#include "Steps/DocumentCapture/BVDocumentCaptureStep.h"
#include "Steps/DocumentCapture/PDFImageRenderer.h"
#include "Steps/StepsTestSupport.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "support/TemporaryContainer.h"
#include "support/WorkflowHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using brivant::BVDocumentCaptureStepViewController;

namespace {

// Instructions, the scan, then instructions again.
const char* const scanWorkflow = R"({"id": 20, "identifier": "papers", "name": "Papers", "steps": [
    {"type": "instructions", "identifier": "intro", "uuid": "u1", "title": "Papers", "text": "Scan the delivery note."},
    {"type": "documentCapture", "identifier": "scan", "uuid": "u2", "title": "Scan"},
    {"type": "instructions", "identifier": "after", "uuid": "u3", "title": "Scanned", "text": "Thank you."}]})";

// Pixels whose PNG cannot be compressed much.
std::shared_ptr<ui::Image> noise(int side) {
    // Four bytes a pixel, red, green, blue and alpha. The multiplication starts from size_t, so it
    // is not done in int.
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    // A fixed seed gives the same pixels for the same side on every run, which keeps the PNG sizes
    // that the test compares repeatable.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // Every fourth byte is alpha and stays at 255, so the image is opaque; the others take the
        // low eight bits of a random number.
        rgba[i] = i % 4 == 3 ? 255 : std::uint8_t(random());
    }
    return ui::Image::create(*ui::Bitmap::fromRGBA(side, side, rgba.data(), std::size_t(side) * 4));
}

// The colour in the middle of a page, drawn on white.
ui::Bitmap::Pixel middleOf(const pdf::Page& page) {
    // A small thumbnail is enough, as the pages checked this way are filled with one colour and
    // the middle lies far from the edges.
    auto thumbnail = page.thumbnail(ui::Size{40, 40}, pdf::DisplayBox::mediaBox);
    const auto& bitmap = thumbnail->bitmap();
    return bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2);
}

// The scan workflow in the harness, in a fresh app container, moved on to the scan screen.
struct ScanRun {
    // Declared before the harness, so the container is set up first and removed last; the workflow
    // never outlives the directories it writes to.
    testsupport::TemporaryContainer container;
    testsupport::WorkflowHarness harness;

    // Answers true only once the scan screen is on top. Callers assert this before they use
    // screen() or camera().
    bool start() {
        if (!harness.start(scanWorkflow)) {
            return false;
        }
        // Leaves the introduction; settling lets the move finish, so that the scan screen has
        // appeared and has its camera.
        harness.top()->goForward();
        harness.settle();
        return harness.topIdentifier() == "scan";
    }
    std::shared_ptr<BVDocumentCaptureStepViewController> screen() const {
        return harness.top<BVDocumentCaptureStepViewController>();
    }
    // Null when the screen is missing as well as when it has no camera, as after a scan or a
    // cancel.
    std::shared_ptr<media::DocumentCameraViewController> camera() const {
        auto shown = screen();
        return shown ? shown->documentCameraViewController() : nullptr;
    }
    // Main-queue work, then the test clock, without settling past it.
    void advance(double seconds) {
        // Drained on both sides of the clock: blocks already queued run before time moves, and
        // those queued as it moves run before the caller checks anything.
        dispatch::drainMain();
        harness.clock.advance(dispatch::Seconds(seconds));
        dispatch::drainMain();
    }
    // The file takes its name from the step's identifier, "scan", and lies in the container's
    // caches.
    std::filesystem::path scanFile() const { return container.manager()->cachesDirectory() / "scan.pdf"; }
};

} // namespace

// A number for the text and an unknown key are put in to show that neither stops the step from
// being built; the text is simply absent. The camera is missing as well, because the screen has
// been created but has not appeared.
TEST(BVDocumentCaptureStep, BuildsFromTheTypeAloneAndItsScreenShowsNoTitle) {
    auto session = stepstest::freshSession();
    auto step = stepstest::buildCoreStep<brivant::BVDocumentCaptureStep>(
        brivant::CoreStepType::documentCapture,
        R"({"type": "documentCapture", "identifier": "scan", "uuid": "u", "text": 5, "anything": [1]})",
        stepstest::servicesWith({}), session);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->identifier(), "scan");
    EXPECT_EQ(step->text(), std::nullopt);
    auto screen = std::dynamic_pointer_cast<BVDocumentCaptureStepViewController>(step->instantiateViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->documentCameraViewController(), nullptr);
    EXPECT_EQ(screen->titleMode(), brivant::StepViewControllerTitleMode::customOrNone);
}

// Follows one scan through three stages: the camera on show, the two seconds of closing, and the
// next step. It then goes back and scans again, to show that nothing of the first run is reused.
TEST(BVDocumentCaptureStepViewController, AScanBecomesOnePDFResultAndTheStepGoesOnTwoSecondsLater) {
    ScanRun run;
    ASSERT_TRUE(run.start());
    auto screen = run.screen();
    auto camera = run.camera();
    ASSERT_NE(camera, nullptr) << "a camera once the screen has appeared";
    EXPECT_EQ(camera->parent(), screen);
    EXPECT_EQ(camera->view()->superview(), screen->view());
    // The last subview is drawn on top, so the camera covers the spinner.
    EXPECT_EQ(screen->view()->subviews().back(), camera->view()) << "on top of the spinner";
    // Frames are settled by a layout pass; without it the comparison could see the size from
    // before.
    run.harness.window->layoutIfNeeded();
    EXPECT_EQ(camera->view()->frame(), screen->view()->bounds());
    EXPECT_TRUE(screen->loadingView()->isHidden());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());

    // Three pages of one size and three colours, so the order in the PDF can be read from the
    // colours alone.
    camera->simulateScan({brivant::coloredImage(ui::Size{300, 400}, ui::Color::rgba(1, 0, 0)),
                          brivant::coloredImage(ui::Size{300, 400}, ui::Color::rgba(0, 1, 0)),
                          brivant::coloredImage(ui::Size{300, 400}, ui::Color::rgba(0, 0, 1))});
    // Closing: the file and the result exist, the camera is gone and the spinner shows without a back button.
    EXPECT_EQ(screen->documentCameraViewController(), nullptr);
    EXPECT_EQ(camera->parent(), nullptr);
    EXPECT_EQ(camera->view()->superview(), nullptr);
    EXPECT_FALSE(screen->loadingView()->isHidden());
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    auto result = std::dynamic_pointer_cast<brivant::FileResult>(screen->bvResult());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->identifier(), "scan");
    EXPECT_EQ(result->fileInformation().identifier, "pdf");
    EXPECT_EQ(result->fileInformation().contentType, "application/pdf");
    // Ties the result to the file on disk: the URL it carries is the one scanFile() works out.
    EXPECT_EQ(std::filesystem::path(result->getFileURL().path()), run.scanFile());
    auto document = pdf::Document::create(result->getFileURL());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 3);
    // The limits of 200 and 60 leave room for small colour changes in drawing, yet no two of the
    // three colours could be mistaken for each other.
    auto red = middleOf(*document->page(0));
    auto green = middleOf(*document->page(1));
    auto blue = middleOf(*document->page(2));
    EXPECT_TRUE(red.red > 200 && red.green < 60) << "scan order";
    EXPECT_TRUE(green.green > 200 && green.red < 60);
    EXPECT_TRUE(blue.blue > 200 && blue.green < 60);

    // 1.9 seconds is still too early and 0.1 more makes the full two, so a wait that was shorter
    // or longer would fail on one side.
    run.advance(1.9);
    EXPECT_EQ(run.harness.topIdentifier(), "scan");
    run.advance(0.1);
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    // The same object that the screen held during the wait, not a copy of it.
    EXPECT_EQ(run.harness.session()->provider("scan"), result);

    // Back again: a fresh camera, and a new scan replaces the file and the result.
    ASSERT_TRUE(run.harness.tapBack());
    ASSERT_EQ(run.harness.topIdentifier(), "scan");
    auto again = run.camera();
    ASSERT_NE(again, nullptr);
    // The first camera is still held by this test, so a new one cannot have the same address by
    // chance.
    EXPECT_NE(again, camera);
    again->simulateScan({brivant::coloredImage(ui::Size{200, 100}, ui::Color::rgba(0, 0, 1))});
    run.advance(2.0);
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    auto replaced = std::dynamic_pointer_cast<brivant::FileResult>(run.harness.session()->provider("scan"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, result);
    auto rescanned = pdf::Document::create(replaced->getFileURL());
    ASSERT_NE(rescanned, nullptr);
    // One page and not four: the second scan replaced the document and added nothing to it.
    EXPECT_EQ(rescanned->pageCount(), 1);
}

// Cancelling uses the same spinner and the same two seconds as a scan, but then goes back to the
// introduction. The screen, the session and the caches are all checked for leftovers.
TEST(BVDocumentCaptureStepViewController, CancellingGoesBackTwoSecondsLaterAndStoresNothing) {
    ScanRun run;
    ASSERT_TRUE(run.start());
    auto screen = run.screen();
    run.camera()->simulateCancel();
    EXPECT_EQ(screen->documentCameraViewController(), nullptr);
    EXPECT_FALSE(screen->loadingView()->isHidden());
    run.advance(1.9);
    EXPECT_EQ(run.harness.topIdentifier(), "scan");
    run.advance(0.1);
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "intro");
    EXPECT_EQ(screen->bvResult(), nullptr);
    EXPECT_EQ(run.harness.session()->provider("scan"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(run.scanFile()));
}

// Whatever goes wrong, the user can go on scanning with the same camera. The cases differ in
// whether an alert is shown first: the camera's own message, the general render message, or none
// for a scan without pages.
TEST(BVDocumentCaptureStepViewController, ACameraErrorAFailedRenderOrAnEmptyScanKeepTheCameraScanning) {
    const auto cameraError = fnd::Error("VNErrorDomain", 3, {{"NSLocalizedDescription", "The camera is busy."}});
    struct Case {
        const char* name;
        // Left empty by the cases that need no preparation.
        std::function<void(ScanRun&)> prepare;
        std::function<void(media::DocumentCameraViewController&)> act;
        std::optional<std::string> alertMessage;
    };
    const Case cases[] = {
        {"a camera error",
         {},
         [&](media::DocumentCameraViewController& camera) { camera.simulateFailure(cameraError); },
         "The camera is busy."},
        {"a render without a caches directory",
         [](ScanRun& run) {
             // Puts a plain file where the library directory was. The caches directory lies
             // beneath it, so it can be neither found nor created, and the render fails.
             auto library = run.container.manager()->libraryDirectory();
             std::filesystem::remove_all(library);
             std::ofstream(library) << "not a directory";
         },
         [](media::DocumentCameraViewController& camera) {
             camera.simulateScan({brivant::coloredImage(ui::Size{50, 50}, ui::Color::rgba(1, 0, 0))});
         },
         brivant::localizations::pdfImageRender::generalError()},
        {"a scan of no pages",
         {},
         [](media::DocumentCameraViewController& camera) { camera.simulateScan({}); },
         std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScanRun run;
        ASSERT_TRUE(run.start());
        // Calling an empty std::function would throw, so it is tested first.
        if (row.prepare) {
            row.prepare(run);
        }
        auto screen = run.screen();
        auto camera = run.camera();
        row.act(*camera);
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
        if (row.alertMessage) {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->message(), row.alertMessage);
            // Confirming the alert clears it away before the clock moves, as a user would.
            ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));
        } else {
            EXPECT_EQ(alert, nullptr);
        }
        // Well past the two seconds, so a wait started by mistake would have moved the workflow by
        // now.
        run.advance(5);
        EXPECT_EQ(run.harness.topIdentifier(), "scan");
        // The very camera from before the failure, not a replacement.
        EXPECT_EQ(screen->documentCameraViewController(), camera);
        EXPECT_EQ(camera->view()->superview(), screen->view());
        EXPECT_TRUE(screen->loadingView()->isHidden());
        EXPECT_EQ(screen->bvResult(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(run.scanFile()));
    }
}

// The final size is not written down as a number. The test reads it from the page and shows by
// measuring that it is the first step that fits.
TEST(BVDocumentCaptureStepViewController, ALargeNoisyPageIsShrunkToAMillionPNGBytes) {
    ScanRun run;
    ASSERT_TRUE(run.start());
    run.camera()->simulateScan({noise(1200)});
    auto result = std::dynamic_pointer_cast<brivant::FileResult>(run.screen()->bvResult());
    ASSERT_NE(result, nullptr);
    auto document = pdf::Document::create(result->getFileURL());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 1);
    auto size = document->page(0)->bounds(pdf::DisplayBox::mediaBox).size;
    EXPECT_LT(size.width, 1200);
    // The image was square, so equal sides show that the shrinking keeps its proportions.
    EXPECT_EQ(size.width, size.height);
    // The page holds the shrunk image at one pixel per point: its PNG fits, one step larger would not.
    auto fitting = noise(int(size.width))->pngData();
    // Dividing by 0.75 undoes one shrinking step: a page 900 wide would be compared with one of
    // 1200. Fresh noise of each size stands in for the scaled image, as noise compresses about
    // equally badly.
    auto larger = noise(int(size.width / 0.75))->pngData();
    ASSERT_TRUE(fitting && larger);
    EXPECT_LE(fitting->size(), BVDocumentCaptureStepViewController::maximumPageBytes);
    EXPECT_GT(larger->size(), BVDocumentCaptureStepViewController::maximumPageBytes);
}

// The screen is destroyed during its two seconds. The wait must not keep it alive, and when the
// time comes the workflow must not be reported as finished.
TEST(BVDocumentCaptureStepViewController, TheWaitEndsQuietlyWhenTheScreenIsGone) {
    ScanRun run;
    ASSERT_TRUE(run.start());
    // A weak reference, because a strong one held here would itself keep the screen alive.
    std::weak_ptr<BVDocumentCaptureStepViewController> weak = run.screen();
    run.camera()->simulateScan({brivant::coloredImage(ui::Size{20, 20}, ui::Color::rgba(1, 0, 0))});
    // The window and the runner are both let go, and then the main queue is drained, so that
    // pending blocks give up what they hold before the check.
    run.harness.window->setRootViewController(nullptr);
    run.harness.runner.reset();
    dispatch::drainMain();
    EXPECT_TRUE(weak.expired());
    run.advance(2.0);
    EXPECT_TRUE(run.harness.delegate->finishes.empty());
}

// Two waits of two seconds follow each other, one on the scan screen and one before the file is
// sent. The clock therefore moves twice, with real server requests awaited in between.
TEST(DocumentCaptureEndToEnd, TheScannedPagesReachTheServerAsOnePDFThroughTheUpload) {
    stepstest::FixtureApp app("scan");
    // The answer to the results names the address for the file, on the same loopback server, and
    // asks for it to be sent with PUT.
    app.server().route("POST", "/notes",
                       testsupport::LoopbackResponse{200,
                                                     {{"Content-Type", "application/json"}},
                                                     R"({"response": {}, "binary_urls": [{"identifier": "note.pdf",
                                                         "url": ")" +
                                                         app.server().url("/files/note") + R"(", "method": "put"}]})"});
    app.server().route("PUT", "/files/note", testsupport::LoopbackResponse{200, {}, "{}"});
    ASSERT_TRUE(app.run("delivery"));
    auto screen = app.harness.top<BVDocumentCaptureStepViewController>();
    ASSERT_NE(screen, nullptr);
    auto camera = screen->documentCameraViewController();
    ASSERT_NE(camera, nullptr);
    // Pages of 400 by 560 and 400 by 300, so the second is the shorter one; the size check at the
    // end depends on that.
    camera->simulateScan({ui::Image::fromData(fnd::dataFromString(stepstest::twoBandPng(400, 560))),
                          brivant::coloredImage(ui::Size{400, 300}, ui::Color::rgba(0.9, 0.5, 0.1))});
    dispatch::drainMain();
    // Taken before the clock moves, while the screen is still closing and has not gone on to the
    // upload.
    app.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "document-capture-closing");

    app.harness.clock.advance(dispatch::Seconds(2.0));
    dispatch::drainMain();
    EXPECT_EQ(app.harness.topIdentifier(), "upload");
    auto stored = std::dynamic_pointer_cast<brivant::FileResult>(app.harness.session()->provider("note"));
    ASSERT_NE(stored, nullptr);

    ASSERT_TRUE(app.pumpUntilRequests(1)) << "the results";
    // The first request does not carry the PDF itself but announces it by name in its list of
    // binaries.
    auto listed = fnd::Json::parse(fnd::stringFromData(app.server().requests().back().body));
    ASSERT_EQ(listed["binaries"].size(), 1u);
    EXPECT_EQ(listed["binaries"][0]["identifier"], "note.pdf");
    app.harness.clock.advance(dispatch::Seconds(2.0));
    dispatch::drainMain();
    ASSERT_TRUE(app.pumpUntilRequests(2)) << "the PDF";
    auto upload = app.server().requests().back();
    EXPECT_EQ(upload.method, "PUT");
    EXPECT_EQ(upload.path, "/files/note");
    // Compared byte for byte with the file on disk, so the upload may not wrap or rewrite it.
    EXPECT_TRUE(upload.body == app.container.manager()->contents(stored->getFileURL().path()))
        << "the stored file, as it is";
    auto sent = pdf::Document::create(upload.body);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->pageCount(), 2);
    // The second image is 300 high, but its page takes the greatest height of all, 560.
    EXPECT_EQ(sent->page(1)->bounds(pdf::DisplayBox::mediaBox).size, (ui::Size{400, 560}));
    // Settles on each pass, because the server's answer arrives in real time and its effects on
    // the workflow still have to run.
    ASSERT_TRUE(app.pumpUntil([&] {
        app.harness.settle();
        return app.harness.topIdentifier() == "done";
    }));
}
