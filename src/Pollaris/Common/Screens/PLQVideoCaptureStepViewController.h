#pragma once

#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/PLQVideoCaptureView.h"
#include "dispatch/Queue.h"
#include "media/CaptureSession.h"

#include <functional>
#include <memory>
#include <optional>

namespace pollaris {

// The screen of a video capture step: the camera records into a ".ephemeral_" companion beside
// <identifier>.mp4 in the output directory; when the recording has finished the page plays the companion and its
// bytes are copied into the video file, which the result then names as a "video/mp4" file result. The camera is set
// up, started and stopped on the page's serial "session queue"; everything else runs on the main queue.
class PLQVideoCaptureStepViewController
    : public fnd::Subclass<PLQVideoCaptureStepViewController, PLQStepViewController>,
      public PLQVideoCaptureViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQVideoCaptureStepViewController>& builder) {
        builder.name("PLQVideoCaptureStepViewController");
    }

    void initWithStep(std::shared_ptr<PLQStep> step) override;
    // A first child that is a file result names the recording shown again.
    void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) override;

    const std::shared_ptr<PLQVideoCaptureView>& videoCaptureView() const { return videoCaptureView_; }
    const std::optional<fnd::URL>& fileURL() const { return fileURL_; }
    const std::optional<fnd::URL>& ephemeralFileURL() const { return ephemeralFileURL_; }
    bool isRecording() const { return recording_; }
    // Runs `work` on the session queue with the session as it is there; nothing before the page is built.
    void onSessionQueue(std::function<void(const std::shared_ptr<media::CaptureSession>&)> work) const;

    // The file URL (none clears it) and its companion; with notification the page plays the companion and the
    // delegate hears of the change.
    void setFileURL(std::optional<fnd::URL> url) { updateFileURL(std::move(url), true); }
    void updateFileURL(std::optional<fnd::URL> url, bool notifyChanges = false);
    void setRecording(bool recording);

    void viewDidLoad() override;
    void stepDidChange() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    std::shared_ptr<PLQStepResult> result() const override;

    // --- The page's delegate
    void capturePressed(std::function<void()> handler) override;
    void stopCapturePressed(std::function<void()> handler) override;
    void retakePressed(std::function<void()> handler) override;
    void videoOrientationDidChange(media::CaptureVideoOrientation orientation) override;

    // --- From the recording, on the main queue
    void recordingStarted();
    // A recording that did not finish: its error shows and nothing names its file.
    void recordingFailed(const fnd::Error& error);
    // A finished recording: the page plays it while it is copied into the video file.
    void recordingFinished(const fnd::URL& videoFileURL);
    // The copy's outcome: the result names the video file only after a complete copy.
    void recordingCopied(const fnd::URL& videoFileURL, std::optional<fnd::Error> error);

private:
    struct SessionState;
    static void queue_SetupCaptureSession(SessionState& state,
                                          const std::weak_ptr<PLQVideoCaptureStepViewController>& screen);
    void setUpConstraints();
    void handleError(const fnd::Error& error);

    std::shared_ptr<PLQVideoCaptureView> videoCaptureView_;
    std::shared_ptr<PLQVideoCaptureStep> videoCaptureStep_;
    std::optional<dispatch::Queue> sessionQueue_;
    std::shared_ptr<SessionState> sessionState_;
    std::optional<fnd::URL> fileURL_;
    std::optional<fnd::URL> ephemeralFileURL_;
    // The video file holds a complete copy of a finished recording (or came from an earlier result).
    bool fileComplete_ = false;
    bool recording_ = false;
};

} // namespace pollaris
