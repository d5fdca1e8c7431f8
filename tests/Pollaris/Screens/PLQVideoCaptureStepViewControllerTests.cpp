#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQVideoCaptureStepViewController.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "Session/FileResult.h"
#include "foundation/Data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct VideoCaptureScreenFixture : ::testing::Test {
    ~VideoCaptureScreenFixture() override {
        harness.window->setRootViewController(nullptr);
        dispatch::drainMain();
        if (screen) {
            screenstest::waitForSessionQueue(*screen);
        }
    }

    // The workflow of fixtures/video-capture.json; waits until the camera is set up and running.
    void start() {
        auto workflow = harness.build(screenstest::readFixture("video-capture").dump());
        ASSERT_NE(workflow, nullptr);
        harness.start(workflow);
        screen = harness.top<pollaris::PLQVideoCaptureStepViewController>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
        harness.settle();
    }
    std::filesystem::path file(const std::string& name) const { return harness.outputPath() / name; }

    screenstest::ScopedCameras cameras;
    screenstest::StepScreenHarness harness;
    std::shared_ptr<pollaris::PLQVideoCaptureStepViewController> screen;
};

} // namespace

using PLQVideoCaptureStepViewController = VideoCaptureScreenFixture;

TEST_F(PLQVideoCaptureStepViewController, RecordThenStopWritesTheVideoAndItsCompanionAndNamesItInTheResult) {
    cameras.addCamera();
    start();
    const auto& page = screen->videoCaptureView();
    ASSERT_EQ(page->navigationFooterView()->continueButtonItem(), page->captureButtonItem());

    ASSERT_TRUE(harness.tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitFor([&] { return screen->isRecording(); }));
    harness.settle();
    EXPECT_EQ(page->navigationFooterView()->continueButtonItem(), page->stopButtonItem());
    harness.clock.advance(dispatch::Seconds(1.0));

    ASSERT_TRUE(harness.tapContinue()) << "stop";
    ASSERT_TRUE(screenstest::waitFor([&] {
        auto result = screen->result();
        return !screen->isRecording() && result && result->results().size() == 1;
    }));
    harness.settle();
    EXPECT_TRUE(std::filesystem::exists(file("clip.mp4")));
    EXPECT_TRUE(std::filesystem::exists(file(".ephemeral_clip.mp4"))) << "the companion stays beside it";
    EXPECT_EQ(std::filesystem::file_size(file("clip.mp4")), std::filesystem::file_size(file(".ephemeral_clip.mp4")));
    EXPECT_EQ(page->videoFileURL(), screen->ephemeralFileURL()) << "the player shows the companion";
    EXPECT_EQ(page->navigationFooterView()->skipButtonItem(), page->recaptureButtonItem());

    // A retake keeps both files until the next recording starts.
    ASSERT_TRUE(harness.tapSkip()) << "record again";
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    harness.settle();
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    EXPECT_TRUE(screen->result()->results().empty());
    EXPECT_TRUE(std::filesystem::exists(file("clip.mp4")));
    ASSERT_TRUE(harness.tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitFor([&] { return screen->isRecording(); }));
    EXPECT_FALSE(std::filesystem::exists(file("clip.mp4"))) << "deleted when the new recording started";
    harness.clock.advance(dispatch::Seconds(0.5));
    harness.settle();
    ASSERT_TRUE(harness.tapContinue()) << "stop";
    ASSERT_TRUE(screenstest::waitFor([&] {
        auto result = screen->result();
        return !screen->isRecording() && result && result->results().size() == 1;
    }));
    harness.settle();

    ASSERT_TRUE(harness.tapContinue());
    ASSERT_EQ(harness.topIdentifier(), "after");
    auto video = std::dynamic_pointer_cast<brivant::FileResult>(harness.session()->provider("clip"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->fileInformation().contentType, "video/mp4");
    EXPECT_EQ(std::filesystem::path(video->getFileURL().path()), file("clip.mp4"));
}

TEST_F(PLQVideoCaptureStepViewController, WithoutACameraTheErrorShowsAndNothingRecords) {
    start();
    const auto& page = screen->videoCaptureView();
    ASSERT_TRUE(page->error().has_value());
    EXPECT_EQ(page->headerView()->instructionLabel()->text(),
              pollaris::PLQLocalizedString("CAPTURE_ERROR_CAMERA_NOT_FOUND"));
    EXPECT_EQ(page->session(), nullptr);
    EXPECT_EQ(page->navigationFooterView()->continueButtonItem(), nullptr);
    EXPECT_TRUE(screen->result()->results().empty());
}

TEST_F(PLQVideoCaptureStepViewController, WithoutAnOutputDirectoryARecordPressShowsTheErrorAndNamesNoFile) {
    cameras.addCamera();
    start();
    screen->setOutputDirectory(std::nullopt);
    ASSERT_TRUE(harness.tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    harness.settle();
    const auto& page = screen->videoCaptureView();
    EXPECT_EQ(page->headerView()->instructionLabel()->text(),
              pollaris::PLQLocalizedString("CAPTURE_ERROR_NO_OUTPUT_DIRECTORY"));
    EXPECT_FALSE(screen->isRecording());
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    EXPECT_TRUE(screen->result()->results().empty());
    EXPECT_TRUE(std::filesystem::is_empty(harness.outputPath()));
}
