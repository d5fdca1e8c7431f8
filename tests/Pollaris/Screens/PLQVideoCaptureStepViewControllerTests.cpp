/*
 * Runs the video capture screen against scripted cameras and a clock the test moves, then checks
 * the files, the step result, the footer's buttons and the errors shown. A typical test adds a
 * camera, calls start(), startRecording() and recordFor(), and then reads the page or opens the
 * movie. Camera work happens on a session queue away from the main thread, so tests wait for that
 * queue or for a condition, and settle the harness, before they read the screen. A finished
 * recording leaves two files, the one named in the result and an ".ephemeral_" companion that the
 * player shows.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQVideoCaptureStepViewController.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "Session/FileResult.h"
#include "foundation/Data.h"
#include "media/MovieReader.h"
#include "media/Player.h"
#include "media/PlayerItem.h"
#include "support/LogCapture.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>

using pollaris::PLQLocalizedString;

namespace {

struct MovieFacts {
    double seconds = 0;
    bool video = false;
    bool audio = false;
};

// What the demuxer finds in a recorded file; a failure when it does not open.
std::optional<MovieFacts> readMovie(const std::filesystem::path& path) {
    auto reader = media::MovieReader::open(path);
    if (!reader) {
        // Reported without stopping, because the ASSERT macros cannot be used in a function that
        // returns a value. Callers assert that they got facts before reading them.
        ADD_FAILURE() << path << " does not open: " << reader.error().localizedDescription();
        return std::nullopt;
    }
    // Only the duration is given here. Both track flags start as false and are set by the tracks
    // found below.
    MovieFacts facts{(*reader)->duration().seconds()};
    for (const auto& track : (*reader)->tracks()) {
        (track.mediaType == media::MediaType::video ? facts.video : facts.audio) = true;
    }
    return facts;
}

// Adds the steps of a recording to the shared capture fixture. A camera has to be registered
// before start(), since a screen set up without one ends in the camera error.
class VideoCaptureScreenFixture
    : public screenstest::CaptureScreenFixture<pollaris::PLQVideoCaptureStepViewController> {
protected:
    // The workflow of fixtures/video-capture.json, its video step's definition and step changed first; waits until
    // the camera is set up and running (or has failed).
    void start(const std::function<void(fnd::Json&)>& changeDefinition = {},
               const std::function<void(pollaris::PLQVideoCaptureStep&)>& changeStep = {}) {
        auto definition = screenstest::readFixture("video-capture");
        if (changeDefinition) {
            changeDefinition(definition["steps"][0]);
        }
        auto workflow = harness->build(definition.dump());
        // A failed assertion leaves only this helper, and the test that called it goes on.
        ASSERT_NE(workflow, nullptr);
        if (changeStep) {
            // The step is reached through the adapter that wraps it in the built workflow, and
            // changed before the workflow starts, so the screen is made from the changed step. It
            // has to be the first step of the workflow.
            auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(workflow->bvSteps().front());
            auto step = std::dynamic_pointer_cast<pollaris::PLQVideoCaptureStep>(adapter->plqStep());
            ASSERT_NE(step, nullptr);
            changeStep(*step);
        }
        harness->start(workflow);
        screen = harness->top<pollaris::PLQVideoCaptureStepViewController>();
        ASSERT_NE(screen, nullptr);
        waitForCamera();
    }
    void waitForCamera() {
        // The queue is waited for first, so that what its work hands to the main thread is there
        // for settle to run.
        ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
        harness->settle();
    }

    // Presses record on the page and waits until the recording runs; the clock stands still meanwhile, so the
    // recording starts at the clock's present time.
    void startRecording() {
        // The record button must be on offer, so this cannot follow a finished recording or an
        // error without a retake in between.
        ASSERT_EQ(footer()->continueButtonItem(), page()->captureButtonItem());
        page()->capturePressed();
        ASSERT_TRUE(screenstest::waitFor([&] { return screen->isRecording(); }));
    }
    // Lets that much of the scripted camera pass; with `stop`, presses stop. Then waits for the copied recording.
    void recordFor(double seconds, bool stop = true) {
        // Time passes before stop is pressed, so the movie lasts as long as the clock moved.
        // Without `stop` the recording has to end by itself through the step's duration, or the
        // wait below fails.
        harness->clock.advance(dispatch::Seconds(seconds));
        if (stop) {
            page()->stopCapturePressed();
        }
        ASSERT_TRUE(
            screenstest::waitFor([&] { return !screen->isRecording() && !screen->result()->results().empty(); }));
        // A stopped recording is not yet a result. The wait above needs both, and this one lets
        // the remaining queue work finish before the page is read. A recording expected to fail
        // cannot use this helper, because its results stay empty.
        ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
        harness->settle();
    }
    // Reads the state on the session queue, where the session is worked on. The flags are shared
    // pointers because the block may still run after the wait has given up and this function has
    // returned. `running` is written before `done`, so once `done` is seen the answer is final. A
    // missing session counts as not running.
    bool cameraRunning() const {
        auto running = std::make_shared<std::atomic<bool>>(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        screen->onSessionQueue([running, done](const std::shared_ptr<media::CaptureSession>& session) {
            *running = session && session->isRunning();
            *done = true;
        });
        EXPECT_TRUE(screenstest::waitFor([&] { return done->load(); }));
        return *running;
    }

    std::shared_ptr<pollaris::PLQVideoCaptureView> page() const { return screen->videoCaptureView(); }
    std::shared_ptr<pollaris::PLQNavigationContainerView> footer() const { return page()->navigationFooterView(); }
    std::filesystem::path file(const std::string& name) const { return harness->outputPath() / name; }
    fnd::URL url(const std::string& name) const { return fnd::URL::fileURLWithPath(file(name).string()); }
    std::shared_ptr<brivant::FileResult> sessionVideo() const {
        // Null while the session has nothing under the step's identifier "clip", or something that
        // is not a file result.
        return std::dynamic_pointer_cast<brivant::FileResult>(harness->session()->provider("clip"));
    }
    std::string errorText() const { return page()->headerView()->instructionLabel()->text().value_or(""); }
};

} // namespace

using PLQVideoCaptureStepViewController = VideoCaptureScreenFixture;

TEST_F(PLQVideoCaptureStepViewController, RecordThenStopWritesTheVideoAndItsCompanionAndNamesItInTheResult) {
    cameras->addCamera();
    start();
    ASSERT_EQ(footer()->continueButtonItem(), page()->captureButtonItem());

    // Record and stop go through the footer's real button here, not through the page's methods as
    // in startRecording(), so the change of the button's action is tested too.
    ASSERT_TRUE(harness->tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitFor([&] { return screen->isRecording(); }));
    EXPECT_EQ(footer()->continueButtonItem(), page()->stopButtonItem());

    ASSERT_TRUE(harness->tapContinue()) << "stop";
    ASSERT_TRUE(
        screenstest::waitFor([&] { return !screen->isRecording() && screen->result()->results().size() == 1; }));
    harness->settle();
    EXPECT_TRUE(std::filesystem::exists(file("clip.mp4")));
    EXPECT_TRUE(std::filesystem::exists(file(".ephemeral_clip.mp4"))) << "the companion stays beside it";
    // Equal sizes stand in for equal content: the two files hold the same recording.
    EXPECT_EQ(std::filesystem::file_size(file("clip.mp4")), std::filesystem::file_size(file(".ephemeral_clip.mp4")));
    EXPECT_EQ(page()->videoFileURL(), screen->ephemeralFileURL()) << "the player shows the companion";
    EXPECT_EQ(footer()->skipButtonItem(), page()->recaptureButtonItem());

    // A retake keeps both files until the next recording starts.
    ASSERT_TRUE(harness->tapSkip()) << "record again";
    // The retake works on the session queue, so the checks of what it cleared have to wait for it.
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    harness->settle();
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    EXPECT_TRUE(screen->result()->results().empty());
    EXPECT_TRUE(std::filesystem::exists(file("clip.mp4")));
    startRecording();
    // The old video goes only once a new recording runs, so a user who asks for a retake and
    // records nothing has not yet lost the file on disk.
    EXPECT_FALSE(std::filesystem::exists(file("clip.mp4"))) << "deleted when the new recording started";
    recordFor(0.5);

    ASSERT_TRUE(harness->tapContinue());
    ASSERT_EQ(harness->topIdentifier(), "after");
    auto video = sessionVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->fileInformation().contentType, "video/mp4");
    // The session names clip.mp4 itself. The companion serves the player and must not end up in
    // the result.
    EXPECT_EQ(std::filesystem::path(video->getFileURL().path()), file("clip.mp4"));
}

TEST_F(PLQVideoCaptureStepViewController, TheMovieLastsUntilStopOrUntilTheStepsDurationEndsItAsFinished) {
    struct Case {
        const char* name;
        double passing;
        bool stop;
        double seconds;
    };
    // The first case is stopped by a press after 1.5 s. In the second, 3 s pass with no press, and
    // the step's duration of 2 ends the recording, so the movie lasts 2 s and not 3.
    for (const Case& c : {Case{"stopped", 1.5, true, 1.5}, Case{"the 2 s duration reached", 3.0, false, 2.0}}) {
        SCOPED_TRACE(c.name);
        fresh();
        cameras->addCamera();
        start([](fnd::Json& step) { step["duration"] = 2; });
        startRecording();
        recordFor(c.passing, c.stop);
        // Reaching the duration counts as a normal end: no error, the video on the page, and a
        // continue button that leads on.
        EXPECT_FALSE(page()->error().has_value());
        EXPECT_EQ(page()->videoFileURL(), url(".ephemeral_clip.mp4"));
        EXPECT_EQ(footer()->continueButtonItem(), page()->continueButtonItem());
        auto movie = readMovie(file("clip.mp4"));
        ASSERT_TRUE(movie.has_value());
        EXPECT_TRUE(movie->video);
        // The length may be off by 0.05 s, so the first case accepts 1.45 to 1.55 s.
        EXPECT_NEAR(movie->seconds, c.seconds, 0.05);
        ASSERT_TRUE(harness->tapContinue());
        ASSERT_NE(sessionVideo(), nullptr);
    }
}

TEST_F(PLQVideoCaptureStepViewController, TheSoundTrackFollowsMuteAndTheMicrophonePermissionWithoutAnError) {
    struct Case {
        const char* name;
        bool audioMute;
        media::AuthorizationStatus microphone;
        bool audio;
    };
    // Sound needs both an unmuted step and a granted permission. Where either is missing the video
    // must still record, without a sound track and without an error.
    for (const Case& c : {Case{"microphone allowed", false, media::AuthorizationStatus::authorized, true},
                          Case{"muted", true, media::AuthorizationStatus::authorized, false},
                          Case{"microphone refused", false, media::AuthorizationStatus::denied, false}}) {
        SCOPED_TRACE(c.name);
        fresh();
        cameras->addCamera();
        // The microphone is registered even in the refused case, so the missing sound there comes
        // from the permission and not from a missing device.
        media::CaptureDeviceDescription microphone;
        microphone.name = "Microphone";
        microphone.deviceType = media::CaptureDeviceType::builtInMicrophone;
        microphone.position = media::CaptureDevicePosition::unspecified;
        media::CaptureDeviceRegistry::add(microphone);
        media::CaptureDeviceRegistry::setAuthorizationStatus(media::MediaType::audio, c.microphone);
        start([&](fnd::Json& step) { step["audioMute"] = c.audioMute; });
        startRecording();
        recordFor(0.5);
        EXPECT_FALSE(page()->error().has_value());
        auto movie = readMovie(file("clip.mp4"));
        ASSERT_TRUE(movie.has_value());
        EXPECT_TRUE(movie->video);
        EXPECT_EQ(movie->audio, c.audio);
    }
}

TEST_F(PLQVideoCaptureStepViewController, ATorchModeTheCameraCannotTakeIsSkipped) {
    struct Case {
        const char* name;
        bool hasTorch;
        bool lockFails;
        media::CaptureTorchMode expected;
    };
    // Only a camera that has a torch and can be locked takes the mode. The third case has a torch
    // but fails the lock, so its torch stays off just as if there were none.
    for (const Case& c : {Case{"torch", true, false, media::CaptureTorchMode::automatic},
                          Case{"no torch", false, false, media::CaptureTorchMode::off},
                          Case{"camera held elsewhere", true, true, media::CaptureTorchMode::off}}) {
        SCOPED_TRACE(c.name);
        fresh();
        media::CaptureDeviceDescription description;
        description.hasTorch = c.hasTorch;
        description.lockFails = c.lockFails;
        auto camera = cameras->addCamera(description);
        // Mode 2 in the JSON is expected to reach a capable camera as automatic.
        start([](fnd::Json& step) { step["torchMode"] = 2; });
        EXPECT_EQ(camera->torchMode(), c.expected);
        // Skipping the torch must not cost anything else: no error, a running camera and a record
        // button on offer.
        EXPECT_FALSE(page()->error().has_value());
        EXPECT_TRUE(cameraRunning());
        EXPECT_EQ(footer()->continueButtonItem(), page()->captureButtonItem());
    }
}

TEST_F(PLQVideoCaptureStepViewController, ARecordPressWhileTheCameraIsOffShowsThePermissionsErrorAndLogs) {
    cameras->addCamera();
    start();
    // Stops the session from outside while the page still offers recording. The wait after it
    // makes sure the stop has happened before record is pressed.
    screen->onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) { session->stopRunning(); });
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    // Started only now, so that it holds the lines logged from the press on and not those of the
    // set-up.
    testsupport::LogCapture log;
    ASSERT_TRUE(harness->tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    harness->settle();
    EXPECT_EQ(errorText(), PLQLocalizedString("CAPTURE_ERROR_NO_PERMISSIONS"));
    EXPECT_FALSE(screen->isRecording());
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    // The error takes the record button away, so the screen cannot be continued from here.
    EXPECT_EQ(footer()->continueButtonItem(), nullptr);
    const auto lines = log.lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const auto& line) { return line.message == "Connection not ready"; }));
}

TEST_F(PLQVideoCaptureStepViewController, ARecordingThatEndsUnfinishedShowsItsErrorAndNamesNoFile) {
    cameras->addCamera();
    start();
    // The recording cannot make its file where a plain file stands in the directory's place.
    const auto blocked = harness->outputPath() / "not-a-directory";
    // The temporary stream closes at the end of the statement, so the plain file is complete
    // before recording starts.
    std::ofstream(blocked) << "x";
    screen->setOutputDirectory(fnd::URL::fileURLWithPath(blocked.string(), true));
    page()->capturePressed();
    // Waits for the error itself and not for isRecording(), because this recording may fail before
    // it is ever seen to run.
    ASSERT_TRUE(screenstest::waitFor([&] { return page()->error().has_value(); }));
    harness->settle();
    EXPECT_FALSE(errorText().empty());
    EXPECT_EQ(errorText(), page()->error()->localizedDescription());
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    EXPECT_TRUE(screen->result()->results().empty());
    EXPECT_EQ(footer()->continueButtonItem(), nullptr);
    // With no continue button there is nothing to tap, so the workflow cannot pass the step
    // without a video.
    EXPECT_FALSE(harness->tapContinue());
    EXPECT_EQ(harness->topIdentifier(), "clip") << "the screen stays";
    EXPECT_EQ(sessionVideo(), nullptr);
}

TEST_F(PLQVideoCaptureStepViewController, LeavingAfterARecordingAndComingBackShowsItWithTheCameraOff) {
    cameras->addCamera();
    start();
    startRecording();
    recordFor(0.5);
    ASSERT_TRUE(harness->tapContinue());
    ASSERT_EQ(harness->topIdentifier(), "after");
    ASSERT_TRUE(harness->tapBack());
    // Fetched again, so the checks below look at the controller that is on top after going back
    // and not at one kept from before.
    screen = harness->top<pollaris::PLQVideoCaptureStepViewController>();
    ASSERT_NE(screen, nullptr);
    waitForCamera();
    EXPECT_EQ(page()->videoFileURL(), url(".ephemeral_clip.mp4"));
    // The recorded clip is shown, so the camera has to stay off until a retake asks for it.
    EXPECT_FALSE(cameraRunning());
    EXPECT_EQ(footer()->skipButtonItem(), page()->recaptureButtonItem());

    ASSERT_TRUE(harness->tapSkip()) << "retake";
    // The camera is started again on the session queue, so its state can be read only after this
    // wait.
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    EXPECT_TRUE(cameraRunning());
    EXPECT_EQ(page()->videoFileURL(), std::nullopt);
}

TEST_F(PLQVideoCaptureStepViewController, AScreenMadeWithAFileResultShowsItsCompanionAndNamesTheFile) {
    cameras->addCamera();
    auto step = pollaris::PLQVideoCaptureStep::create("clip");
    // No file called earlier.mp4 is ever written here. The test is about names: the result keeps
    // the given URL, and the player's URL puts ".ephemeral_" before the same file name.
    auto saved =
        pollaris::PLQStepResult::create("clip", {brivant::FileResult::create("clip", url("earlier.mp4"), "video/mp4")});
    screen = pollaris::PLQStepViewController::make<pollaris::PLQVideoCaptureStepViewController>(step, saved);
    harness->showRoot(ui::NavigationController::create(screen));
    waitForCamera();
    EXPECT_EQ(page()->videoFileURL(), url(".ephemeral_earlier.mp4"));
    EXPECT_FALSE(cameraRunning());
    auto children = screen->result()->results();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(children.size(), 1u);
    auto result = std::dynamic_pointer_cast<brivant::FileResult>(children.front());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getFileURL(), url("earlier.mp4"));
    EXPECT_EQ(result->fileInformation().contentType, "video/mp4");
}

TEST_F(PLQVideoCaptureStepViewController, WithoutACameraTheErrorShowsAndNothingRecords) {
    // No camera is added first, so set-up has to end in the error with no session on the page.
    start();
    ASSERT_TRUE(page()->error().has_value());
    EXPECT_EQ(errorText(), PLQLocalizedString("CAPTURE_ERROR_CAMERA_NOT_FOUND"));
    screenstest::expectErrorTextBelowTheBar(*harness, *page()->headerView()->instructionLabel());
    EXPECT_EQ(page()->session(), nullptr);
    EXPECT_EQ(footer()->continueButtonItem(), nullptr);
    EXPECT_TRUE(screen->result()->results().empty());
}

TEST_F(PLQVideoCaptureStepViewController, WithoutAnOutputDirectoryARecordPressShowsTheErrorAndNamesNoFile) {
    cameras->addCamera();
    start();
    // Taken away after the set-up, so the camera runs and the press gets as far as needing a place
    // for the file.
    screen->setOutputDirectory(std::nullopt);
    ASSERT_TRUE(harness->tapContinue()) << "record";
    ASSERT_TRUE(screenstest::waitForSessionQueue(*screen));
    harness->settle();
    EXPECT_EQ(errorText(), "There is no place to save the video.");
    EXPECT_FALSE(screen->isRecording());
    EXPECT_EQ(screen->fileURL(), std::nullopt);
    EXPECT_TRUE(screen->result()->results().empty());
    // Neither the video nor its companion may be written when the recording is refused.
    EXPECT_TRUE(std::filesystem::is_empty(harness->outputPath()));
}

TEST_F(PLQVideoCaptureStepViewController, RendersRecordingAndRecordedAsTheReferences) {
    cameras->addCamera();
    // The image and its insets are set on the step object, after the workflow has been built from
    // the JSON and before it starts.
    start({}, [](pollaris::PLQVideoCaptureStep& step) {
        step.templateImage = ui::Image::systemNamed("circle");
        step.templateImageInsets = ui::EdgeInsets{0.1, 0.1, 0.1, 0.1};
    });
    startRecording();
    // One second passes while the recording goes on, and draining the main queue lets the
    // countdown catch up. It shows the time left: 00:04 after one second of five.
    harness->clock.advance(dispatch::Seconds(1.0));
    dispatch::drainMain();
    harness->window->layoutIfNeeded();
    const auto& footnote = footer()->footnoteLabel();
    EXPECT_EQ(footnote->text(), "00:04");
    EXPECT_TRUE(footer()->bounds().contains(footnote->frame())) << "the countdown shows inside the footer";
    EXPECT_FALSE(footnote->frame().intersects(footer()->continueButton()->frame()));
    harness->expectMatchesLightAndDarkReferences("video-capture-recording");
    // Stops without letting more time pass, so the recorded clip is the one second from above.
    recordFor(0.0);
    // The player shows the clip once its item has loaded, off the main thread.
    ASSERT_TRUE(screenstest::waitFor([&] {
        // Each part is tested before the next is used, since the player or its item may not be
        // there yet while the page loads the clip.
        const auto& player = page()->playerViewController()->player();
        return player && player->currentItem() &&
               player->currentItem()->status() == media::PlayerItemStatus::readyToPlay;
    }));
    harness->settle();
    harness->expectMatchesLightAndDarkReferences("video-capture-recorded");
}

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white, since the three weights
// add up to 1. Alpha is ignored.
double luminance(ui::Bitmap::Pixel p) {
    auto channel = [](std::uint8_t value) {
        double c = value / 255.0;
        // Undoes the sRGB curve, which is a straight line near black: 10 of 255 is 0.039 and
        // becomes 0.003, while 128 is 0.502 and takes the power branch to about 0.216.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p.red) + 0.7152 * channel(p.green) + 0.0722 * channel(p.blue);
}

// The lighter colour always goes on top, so the order of the arguments does not matter. The result
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast(ui::Bitmap::Pixel a, ui::Bitmap::Pixel b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// In a tab, after a recording: the footer stands above the tab bar, and "Record again" reads against its ground
// (its darkest ink against the commonest colour of its box), whatever the camera shows, light and dark.
TEST_F(PLQVideoCaptureStepViewController, InATabTheFooterStandsAboveTheBarOnAGroundItsTitlesReadOn) {
    cameras->addCamera();
    // Built by hand and not with start(), because the runner has to sit in a tab before it is
    // shown.
    auto workflow = harness->build(screenstest::readFixture("video-capture").dump());
    ASSERT_NE(workflow, nullptr);
    harness->runner = harness->makeRunner(workflow);
    harness->runner->setTabBarItem(std::make_shared<ui::TabBarItem>("Capture", nullptr));
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({harness->runner});
    harness->showRoot(tabs);
    harness->settle();
    screen = harness->top<pollaris::PLQVideoCaptureStepViewController>();
    ASSERT_NE(screen, nullptr);
    waitForCamera();
    startRecording();
    recordFor(1.0);
    harness->window->layoutIfNeeded();
    ASSERT_EQ(footer()->skipButtonItem(), page()->recaptureButtonItem());

    const auto& window = harness->window;
    // The bar, the button and the footer live in different views, so all are converted to window
    // coordinates before they are compared.
    const double barTop = tabs->tabBar().convertTo(tabs->tabBar().bounds(), window).minY();
    auto skip = footer()->skipButton();
    const auto title = skip->convertTo(skip->bounds(), window);
    EXPECT_LE(title.maxY(), barTop) << "the whole button shows above the tab bar";
    EXPECT_LE(footer()->convertTo(footer()->bounds(), window).maxY(), barTop);

    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        // Set and settled before each rendering, so the picture has the colours of the style being
        // tested.
        harness->setInterfaceStyle(style);
        harness->settle();
        auto image = ui::renderToImage(*window);
        ASSERT_TRUE(image);
        const auto& bitmap = image->bitmap();
        std::map<std::uint32_t, int> counts;
        std::vector<ui::Bitmap::Pixel> pixels;
        for (int y = int(title.minY()); y < int(title.maxY()); ++y) {
            for (int x = int(title.minX()); x < int(title.maxX()); ++x) {
                // Window coordinates serve directly as pixel positions, which holds as long as the
                // image has one pixel per point.
                auto p = bitmap.pixel(x, y);
                pixels.push_back(p);
                // Packs the colour into one key, so red 18, green 52 and blue 86 become 0x123456
                // and equal colours are counted together.
                ++counts[(std::uint32_t(p.red) << 16) | (std::uint32_t(p.green) << 8) | p.blue];
            }
        }
        ASSERT_FALSE(counts.empty());
        // The letters cover less of the button's box than what lies behind them, so the commonest
        // colour is taken as the ground.
        auto common = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; })
                          ->first;
        // Takes the key apart again. Each cast keeps the low eight bits, so shifting by 16, 8 and
        // 0 gives red, green and blue.
        ui::Bitmap::Pixel ground{std::uint8_t(common >> 16), std::uint8_t(common >> 8), std::uint8_t(common), 255};
        // Starts at 1, the contrast of a colour with itself. The highest value is kept because the
        // smoothed edges of letters lie between ink and ground and would understate it.
        double best = 1;
        for (const auto& p : pixels) {
            best = std::max(best, contrast(p, ground));
        }
        // 4.5 to 1 is the least contrast that the WCAG AA level accepts for text of normal size.
        EXPECT_GE(best, 4.5) << (style == ui::UserInterfaceStyle::light ? "light" : "dark");
    }
}
