/*
 * Checks the capture page without its controller: which footer items, texts and previews each
 * state shows, and what reaches the delegate. PageFixture sets up a page for a required step with
 * HeldDelegate behind it, which records calls and holds on to the completion handlers, so a test
 * decides when a press counts as answered. Sessions send interruptions and scenes change
 * orientation, and both are checked after the main queue has been drained. The last two tests
 * leave the page out and check the geometry of the preview views alone.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQImageCaptureView.h"
#include "Pollaris/Screens/ImageCaptureTestSupport.h"
#include "media/CaptureInput.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <gtest/gtest.h>

using pollaris::PLQCaptureCameraPreviewView;
using pollaris::PLQImageCaptureCameraPreviewView;
using pollaris::PLQLocalizedString;

namespace {

// Counts the presses and keeps the handlers, which it calls only when a test says so.
class HeldDelegate : public pollaris::PLQImageCaptureViewDelegate {
public:
    int captures = 0;
    int retakes = 0;
    // As long as a handler is not called, the page takes the press as still being worked on and
    // holds back further ones of the same kind.
    std::function<void(bool)> captureHandler;
    std::function<void()> retakeHandler;
    // The whole history is kept, so a test can look at the latest value and also see that no
    // further one arrived.
    std::vector<media::CaptureVideoOrientation> orientations;

    void capturePressed(std::function<void(bool)> handler) override {
        ++captures;
        captureHandler = std::move(handler);
    }
    void retakePressed(std::function<void()> handler) override {
        ++retakes;
        retakeHandler = std::move(handler);
    }
    void imagePickerPressed(std::function<void()>) override {}
    void videoOrientationDidChange(media::CaptureVideoOrientation orientation) override {
        orientations.push_back(orientation);
    }
};

// The members below have initializers, so page and delegate exist when the constructor's body
// runs. The step is made required before the skip item is offered, which is what lets the first
// test see that item refused.
struct PageFixture : ::testing::Test, vctest::WindowHarness {
    PageFixture() {
        page->setDelegate(delegate);
        auto step = pollaris::PLQImageCaptureStep::create("photo");
        step->optional = false;
        page->setImageCaptureStep(step);
        page->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
        page->setSkipButtonItem(ui::BarButtonItem::withTitle("Skip"));
    }

    std::shared_ptr<pollaris::PLQImageCaptureView> page = pollaris::PLQImageCaptureView::create();
    std::shared_ptr<HeldDelegate> delegate = std::make_shared<HeldDelegate>();
    screenstest::ScopedCameras cameras;
};

} // namespace

using PLQImageCaptureView = PageFixture;

// Walks through live, captured, error and live again. The error takes precedence over a photo, and
// the photo over the live camera.
TEST_F(PLQImageCaptureView, TheFooterFollowsTheStateAndANonOptionalStepNeverGetsTheSkipItem) {
    const auto& footer = page->navigationFooterView();
    EXPECT_EQ(page->skipButtonItem(), nullptr) << "ignored for a step that is not optional";
    EXPECT_EQ(footer->continueButtonItem(), page->captureButtonItem());
    EXPECT_EQ(footer->skipButtonItem(), nullptr);
    // Without an error the label holds a single space, not an empty text.
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), " ");

    page->setCapturedImage(screenstest::scriptedScene(8, 6));
    EXPECT_EQ(footer->continueButtonItem(), page->continueButtonItem());
    EXPECT_EQ(footer->skipButtonItem(), page->recaptureButtonItem());
    EXPECT_TRUE(page->previewView()->previewLayer()->isHidden());
    EXPECT_EQ(page->previewView()->accessibilityLabel(), PLQLocalizedString("AX_IMAGE_CAPTURED_LABEL"));

    // The photo stays set underneath, so this checks precedence and not just an error on a live
    // page.
    page->setError(fnd::Error::described("test", 1, "Broken"));
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), "Broken") << "the error wins over the photo";
    EXPECT_EQ(footer->continueButtonItem(), nullptr);
    EXPECT_DOUBLE_EQ(page->previewView()->alpha(), 0);

    // Both have to be cleared to get back to the live state; with the error gone, the photo alone
    // would bring back the captured state.
    page->setError(std::nullopt);
    page->setCapturedImage(nullptr);
    EXPECT_EQ(footer->continueButtonItem(), page->captureButtonItem());
    EXPECT_FALSE(page->previewView()->previewLayer()->isHidden());
    EXPECT_EQ(page->previewView()->accessibilityLabel(), PLQLocalizedString("AX_IMAGE_CAPTURE_LABEL"));
}

// A press is passed on once and then blocked until its handler is called. Capture and retake are
// blocked separately.
TEST_F(PLQImageCaptureView, APressOfAKindReachesTheDelegateOnceUntilItCallsBack) {
    // One press comes through the button and one through the method, and the delegate hears of
    // one: both ways share the same block.
    ui::simulateTap(*page->navigationFooterView()->continueButton());
    page->capturePressed();
    EXPECT_EQ(delegate->captures, 1) << "two fast presses";
    // False releases the block too, so a capture that failed can be tried again.
    delegate->captureHandler(false);
    page->capturePressed();
    EXPECT_EQ(delegate->captures, 2);

    // The second capture is still unanswered here, yet the retake gets through, which shows that
    // the two kinds do not block each other.
    page->retakePressed();
    page->retakePressed();
    EXPECT_EQ(delegate->retakes, 1);
    delegate->retakeHandler();
    page->retakePressed();
    EXPECT_EQ(delegate->retakes, 2);
}

// The gesture does what the state offers: capture when live, retake with a photo. An error
// switches both off, even with a photo held.
TEST_F(PLQImageCaptureView, MagicTapCapturesRetakesOrDoesNothingWithAnError) {
    struct Case {
        bool captured;
        bool error;
        bool performed;
        int captures;
        int retakes;
    };
    for (const Case& c :
         {Case{false, false, true, 1, 0}, Case{true, false, true, 0, 1}, Case{true, true, false, 0, 0}}) {
        // A new view for each case, because a press left unanswered would hold back the next one
        // of its kind.
        auto fresh = pollaris::PLQImageCaptureView::create();
        auto counting = std::make_shared<HeldDelegate>();
        fresh->setDelegate(counting);
        fresh->setCapturedImage(c.captured ? screenstest::scriptedScene(8, 6) : nullptr);
        fresh->setError(c.error ? std::optional(fnd::Error::described("test", 1, "Broken")) : std::nullopt);
        EXPECT_EQ(fresh->accessibilityPerformMagicTap(), c.performed);
        EXPECT_EQ(counting->captures, c.captures);
        EXPECT_EQ(counting->retakes, c.retakes);
    }
}

// One reason for an interruption, the camera being unavailable with several apps in front, becomes
// an error on the page. It is taken away when the interruption ends, and an error from elsewhere
// is left alone.
TEST_F(PLQImageCaptureView, AnInterruptionForAnotherAppShowsItsTextUntilItEndsAndLeavesOtherErrors) {
    screenstest::SessionOver camera(cameras);
    camera.session->startRunning();
    page->setSession(camera.session);
    // Gives the page a state worth returning to: after the interruption the retake item has to be
    // back, not the capture item.
    page->setCapturedImage(screenstest::scriptedScene(8, 6));

    camera.session->simulateInterruption(media::CaptureSession::InterruptionReason::videoDeviceInUseByAnotherClient);
    // Needed before the check, since the page takes up the session's notice on the main queue;
    // without it, the absence of an error would prove nothing.
    dispatch::drainMain();
    EXPECT_FALSE(page->error().has_value()) << "another reason shows nothing";
    camera.session->simulateInterruptionEnded();

    camera.session->simulateInterruption(
        media::CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps);
    dispatch::drainMain();
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), PLQLocalizedString("CAMERA_UNAVAILABLE_MESSAGE"));
    EXPECT_DOUBLE_EQ(page->previewView()->alpha(), 0);
    camera.session->simulateInterruptionEnded();
    dispatch::drainMain();
    EXPECT_FALSE(page->error().has_value());
    EXPECT_EQ(page->navigationFooterView()->skipButtonItem(), page->recaptureButtonItem()) << "captured again";

    // Set before the interruption, so the text would change if the interruption replaced it, and
    // would vanish if the end cleared whatever error it found.
    page->setError(fnd::Error::described("test", 1, "No camera"));
    camera.session->simulateInterruption(
        media::CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps);
    camera.session->simulateInterruptionEnded();
    dispatch::drainMain();
    EXPECT_EQ(page->headerView()->instructionLabel()->text(), "No camera") << "a set-up error survives";
}

// The page takes its orientation from the scene of its window and passes it to the preview and the
// delegate alike.
TEST_F(PLQImageCaptureView, TheSceneOrientationTurnsPreviewAndDelegate) {
    screenstest::SessionOver camera(cameras);
    auto scene = ui::WindowScene::create();
    auto sceneWindow = ui::Window::create(scene);
    sceneWindow->setFrame({0, 0, 390, 844});
    // The page gets its scene through this window; the orientation is read from there.
    sceneWindow->addSubview(page);
    page->setSession(camera.session);
    dispatch::drainMain();
    ASSERT_FALSE(delegate->orientations.empty());
    EXPECT_EQ(delegate->orientations.back(), media::CaptureVideoOrientation::portrait);
    for (auto [interface, video] :
         {std::pair{ui::InterfaceOrientation::landscapeRight, media::CaptureVideoOrientation::landscapeRight},
          std::pair{ui::InterfaceOrientation::landscapeLeft, media::CaptureVideoOrientation::landscapeLeft},
          std::pair{ui::InterfaceOrientation::portraitUpsideDown,
                    media::CaptureVideoOrientation::portraitUpsideDown}}) {
        // Changing the scene is not relied on to notify the page, so the test calls
        // orientationDidChange() itself and then drains the main queue.
        scene->setInterfaceOrientation(interface);
        page->orientationDidChange();
        dispatch::drainMain();
        EXPECT_EQ(delegate->orientations.back(), video);
        EXPECT_EQ(page->previewView()->videoOrientation(), video);
    }
    // Counts the calls so far; after the page has left its window the number must stay the same,
    // even though the page is told of a change.
    const auto heard = delegate->orientations.size();
    page->removeFromSuperview();
    page->orientationDidChange();
    dispatch::drainMain();
    EXPECT_EQ(delegate->orientations.size(), heard) << "without a window nothing changes";
}

// In a view of 300 × 400, insets of 0.1 give 0.1 × 400 = 40 at top and bottom and 0.1 × 300 = 30
// at the sides. Bottom and right are negative because their constraints count inwards from the far
// edges.
TEST(PLQImageCaptureCameraPreviewView, TemplateInsetsAreFractionsOfTheContentRectangle) {
    vctest::WindowHarness harness;
    auto preview = PLQImageCaptureCameraPreviewView::create();
    preview->setTemplateImageInsets({0.1, 0.1, 0.1, 0.1});
    // Lets the frame set by hand on the next line stand as constraints for the layout pass.
    preview->setTranslatesAutoresizingMaskIntoConstraints(true);
    preview->setFrame({0, 0, 300, 400});
    preview->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(preview->templateImageViewTopInsetConstraint()->constant(), 40);
    EXPECT_DOUBLE_EQ(preview->templateImageViewLeftInsetConstraint()->constant(), 30);
    EXPECT_DOUBLE_EQ(preview->templateImageViewBottomInsetConstraint()->constant(), -40);
    EXPECT_DOUBLE_EQ(preview->templateImageViewRightInsetConstraint()->constant(), -30);
    EXPECT_EQ(preview->getPreviewLayerContentFrameInsets(), ui::EdgeInsets()) << "no camera: the whole view";
}

// The same checks run on the photo and the video preview, both seen through their common base
// class.
TEST(PLQImageCaptureCameraPreviewView, AFourByThreeCameraNarrowsTheRectangleInPortraitOnly) {
    vctest::WindowHarness harness;
    screenstest::ScopedCameras cameras;
    screenstest::SessionOver camera(cameras);
    // The plus signs turn the two lambdas into plain function pointers of one type; as lambdas
    // they would have different types and could not share a list.
    for (auto make :
         {+[] {
              return std::static_pointer_cast<PLQCaptureCameraPreviewView>(PLQImageCaptureCameraPreviewView::create());
          },
          +[] {
              return std::static_pointer_cast<PLQCaptureCameraPreviewView>(
                  pollaris::PLQVideoCaptureCameraPreviewView::create());
          }}) {
        auto preview = make();
        EXPECT_EQ(preview->layer()->sublayers().front(), preview->previewLayer()) << "under the template";
        preview->setSession(camera.session);
        preview->setTemplateImageInsets({0.25, 0, 0, 0});
        preview->setTranslatesAutoresizingMaskIntoConstraints(true);
        // Taller than 3:4 on purpose, so the camera's picture leaves bands above and below and the
        // content rectangle differs from the view.
        preview->setFrame({0, 0, 390, 600});
        preview->layoutIfNeeded();
        // 3:4 in 390 × 600 is 390 × 520: 40 above and below; the template's quarter is of 520.
        EXPECT_EQ(preview->getPreviewLayerContentFrameInsets(), (ui::EdgeInsets{40, 0, 40, 0}));
        // A quarter of the picture's height, 520 / 4 = 130; measured on the whole view it would be
        // 150.
        EXPECT_DOUBLE_EQ(preview->templateImageViewTopInsetConstraint()->constant(), 130);

        // The insets are read without another layout pass, so they have to follow the orientation
        // directly: (600 - 292.5) / 2 = 153.75 above and below.
        preview->setVideoOrientation(media::CaptureVideoOrientation::landscapeRight);
        // 4:3 in 390 × 600 is 390 × 292.5.
        EXPECT_EQ(preview->getPreviewLayerContentFrameInsets(), (ui::EdgeInsets{153.75, 0, 153.75, 0}));
    }
}
