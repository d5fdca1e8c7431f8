#pragma once

#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQCapturePageView.h"
#include "dispatch/Timer.h"
#include "foundation/DateComponentsFormatter.h"
#include "media/PlayerViewController.h"
#include "ui/BarButtonItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// The video capture screen, as the page's owner; it calls each handler once it has dealt with the press. The page
// calls on the main queue.
class PLQVideoCaptureViewDelegate {
public:
    virtual ~PLQVideoCaptureViewDelegate() = default;
    virtual void capturePressed(std::function<void()> handler) = 0;
    virtual void stopCapturePressed(std::function<void()> handler) = 0;
    virtual void retakePressed(std::function<void()> handler) = 0;
    virtual void videoOrientationDidChange(media::CaptureVideoOrientation orientation) = 0;
};

// The video capture page: the camera preview with the template, a player for the recorded clip, the error header and
// a footer whose items follow the state (ready: capture; recording: stop, with the remaining time counting down in
// the footnote; recorded: continue and recapture; error: skip alone). Main thread.
class PLQVideoCaptureView : public fnd::Subclass<PLQVideoCaptureView, PLQCapturePageView> {
public:
    static void describe(fnd::ClassBuilder<PLQVideoCaptureView>& builder) { builder.name("PLQVideoCaptureView"); }
    static std::shared_ptr<PLQVideoCaptureView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;
    ~PLQVideoCaptureView() override;

    const std::shared_ptr<PLQVideoCaptureCameraPreviewView>& previewView() const { return previewView_; }
    const std::shared_ptr<media::PlayerViewController>& playerViewController() const { return playerViewController_; }
    // The plain ground under the footer, down to the page's bottom edge.
    const std::shared_ptr<ui::View>& footerBacking() const { return footerBacking_; }
    const std::shared_ptr<ui::BarButtonItem>& captureButtonItem() const { return captureButtonItem_; }
    const std::shared_ptr<ui::BarButtonItem>& stopButtonItem() const { return stopButtonItem_; }
    const std::shared_ptr<ui::BarButtonItem>& recaptureButtonItem() const { return recaptureButtonItem_; }

    std::shared_ptr<PLQVideoCaptureViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQVideoCaptureViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<PLQVideoCaptureStep>& videoCaptureStep() const { return videoCaptureStep_; }
    void setVideoCaptureStep(std::shared_ptr<PLQVideoCaptureStep> step);

    const std::optional<fnd::URL>& videoFileURL() const { return videoFileURL_; }
    // The player plays the clip, which replaces the camera picture.
    void setVideoFileURL(std::optional<fnd::URL> url);
    bool isRecording() const { return recording_; }
    void setRecording(bool recording);
    const std::shared_ptr<media::CaptureSession>& session() const { return previewView_->session(); }
    void setSession(const std::shared_ptr<media::CaptureSession>& session);

    void capturePressed();
    void stopCapturePressed();
    void retakePressed();
    // Captures when ready, retakes with a clip; nothing (false) while an error shows.
    bool accessibilityPerformMagicTap() override;

    // Seconds recorded, as the countdown counts them.
    double recordTime() const { return recordTime_; }
    const std::shared_ptr<dispatch::Timer>& timer() const { return timer_; }
    // The remaining time as the footnote shows it.
    std::string timeText(double seconds);

    void updateAppearance() override;
    void updateConstraints() override;

protected:
    PLQCaptureCameraPreviewView& capturePreview() override { return *previewView_; }
    void videoOrientationChanged(media::CaptureVideoOrientation orientation) override;
    // The camera stops whatever took it away.
    void sessionWasInterrupted() override;

private:
    void init_PLQVideoCaptureView();
    double duration() const;
    void startTimer();
    void stopTimer();
    void updateRecordTime();

    std::shared_ptr<PLQVideoCaptureCameraPreviewView> previewView_;
    std::shared_ptr<media::PlayerViewController> playerViewController_;
    std::shared_ptr<ui::View> footerBacking_;
    std::shared_ptr<ui::BarButtonItem> captureButtonItem_;
    std::shared_ptr<ui::BarButtonItem> stopButtonItem_;
    std::shared_ptr<ui::BarButtonItem> recaptureButtonItem_;
    std::shared_ptr<PLQVideoCaptureStep> videoCaptureStep_;
    std::weak_ptr<PLQVideoCaptureViewDelegate> delegate_;
    std::vector<ui::LayoutConstraintPtr> variableConstraints_;
    std::shared_ptr<dispatch::Timer> timer_;
    double recordTime_ = 0;
    std::optional<fnd::DateComponentsFormatter> dateComponentsFormatter_;
    std::optional<fnd::URL> videoFileURL_;
    bool recording_ = false;
};

} // namespace pollaris
