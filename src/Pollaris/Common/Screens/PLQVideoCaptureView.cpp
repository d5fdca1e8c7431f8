/*
 * Shows one of four looks of the capture page: an error, a recorded video in a player, a running
 * recording with its countdown, or the camera preview waiting for a press. The setters store the
 * step, file URL or recording state, and updateAppearance picks the look from what is stored.
 * Button presses go to the delegate together with a callback, and the delegate answers through the
 * setters. The recording look also starts a repeating timer that updates the remaining time.
 */
#include "Pollaris/Common/Screens/PLQVideoCaptureView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "media/Player.h"
#include "media/PlayerItem.h"

namespace pollaris {

namespace {
// In seconds. The timer's period and the amount added per tick are this same value, so the count
// keeps pace with the clock.
constexpr double videoCaptureCountdownInterval = 0.1;
// Equals the controller's fallback for the recording limit; with different values the countdown
// would not end with the recording.
constexpr double videoCaptureDefaultDuration = 120;
} // namespace

// Works in two steps because the setup uses shared_from_this, which needs a shared_ptr that
// already owns the page. A page made by the constructor alone lacks its subviews and buttons.
std::shared_ptr<PLQVideoCaptureView> PLQVideoCaptureView::create(const ui::Rect& frame) {
    auto page = std::make_shared<PLQVideoCaptureView>(frame);
    page->init_PLQVideoCaptureView();
    return page;
}

PLQVideoCaptureView::~PLQVideoCaptureView() {
    // The timer's block holds the page weakly, so a running countdown does not prevent
    // destruction, and the repeating timer has to be stopped here.
    if (timer_) {
        timer_->invalidate();
    }
}

void PLQVideoCaptureView::init_PLQVideoCaptureView() {
    // Added before the player's view, so the player lies over the preview and updateAppearance
    // uncovers the camera by hiding the player.
    previewView_ = PLQVideoCaptureCameraPreviewView::create();
    addSubview(previewView_);
    playerViewController_ = std::make_shared<media::PlayerViewController>();
    playerViewController_->setVideoGravity(media::LayerVideoGravity::resizeAspectFill);
    playerViewController_->setAllowsPictureInPicturePlayback(false);
    const auto& playerView = playerViewController_->view();
    playerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(playerView);
    initCapturePage();

    const auto& footer = navigationFooterView();
    footer->footnoteLabel()->setText(" ");
    footer->footnoteLabel()->setTextAlignment(ui::TextAlignment::center);
    footer->setBackgroundColor(PLQColor(PLQNavigationContainerColorKey));
    // On a plain ground, not translucent over the camera: tinted titles over a moving picture could not be read.
    footer->setTranslatesAutoresizingMaskIntoConstraints(false);
    footerBacking_ = std::make_shared<ui::View>();
    footerBacking_->setBackgroundColor(ui::Color::systemBackground());
    footerBacking_->setTranslatesAutoresizingMaskIntoConstraints(false);
    insertSubviewBelow(footerBacking_, footer);
    headerView()->setTranslatesAutoresizingMaskIntoConstraints(false);

    std::weak_ptr<PLQVideoCaptureView> weak = std::static_pointer_cast<PLQVideoCaptureView>(shared_from_this());
    // Builds a button whose action looks the page up weakly, so a tap after the page has gone does
    // nothing. The member pointer picks the method to run.
    auto item = [&](const char* key, const char* name, void (PLQVideoCaptureView::*action)()) {
        return ui::BarButtonItem::withTitle(PLQLocalizedString(key), ui::BarButtonItem::Style::plain,
                                            ui::Action(name,
                                                       [weak, action] {
                                                           if (auto page = weak.lock()) {
                                                               ((*page).*action)();
                                                           }
                                                       }),
                                            shared_from_this());
    };
    captureButtonItem_ = item("CAPTURE_BUTTON_CAPTURE_VIDEO", "capturePressed", &PLQVideoCaptureView::capturePressed);
    stopButtonItem_ =
        item("CAPTURE_BUTTON_STOP_CAPTURE_VIDEO", "stopCapturePressed", &PLQVideoCaptureView::stopCapturePressed);
    recaptureButtonItem_ = item("CAPTURE_BUTTON_RECAPTURE_VIDEO", "retakePressed", &PLQVideoCaptureView::retakePressed);
    updateAppearance();
}

double PLQVideoCaptureView::duration() const {
    return videoCaptureStep_ && videoCaptureStep_->duration ? videoCaptureStep_->duration->doubleValue()
                                                            : videoCaptureDefaultDuration;
}

// Needs the subviews and buttons of the setup. A null step turns showSkipButtonItem_ off but
// leaves the last template image and hint as they were.
void PLQVideoCaptureView::setVideoCaptureStep(std::shared_ptr<PLQVideoCaptureStep> step) {
    videoCaptureStep_ = std::move(step);
    if (videoCaptureStep_) {
        previewView_->setTemplateImage(videoCaptureStep_->templateImage);
        previewView_->setTemplateImageInsets(videoCaptureStep_->templateImageInsets);
        captureButtonItem_->setAccessibilityHint(videoCaptureStep_->accessibilityHint);
    }
    showSkipButtonItem_ = videoCaptureStep_ && videoCaptureStep_->optional;
    updateAppearance();
}

void PLQVideoCaptureView::setVideoFileURL(std::optional<fnd::URL> url) {
    videoFileURL_ = url;
    previewView_->setVideoFileURL(url);
    // Without a URL the old player stays in place; updateAppearance hides its view in that case.
    if (url) {
        playerViewController_->setPlayer(media::Player::create(media::PlayerItem::create(*url)));
    }
    updateAppearance();
}

void PLQVideoCaptureView::setRecording(bool recording) {
    recording_ = recording;
    updateAppearance();
}

void PLQVideoCaptureView::setSession(const std::shared_ptr<media::CaptureSession>& session) {
    previewView_->setSession(session);
    orientationDidChange();
}

// Hands press the member kept for this button and the step to run. The done callback travels on to
// the delegate, which may call it later, after work on its session queue; stop and retake work the
// same way.
void PLQVideoCaptureView::capturePressed() {
    press(&PLQVideoCaptureView::capturePressesIgnored_, [this](std::function<void()> done) {
        if (auto owner = delegate()) {
            owner->capturePressed(done);
        }
    });
}

void PLQVideoCaptureView::stopCapturePressed() {
    // The countdown stops at the press, since the end of the recording is reported only later.
    stopTimer();
    press(&PLQVideoCaptureView::stopCapturePressesIgnored_, [this](std::function<void()> done) {
        if (auto owner = delegate()) {
            owner->stopCapturePressed(done);
        }
    });
}

void PLQVideoCaptureView::retakePressed() {
    press(&PLQVideoCaptureView::retakePressesIgnored_, [this](std::function<void()> done) {
        if (auto owner = delegate()) {
            owner->retakePressed(done);
        }
    });
}

bool PLQVideoCaptureView::accessibilityPerformMagicTap() {
    // With an error showing there is nothing to capture or retake; false tells the system that the
    // gesture was not handled.
    if (error()) {
        return false;
    }
    if (videoFileURL_) {
        retakePressed();
    } else {
        capturePressed();
    }
    return true;
}

void PLQVideoCaptureView::videoOrientationChanged(media::CaptureVideoOrientation orientation) {
    if (auto owner = delegate()) {
        owner->videoOrientationDidChange(orientation);
    }
}

void PLQVideoCaptureView::sessionWasInterrupted() {
    if (const auto& session = previewView_->session()) {
        session->stopRunning();
    }
}

std::string PLQVideoCaptureView::timeText(double seconds) {
    // Made on first use and kept, as the countdown asks for a new text ten times a second.
    if (!dateComponentsFormatter_) {
        dateComponentsFormatter_.emplace();
        dateComponentsFormatter_->setZeroFormattingBehavior(fnd::DateComponentsFormatter::ZeroFormattingBehavior::pad);
        dateComponentsFormatter_->setAllowedUnits(
            {fnd::Calendar::Component::minute, fnd::Calendar::Component::second, fnd::Calendar::Component::nanosecond});
    }
    return dateComponentsFormatter_->string(seconds).value_or("");
}

void PLQVideoCaptureView::startTimer() {
    // An earlier timer has to end first, or two would add to recordTime_ and the count would run
    // at double speed.
    stopTimer();
    recordTime_ = 0;
    std::weak_ptr<PLQVideoCaptureView> weak = std::static_pointer_cast<PLQVideoCaptureView>(shared_from_this());
    timer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(videoCaptureCountdownInterval), true, [weak] {
        if (auto page = weak.lock()) {
            page->updateRecordTime();
        }
    });
}

void PLQVideoCaptureView::stopTimer() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void PLQVideoCaptureView::updateRecordTime() {
    recordTime_ += videoCaptureCountdownInterval;
    // Steps of 0.1 do not add up exactly: ten of them give 0.9999999999999999, so with a duration
    // of 1 the small tolerance lets the tenth tick count as the end. A recording that has stopped
    // ends the countdown at the next tick. With 120 seconds the first tick shows 119.9 left.
    if (recordTime_ >= duration() - 1e-9 || !recording_) {
        stopTimer();
        updateAppearance();
        return;
    }
    navigationFooterView()->footnoteLabel()->setText(timeText(duration() - recordTime_));
}

// An error wins over a file, and a file over a recording. Each look sets the template image, hint,
// player, continue button and skip state itself, so that none of these is left over from the look
// before.
void PLQVideoCaptureView::updateAppearance() {
    const auto& footer = navigationFooterView();
    headerView()->setAlpha(error() ? 1 : 0);
    previewView_->setAlpha(error() ? 0 : 1);
    // The countdown shows only while recording: a placed footnote would otherwise keep the last time.
    footer->footnoteLabel()->setText(" ");
    const auto& playerView = playerViewController_->view();
    if (error()) {
        headerView()->instructionLabel()->setText(error()->localizedDescription());
        previewView_->setTemplateImageHidden(true);
        previewView_->setAccessibilityHint(std::nullopt);
        playerView->setHidden(true);
        footer->setContinueButtonItem(nullptr);
        footer->setSkipButtonItem(skipButtonItem());
        footer->setSkipEnabled(true);
    } else if (videoFileURL_) {
        previewView_->setTemplateImageHidden(true);
        previewView_->setAccessibilityHint(std::nullopt);
        playerView->setHidden(false);
        footer->setContinueButtonItem(continueButtonItem());
        // The retake button takes the skip button's place, so a page with a recorded video offers
        // no skip.
        footer->setSkipButtonItem(recaptureButtonItem_);
        footer->setSkipEnabled(true);
    } else {
        previewView_->setTemplateImageHidden(false);
        previewView_->setAccessibilityHint(videoCaptureStep_ ? videoCaptureStep_->accessibilityInstructions
                                                             : std::nullopt);
        playerView->setHidden(true);
        if (recording_) {
            footer->setContinueButtonItem(stopButtonItem_);
            footer->footnoteLabel()->setText(timeText(duration()));
            // The skip place keeps its item but cannot be used during a recording; the other looks
            // enable it again.
            footer->setSkipEnabled(false);
            // Counts from zero, so another call of updateAppearance during a recording begins the
            // countdown anew.
            startTimer();
            return;
        }
        footer->setContinueButtonItem(captureButtonItem_);
        footer->setSkipButtonItem(skipButtonItem());
        footer->setSkipEnabled(true);
    }
}

void PLQVideoCaptureView::updateConstraints() {
    // The set is rebuilt on each pass; if the last one stayed active, old and new constraints
    // would pile up.
    ui::LayoutConstraint::deactivate(variableConstraints_);
    const auto& header = headerView();
    const auto& footer = navigationFooterView();
    const auto& player = playerViewController_->view();
    const auto& safeArea = safeAreaLayoutGuide();
    // The preview follows the player's edges and the player the page's, so both fill the whole
    // page. The footer stops at the safe area, and its backing runs on to the page's bottom edge
    // to cover the strip beneath.
    variableConstraints_ = {
        // The error text starts below the bars, where it can be read.
        header->topAnchor().constraintEqualTo(safeArea->topAnchor()),
        header->leftAnchor().constraintEqualTo(safeArea->leftAnchor()),
        header->rightAnchor().constraintEqualTo(safeArea->rightAnchor()),
        player->topAnchor().constraintEqualTo(topAnchor()),
        player->leftAnchor().constraintEqualTo(leftAnchor()),
        player->rightAnchor().constraintEqualTo(rightAnchor()),
        player->bottomAnchor().constraintEqualTo(bottomAnchor()),
        // Above a tab bar or the home indicator, not behind them.
        footer->bottomAnchor().constraintEqualTo(safeArea->bottomAnchor()),
        footer->leftAnchor().constraintEqualTo(leftAnchor()),
        footer->rightAnchor().constraintEqualTo(rightAnchor()),
        footerBacking_->topAnchor().constraintEqualTo(footer->topAnchor()),
        footerBacking_->leftAnchor().constraintEqualTo(leftAnchor()),
        footerBacking_->rightAnchor().constraintEqualTo(rightAnchor()),
        footerBacking_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        previewView_->topAnchor().constraintEqualTo(player->topAnchor()),
        previewView_->leftAnchor().constraintEqualTo(player->leftAnchor()),
        previewView_->rightAnchor().constraintEqualTo(player->rightAnchor()),
        previewView_->bottomAnchor().constraintEqualTo(player->bottomAnchor()),
    };
    // The bar leaves its footnote unplaced; without a place the countdown would never be seen. It sits in the gap
    // above the bar's continue button.
    const auto& footnote = footer->footnoteLabel();
    // Kept in the same list so that the next pass deactivates these as well. The 4 is the gap
    // between the bar's top and the text.
    variableConstraints_.insert(variableConstraints_.end(),
                                {footnote->topAnchor().constraintEqualTo(footer->topAnchor(), 4),
                                 footnote->leftAnchor().constraintEqualTo(footer->leftAnchor()),
                                 footnote->rightAnchor().constraintEqualTo(footer->rightAnchor())});
    ui::LayoutConstraint::activate(variableConstraints_);
    Subclass::updateConstraints();
}

} // namespace pollaris
