/*
 * Drives the photo step's screen from the live camera to the file it leaves behind, and through
 * its failures. Most tests call start(), which builds a workflow from a JSON fixture and shows the
 * step, then capture(), and then continue, which is the moment the photo is written and the
 * workflow moves on. The footer has two slots whose items change with the state, so the same
 * harness tap means capture or continue, skip or retake, depending on when it comes. Work on the
 * session queue has to be waited for before the page is checked. The files are looked up in the
 * harness's output directory, and the result through the session.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQImageCaptureStepViewController.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "Session/FileResult.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using pollaris::PLQImageCaptureStep;
using pollaris::PLQLocalizedString;

namespace {

// The helpers return void because gtest's ASSERT macros require it. The alias below gives the
// suite the controller's name, which hides the short name in this namespace; the controller itself
// is therefore written with pollaris:: in front.
class ImageCaptureScreenFixture
    : public screenstest::CaptureScreenFixture<pollaris::PLQImageCaptureStepViewController> {
protected:
    // The workflow of fixtures/image-capture.json, its definition and its photo step changed first, with a circle
    // as the template; waits for the camera's first frame (or its error).
    void start(const std::function<void(fnd::Json&)>& changeDefinition = {},
               const std::function<void(PLQImageCaptureStep&)>& changeStep = {}) {
        // A test can step in twice: changeDefinition edits the JSON before the workflow is built
        // from it, changeStep the finished step object before the screen is shown.
        auto definition = screenstest::readFixture("image-capture");
        if (changeDefinition) {
            changeDefinition(definition["steps"][0]);
        }
        auto workflow = harness->build(definition.dump());
        ASSERT_NE(workflow, nullptr);
        // The workflow holds adapters; the step with the capture settings sits behind the first
        // one.
        auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(workflow->bvSteps().front());
        auto step = std::dynamic_pointer_cast<PLQImageCaptureStep>(adapter->plqStep());
        ASSERT_NE(step, nullptr);
        step->templateImage = ui::Image::systemNamed("circle");
        if (changeStep) {
            changeStep(*step);
        }
        harness->start(workflow);
        screen = harness->top<pollaris::PLQImageCaptureStepViewController>();
        ASSERT_NE(screen, nullptr);
        waitForCamera();
    }

    // The order matters: the session queue finishes first, then settling lets the page take up
    // what that work brought.
    void waitForCamera() {
        ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
        harness->settle();
    }

    // Presses the capture item and waits until the photo is held.
    void capture() {
        // Makes sure that the continue slot holds the capture item. With a photo already held, the
        // same tap would write the file and leave the screen.
        ASSERT_EQ(footer()->continueButtonItem(), page()->captureButtonItem());
        ASSERT_TRUE(harness->tapContinue());
        ASSERT_TRUE(screenstest::waitFor([&] { return screen->capturedImageData().has_value(); }));
        // The photo's data can be there before the session has stopped, so the queue is waited for
        // once more.
        ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
        harness->settle();
    }

    std::shared_ptr<pollaris::PLQImageCaptureView> page() const { return screen->imageCaptureView(); }
    std::shared_ptr<pollaris::PLQNavigationContainerView> footer() const { return page()->navigationFooterView(); }
    std::filesystem::path file(const std::string& name) const { return harness->outputPath() / name; }
    // Null when the session has no provider of that name as well as when it is no file result, so
    // the tests also use it to show that nothing was recorded.
    std::shared_ptr<brivant::FileResult> fileResult(const std::string& identifier = "photo") const {
        return std::dynamic_pointer_cast<brivant::FileResult>(harness->session()->provider(identifier));
    }
    // The page shows errors in the header's instruction label; a label without text reads as empty
    // here.
    std::string errorText() const { return page()->headerView()->instructionLabel()->text().value_or(""); }
};

using PLQImageCaptureStepViewController = ImageCaptureScreenFixture;

// Follows one photo through its whole life: live, captured, written, back again, retaken with its
// file deleted, and written a second time.
TEST_F(PLQImageCaptureStepViewController, CaptureContinueWritesTheJPEGAndARetakeDeletesIt) {
    cameras->addCamera();
    start();
    EXPECT_EQ(footer()->skipButtonItem(), screen->skipButtonItem()) << "an optional step can be skipped";
    EXPECT_FALSE(page()->previewView()->templateImageHidden()) << "shown once the camera runs";
    EXPECT_EQ(page()->previewView()->accessibilityHint(), "Fit the meter inside the circle.");

    capture();
    EXPECT_NE(page()->capturedImage(), nullptr);
    EXPECT_TRUE(page()->previewView()->templateImageHidden());
    // With a photo held both slots change: continue now leaves the step, and the skip slot offers
    // the retake.
    EXPECT_EQ(footer()->continueButtonItem(), screen->continueButtonItem());
    EXPECT_EQ(footer()->skipButtonItem(), page()->recaptureButtonItem());
    EXPECT_FALSE(page()->session()->isRunning()) << "stopped after the capture";
    EXPECT_FALSE(std::filesystem::exists(file("photo.jpg"))) << "written only when continuing";

    ASSERT_TRUE(harness->tapContinue());
    ASSERT_EQ(harness->topIdentifier(), "after");
    auto result = fileResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->fileInformation().contentType, "image/jpg");
    EXPECT_EQ(std::filesystem::path(result->getFileURL().path()), file("photo.jpg"));
    auto written = ui::Image::fromFile(file("photo.jpg"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->bitmap().width(), 480) << "upright for the portrait page";

    // Going back returns to the same screen object, which still holds its photo, so the skip slot
    // still has the retake item.
    ASSERT_TRUE(harness->tapBack());
    ASSERT_EQ(screen, harness->top<pollaris::PLQImageCaptureStepViewController>());
    // tapSkip presses whatever the skip slot holds. The retake deletes the file, drops the data
    // and starts the camera again.
    ASSERT_TRUE(harness->tapSkip()) << "the recapture item";
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    EXPECT_FALSE(std::filesystem::exists(file("photo.jpg")));
    EXPECT_FALSE(screen->capturedImageData().has_value());
    EXPECT_TRUE(page()->session()->isRunning());

    // capture() checks the footer at once, so the page first has to settle into its live state.
    harness->settle();
    capture();
    ASSERT_TRUE(harness->tapContinue());
    EXPECT_EQ(harness->topIdentifier(), "after");
    EXPECT_TRUE(std::filesystem::exists(file("photo.jpg")));
}

// The step asks for raw in both rounds, so the camera alone decides between the two formats.
TEST_F(PLQImageCaptureStepViewController, RawIsTakenOnlyFromACameraThatOffersIt) {
    struct Case {
        bool cameraHasRaw;
        const char* extension;
    };
    for (const Case& c : {Case{false, "jpg"}, Case{true, "dng"}}) {
        SCOPED_TRACE(c.extension);
        fresh();
        media::CaptureDeviceDescription camera;
        camera.supportsRaw = c.cameraHasRaw;
        cameras->addCamera(camera);
        start([](fnd::Json& step) { step["captureRaw"] = true; });
        // Captures twice with a retake between, so the format is also checked on a session that
        // was stopped and started again.
        for (int round = 0; round < 2; ++round) {
            capture();
            EXPECT_NE(page()->capturedImage(), nullptr) << "the processed picture is shown";
            if (round == 0) {
                ASSERT_TRUE(harness->tapSkip()) << "retake, and capture once more";
                waitForCamera();
            }
        }
        ASSERT_TRUE(harness->tapContinue());
        ASSERT_NE(fileResult(), nullptr);
        EXPECT_EQ(fileResult()->fileInformation().contentType, std::string("image/") + c.extension);
        const auto path = file(std::string("photo.") + c.extension);
        ASSERT_TRUE(std::filesystem::exists(path));
        // The extension and content type come from the step's own choice, so the first bytes are
        // read to see what was really written.
        std::ifstream in(path, std::ios::binary);
        char head[4] = {};
        in.read(head, 4);
        if (c.cameraHasRaw) {
            // A TIFF starts with its byte order: "II" for little-endian, "MM" for big-endian.
            EXPECT_TRUE((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) << "a TIFF-based DNG";
        } else {
            // A JPEG starts with the byte 0xFF. Where char is signed it would read as -1 and never
            // equal 0xFF without the cast.
            EXPECT_EQ(static_cast<unsigned char>(head[0]), 0xFF) << "a JPEG";
        }
    }
}

TEST_F(PLQImageCaptureStepViewController, ALibraryPickIsAFullQualityJPEGAndStopsTheCamera) {
    cameras->addCamera();
    start({}, [](PLQImageCaptureStep& step) {
        step.showGalleryOption = true;
        // A low quality for the step, so that equality with jpegData(1.0) below shows that a
        // library pick does not use it.
        step.compressionQuality = 0.2;
    });
    ASSERT_NE(screen->utilityButtonItem(), nullptr);
    ASSERT_TRUE(screen->utilityButtonItem()->press());
    dispatch::drainMain();
    harness->settle();
    auto picker = screen->imagePickerController();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(screen->presentedViewController(), picker);

    auto picked = screenstest::scriptedScene(200, 100);
    picker->simulatePick(picked);
    ASSERT_TRUE(screenstest::waitFor([&] { return screen->capturedImageData().has_value(); }));
    harness->settle();
    // Compares bytes, which relies on the encoder giving the same output for the same picture and
    // quality.
    EXPECT_EQ(screen->capturedImageData(), picked->jpegData(1.0));
    EXPECT_FALSE(page()->session()->isRunning());
    EXPECT_EQ(page()->capturedImage(), picked);

    ASSERT_TRUE(harness->tapContinue());
    ASSERT_NE(fileResult(), nullptr);
    EXPECT_EQ(fileResult()->fileInformation().contentType, "image/jpg");
}

// With an error the page has no session and no continue item. The skip item remains for an
// optional step, and a required step is left with neither.
TEST_F(PLQImageCaptureStepViewController, ACameraThatCannotBeUsedShowsItsErrorWithTheSkipItemAlone) {
    struct Case {
        bool hasCamera;
        bool optional;
        const char* key;
    };
    // In the last case the camera is missing and access is denied as well; the error expected is
    // the missing camera, so that one takes precedence.
    for (const Case& c :
         {Case{true, true, "CAPTURE_ERROR_NO_PERMISSIONS"}, Case{true, false, "CAPTURE_ERROR_NO_PERMISSIONS"},
          Case{false, true, "CAPTURE_ERROR_CAMERA_NOT_FOUND"}}) {
        SCOPED_TRACE(c.key);
        fresh();
        if (c.hasCamera) {
            cameras->addCamera();
        }
        // Has to be set before start(), which shows the screen and waits until the camera has
        // delivered a frame or an error.
        media::CaptureDeviceRegistry::setAuthorizationStatus(media::MediaType::video,
                                                             media::AuthorizationStatus::denied);
        start([&](fnd::Json& step) { step["optional"] = c.optional; });
        ASSERT_TRUE(page()->error().has_value());
        EXPECT_EQ(errorText(), PLQLocalizedString(c.key));
        EXPECT_EQ(page()->error()->code(), 3328);
        EXPECT_DOUBLE_EQ(page()->previewView()->alpha(), 0);
        EXPECT_DOUBLE_EQ(page()->headerView()->alpha(), 1);
        screenstest::expectErrorTextBelowTheBar(*harness, *page()->headerView()->instructionLabel());
        EXPECT_EQ(page()->session(), nullptr);
        EXPECT_EQ(footer()->continueButtonItem(), nullptr);
        EXPECT_EQ(footer()->skipButtonItem(), c.optional ? screen->skipButtonItem() : nullptr);
        // The gesture reports that it did nothing, since there is neither a live picture to take
        // nor a photo to replace.
        EXPECT_FALSE(page()->accessibilityPerformMagicTap());
    }
}

// The write happens on continue, so that is where both cases fail. The screen then stays, shows
// the error and gives up the photo, leaving no result for the step.
TEST_F(PLQImageCaptureStepViewController, AFailedWriteShowsItsErrorDropsThePhotoAndStays) {
    struct Case {
        const char* name;
        // A function rather than a value, because the output directory it builds on is known only
        // once the round's harness exists.
        std::function<std::optional<fnd::URL>(const std::filesystem::path&)> directory;
        const char* key;
    };
    const std::vector<Case> cases{
        {"no output directory", [](const std::filesystem::path&) { return std::optional<fnd::URL>(); },
         "CAPTURE_ERROR_NO_OUTPUT_DIRECTORY"},
        {"a file in the directory's place",
         [](const std::filesystem::path& root) {
             // The temporary stream closes at the end of this statement, so a regular file stands
             // at the path before the URL names it as a directory. Nothing can be created beneath
             // it.
             std::ofstream(root / "not-a-directory") << "x";
             return std::optional<fnd::URL>(fnd::URL::fileURLWithPath((root / "not-a-directory").string(), true));
         },
         "CAPTURE_ERROR_CANNOT_WRITE_FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        cameras->addCamera();
        start();
        // Replaces the directory after the screen is up and before continue, the step that uses
        // it.
        screen->setOutputDirectory(c.directory(harness->outputPath()));
        capture();
        ASSERT_TRUE(harness->tapContinue());
        EXPECT_EQ(harness->topIdentifier(), "photo") << "the screen stays";
        EXPECT_FALSE(harness->finishReason().has_value());
        EXPECT_EQ(errorText(), PLQLocalizedString(c.key));
        ASSERT_TRUE(page()->error().has_value());
        // Both causes share one code; the text is what tells them apart.
        EXPECT_EQ(page()->error()->code(), 514);
        EXPECT_FALSE(screen->capturedImageData().has_value());
        EXPECT_EQ(page()->capturedImage(), nullptr);
        EXPECT_TRUE(screen->result()->results().empty());
        EXPECT_EQ(fileResult(), nullptr);
    }
}

// The file name is made from the identifier with the two dots and the slash each turned into an
// underscore, so "../x" becomes "___x". The result keeps the identifier as it was given.
TEST_F(PLQImageCaptureStepViewController, AnExistingFileIsReplacedAndAnIdentifierStaysInsideTheDirectory) {
    cameras->addCamera();
    start([](fnd::Json& step) { step["identifier"] = "../x"; });
    const auto inside = file("___x.jpg");
    // The content is no picture, so an image that can be read from this path later must be the new
    // photo.
    std::ofstream(inside) << "old";
    capture();
    ASSERT_TRUE(harness->tapContinue());
    EXPECT_EQ(harness->topIdentifier(), "after");
    EXPECT_NE(ui::Image::fromFile(inside), nullptr) << "the photo replaced the old file";
    // This is where the file would land if the identifier were used as a path unchanged.
    EXPECT_FALSE(std::filesystem::exists(harness->outputPath().parent_path() / "x.jpg"));
    auto result = fileResult("../x");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::filesystem::path(result->getFileURL().path()), inside);
}

// A screen can be made again from a saved result. It reads the photo's data from that file and
// names the same file in its own result, without a copy under the step's name.
TEST_F(PLQImageCaptureStepViewController, AScreenMadeWithAFileResultNamesThatFileWithoutWriting) {
    cameras->addCamera();
    const auto earlier = file("earlier.jpg");
    const auto bytes = screenstest::scriptedScene(40, 30)->jpegData(0.5);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(fnd::FileManager::shared()->createFile(earlier, *bytes));
    auto step = PLQImageCaptureStep::create("photo");
    auto saved = pollaris::PLQStepResult::create(
        "photo", {brivant::FileResult::create("photo", fnd::URL::fileURLWithPath(earlier.string()), "image/jpg")});
    // Made directly and not through a workflow, so the saved result can be handed in; it takes the
    // place of the screen that start() would set.
    screen = pollaris::PLQStepViewController::make<pollaris::PLQImageCaptureStepViewController>(step, saved);
    // Checked before the screen is shown: the data is already read when the screen is made.
    EXPECT_EQ(screen->capturedImageData(), bytes);
    harness->showRoot(ui::NavigationController::create(screen));
    waitForCamera();
    EXPECT_EQ(page()->capturedImage(), nullptr) << "live: no picture was made for it";
    auto children = screen->result()->results();
    ASSERT_EQ(children.size(), 1u);
    auto result = std::dynamic_pointer_cast<brivant::FileResult>(children.front());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::filesystem::path(result->getFileURL().path()), earlier);
    EXPECT_FALSE(std::filesystem::exists(file("photo.jpg")));
}

TEST_F(PLQImageCaptureStepViewController, RendersLiveCapturedAndFailedAsTheReferences) {
    cameras->addCamera();
    start();
    harness->expectMatchesLightAndDarkReferences("image-capture-live");
    capture();
    harness->expectMatchesLightAndDarkReferences("image-capture-captured");
    // Without an output directory the next continue fails, which brings up the error state for the
    // third reference. The photo captured above is needed for that, so the three states have to
    // come in this order.
    screen->setOutputDirectory(std::nullopt);
    ASSERT_TRUE(harness->tapContinue());
    harness->settle();
    harness->expectMatchesLightAndDarkReferences("image-capture-error");
}

} // namespace
