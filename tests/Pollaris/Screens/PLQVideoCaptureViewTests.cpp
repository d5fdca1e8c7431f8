/*
 * Drives the video capture page by itself: the tests hand it a step, a recording flag, a clip URL,
 * an error or a camera session, then read back its footer buttons, footnote, header and preview. A
 * delegate takes the owner's place and holds the handlers of presses, so the test decides when a
 * press counts as answered. The countdown moves when the harness clock is advanced, and the main
 * queue is drained after a clock step or a session notice before the page is read. The closing
 * test compares the drawn page with light and dark reference images.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQVideoCaptureView.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "media/CaptureInput.h"
#include "support/ViewControllerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using pollaris::PLQLocalizedString;

namespace {

// Counts the presses and keeps their handlers, which it calls only when a test says so.
class HeldVideoDelegate : public pollaris::PLQVideoCaptureViewDelegate {
public:
    int captures = 0;
    int stops = 0;
    int retakes = 0;
    // Empty until a press of its kind arrives. Calling it is the owner's answer, after which the
    // page lets the next press of that kind through.
    std::function<void()> captureHandler;
    std::function<void()> stopHandler;
    std::function<void()> retakeHandler;

    void capturePressed(std::function<void()> handler) override {
        ++captures;
        captureHandler = std::move(handler);
    }
    void stopCapturePressed(std::function<void()> handler) override {
        ++stops;
        stopHandler = std::move(handler);
    }
    void retakePressed(std::function<void()> handler) override {
        ++retakes;
        retakeHandler = std::move(handler);
    }
    void videoOrientationDidChange(media::CaptureVideoOrientation) override {}
};

// The window, the clock and settle() come from the harness base; the page is not in the window
// until a test adds it there.
struct VideoPageFixture : ::testing::Test, vctest::WindowHarness {
    VideoPageFixture() { page->setDelegate(delegate); }

    // A step of that many seconds; the owner's items set after it, as the screen sets them.
    void showStep(double seconds, bool optional) {
        auto step = pollaris::PLQVideoCaptureStep::create("clip");
        step->duration = fnd::Number::floating(seconds);
        step->optional = optional;
        // The step goes in before the items, because the page drops a skip item it is given while
        // it has no optional step.
        page->setVideoCaptureStep(step);
        page->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
        page->setSkipButtonItem(ui::BarButtonItem::withTitle("Skip"));
    }
    // A missing text reads as an empty string, which stays distinct from the single space the page
    // shows once a countdown is gone.
    std::string footnote() const { return page->navigationFooterView()->footnoteLabel()->text().value_or(""); }
    // Moving the clock makes timers due; the drain then lets their main queue work run before the
    // test reads the page.
    void tick(double seconds) {
        clock.advance(dispatch::Seconds(seconds));
        dispatch::drainMain();
    }

    std::shared_ptr<pollaris::PLQVideoCaptureView> page = pollaris::PLQVideoCaptureView::create();
    std::shared_ptr<HeldVideoDelegate> delegate = std::make_shared<HeldVideoDelegate>();
    // A member of the fixture, so it outlives the sessions that tests build over it as local
    // variables.
    screenstest::ScopedCameras cameras;
};

} // namespace

using PLQVideoCaptureView = VideoPageFixture;

TEST_F(PLQVideoCaptureView, TheFooterFollowsReadyRecordingRecordedAndError) {
    showStep(120, false);
    const auto& footer = page->navigationFooterView();
    EXPECT_EQ(page->skipButtonItem(), nullptr) << "dropped for a step that is not optional";
    // Items are compared by pointer: the footer has to hold the page's own item, not another with
    // the same title.
    EXPECT_EQ(footer->continueButtonItem(), page->captureButtonItem());
    EXPECT_EQ(footer->skipButtonItem(), nullptr);
    EXPECT_TRUE(page->playerViewController()->view()->isHidden());
    EXPECT_EQ(page->captureButtonItem()->title(), PLQLocalizedString("CAPTURE_BUTTON_CAPTURE_VIDEO"));

    page->setRecording(true);
    EXPECT_EQ(footer->continueButtonItem(), page->stopButtonItem());
    EXPECT_FALSE(footer->skipEnabled());
    // 120 seconds are 120 / 60 = 2 minutes and 0 seconds.
    EXPECT_EQ(footnote(), "02:00") << "the whole duration first";

    page->setRecording(false);
    EXPECT_EQ(footnote(), " ") << "no countdown left behind";
    // The test writes no file at this path. The player has to exist as soon as the URL is set,
    // whatever there is to play.
    page->setVideoFileURL(fnd::URL::fileURLWithPath("/tmp/clip.mp4"));
    EXPECT_FALSE(page->playerViewController()->view()->isHidden());
    EXPECT_NE(page->playerViewController()->player(), nullptr);
    EXPECT_EQ(footer->continueButtonItem(), page->continueButtonItem());
    EXPECT_EQ(footer->skipButtonItem(), page->recaptureButtonItem());
    EXPECT_TRUE(footer->skipEnabled());

    // The clip URL set above is still in place, so the page now has both a clip and an error, and
    // the footer may offer no way on.
    page->setError(fnd::Error::described("test", 1, "Broken"));
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), "Broken") << "the error wins over the clip";
    EXPECT_DOUBLE_EQ(page->headerView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(page->previewView()->alpha(), 0);
    EXPECT_TRUE(page->playerViewController()->view()->isHidden());
    EXPECT_EQ(footer->continueButtonItem(), nullptr);

    // A second page that has had no step yet, to show that order matters: the skip item given
    // before the optional step is lost, the one given after it reaches the footer.
    auto optional = pollaris::PLQVideoCaptureView::create();
    auto step = pollaris::PLQVideoCaptureStep::create("clip");
    step->optional = true;
    optional->setSkipButtonItem(ui::BarButtonItem::withTitle("Early"));
    EXPECT_EQ(optional->skipButtonItem(), nullptr) << "dropped before the step is set";
    optional->setVideoCaptureStep(step);
    auto skip = ui::BarButtonItem::withTitle("Skip");
    optional->setSkipButtonItem(skip);
    EXPECT_EQ(optional->navigationFooterView()->skipButtonItem(), skip);
}

// With a duration of 2 seconds, one second leaves 2 - 1 = 1, shown as 00:01. The next second uses
// up the duration, and since the recording flag is still set the record time goes back to 0 and
// the text to 00:02.
TEST_F(PLQVideoCaptureView, TheCountdownShowsTheRemainingTimeAndStartsOverWhileStillRecording) {
    showStep(2, false);
    page->setRecording(true);
    EXPECT_EQ(footnote(), "00:02");
    tick(1.0);
    EXPECT_EQ(footnote(), "00:01");
    EXPECT_NEAR(page->recordTime(), 1.0, 1e-6);
    tick(1.0);
    EXPECT_EQ(footnote(), "00:02") << "the duration reached: a refresh while recording counts from the start";
    EXPECT_NEAR(page->recordTime(), 0.0, 1e-6);

    // Recording ends half a second into the second round. The timer is checked a further tick
    // later, so it may go at once or when it next fires.
    tick(0.5);
    page->setRecording(false);
    tick(0.1);
    EXPECT_EQ(page->timer(), nullptr) << "stopped once the owner no longer records";
    EXPECT_EQ(page->navigationFooterView()->continueButtonItem(), page->captureButtonItem());
}

TEST_F(PLQVideoCaptureView, APressOfAKindReachesTheOwnerOnceUntilItCallsBackAndStopEndsTheCountdown) {
    showStep(120, false);
    page->capturePressed();
    page->capturePressed();
    EXPECT_EQ(delegate->captures, 1);
    delegate->captureHandler();
    page->capturePressed();
    EXPECT_EQ(delegate->captures, 2);

    // The second capture press is still unanswered here, yet stop and retake get through below:
    // each kind of press waits for its own handler.
    page->setRecording(true);
    ASSERT_NE(page->timer(), nullptr);
    // While recording, the footer's continue button carries the stop item. This tap is therefore
    // the first stop press and the direct call after it the second, which is held back.
    ui::simulateTap(*page->navigationFooterView()->continueButton());
    page->stopCapturePressed();
    EXPECT_EQ(delegate->stops, 1);
    // The press itself ends the countdown: the recording flag is still set and the stop handler
    // has not been called.
    EXPECT_EQ(page->timer(), nullptr);

    page->retakePressed();
    page->retakePressed();
    EXPECT_EQ(delegate->retakes, 1);
    delegate->retakeHandler();
    page->retakePressed();
    EXPECT_EQ(delegate->retakes, 2);
}

TEST_F(PLQVideoCaptureView, MagicTapRecordsRetakesOrDoesNothingWithAnError) {
    // Without a clip the tap captures, with a clip it retakes, and with a clip and an error it
    // reports false and no press reaches the delegate.
    struct Case {
        bool clip;
        bool error;
        bool performed;
        int captures;
        int retakes;
    };
    for (const Case& c :
         {Case{false, false, true, 1, 0}, Case{true, false, true, 0, 1}, Case{true, true, false, 0, 0}}) {
        // A new page for each row, because a press whose handler is never called would hold back a
        // later one of its kind.
        auto fresh = pollaris::PLQVideoCaptureView::create();
        auto counting = std::make_shared<HeldVideoDelegate>();
        fresh->setDelegate(counting);
        fresh->setVideoFileURL(c.clip ? std::optional(fnd::URL::fileURLWithPath("/tmp/clip.mp4")) : std::nullopt);
        fresh->setError(c.error ? std::optional(fnd::Error::described("test", 1, "Broken")) : std::nullopt);
        EXPECT_EQ(fresh->accessibilityPerformMagicTap(), c.performed);
        EXPECT_EQ(counting->captures, c.captures);
        EXPECT_EQ(counting->retakes, c.retakes);
    }
}

TEST_F(PLQVideoCaptureView, AnInterruptionStopsTheCameraAndTheOneForAnotherAppShowsItsTextUntilItEnds) {
    showStep(120, false);
    screenstest::SessionOver camera(cameras);
    const auto& session = camera.session;
    session->startRunning();
    page->setSession(session);

    session->simulateInterruption(media::CaptureSession::InterruptionReason::videoDeviceInUseByAnotherClient);
    // The page takes in the interruption on the main queue, so the drain has to come before the
    // checks.
    dispatch::drainMain();
    EXPECT_FALSE(page->error().has_value()) << "another reason shows nothing";
    EXPECT_FALSE(session->isRunning()) << "but stops the camera";
    session->simulateInterruptionEnded();

    // The first interruption stopped the session, so it has to run again for the second stop to
    // prove anything.
    session->startRunning();
    session->simulateInterruption(
        media::CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps);
    dispatch::drainMain();
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), PLQLocalizedString("CAMERA_UNAVAILABLE_MESSAGE"));
    EXPECT_DOUBLE_EQ(page->previewView()->alpha(), 0);
    // The stopped session no longer reports the end itself; the system's notice of it still reaches the page.
    fnd::NotificationCenter::defaultCenter()->post(std::string(media::CaptureSession::interruptionEndedNotification),
                                                   session.get());
    dispatch::drainMain();
    EXPECT_FALSE(page->error().has_value());
    EXPECT_EQ(page->navigationFooterView()->continueButtonItem(), page->captureButtonItem());
    session->stopRunning();
}

TEST_F(PLQVideoCaptureView, RendersReadyOverTheCameraAndItsErrorAsTheReferences) {
    screenstest::FixtureTheme theme;
    auto step = pollaris::PLQVideoCaptureStep::create("clip");
    step->optional = false;
    step->templateImage = ui::Image::systemNamed("circle");
    step->templateImageInsets = ui::EdgeInsets{0.1, 0.1, 0.1, 0.1};
    page->setVideoCaptureStep(step);
    page->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
    // The camera delivers a single scripted picture, so the preview looks the same on every run.
    screenstest::SessionOver camera(cameras, media::FrameSource::images({screenstest::scriptedScene()}, 30));
    const auto& session = camera.session;
    session->startRunning();
    page->setSession(session);
    // The page is transparent where it shows no camera: the window stands for the screen behind it.
    window->setBackgroundColor(ui::Color::systemBackground());
    page->setFrame(window->bounds());
    window->addSubview(page);
    settle();
    viewstest::expectMatchesLightAndDarkReferences(*window, "video-capture-ready", screenstest::referenceDirectory());

    page->setError(pollaris::PLQCaptureError("CAPTURE_ERROR_CAMERA_NOT_FOUND", pollaris::PLQCaptureCameraErrorCode));
    // The error changes the header, the preview and the footer of the page already in the window;
    // settling comes first so that the picture shows the finished state.
    settle();
    viewstest::expectMatchesLightAndDarkReferences(*window, "video-capture-error", screenstest::referenceDirectory());
    session->stopRunning();
}
