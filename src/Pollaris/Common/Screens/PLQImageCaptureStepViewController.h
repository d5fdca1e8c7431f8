#pragma once

#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQImageCaptureView.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "dispatch/Queue.h"
#include "foundation/Data.h"
#include "media/CapturePhotoOutput.h"
#include "media/CaptureSession.h"
#include "ui/ImagePickerController.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The screen of an image capture step: a live camera with the step's template, a captured photo with continue and
// recapture, and optionally a library pick. The held photo is written when continue is pressed, as
// <identifier>.jpg (or .dng for RAW) in the output directory, and returned as a file result. The camera is set up,
// started and stopped on the screen's serial "session queue"; everything else runs on the main queue.
class PLQImageCaptureStepViewController
    : public fnd::Subclass<PLQImageCaptureStepViewController, PLQStepViewController>,
      public PLQImageCaptureViewDelegate,
      public ui::ImagePickerControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQImageCaptureStepViewController>& builder) {
        builder.name("PLQImageCaptureStepViewController");
    }

    void initWithStep(std::shared_ptr<PLQStep> step) override;
    // Takes over the file of a first child that is a file result: held, and named again without being written.
    void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) override;

    std::shared_ptr<PLQImageCaptureStep> imageCaptureStep() const;
    const std::shared_ptr<PLQImageCaptureView>& imageCaptureView() const { return imageCaptureView_; }
    const std::optional<fnd::Data>& capturedImageData() const { return capturedImageData_; }
    const std::optional<fnd::URL>& fileURL() const { return fileURL_; }
    const std::shared_ptr<ui::ImagePickerController>& imagePickerController() const { return imagePickerController_; }
    // Runs `work` on the session queue with the session as it is there (none before set-up or after a failure);
    // none at all before the view has loaded.
    void onSessionQueue(std::function<void(const std::shared_ptr<media::CaptureSession>&)> work) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    // Writes a held photo first; when that fails the error shows on the page and the screen stays.
    void goForward() override;
    std::shared_ptr<PLQStepResult> result() const override;

    // --- The page's delegate
    void capturePressed(std::function<void(bool)> handler) override;
    void retakePressed(std::function<void()> handler) override;
    void imagePickerPressed(std::function<void()> handler) override;
    void videoOrientationDidChange(media::CaptureVideoOrientation orientation) override;

    // --- The library picker's delegate
    void imagePickerControllerDidFinishPicking(ui::ImagePickerController& picker,
                                               const ui::ImagePickerInfo& info) override;

    // The photo that a capture handed over (none when it produced nothing), with its picture and extension.
    void photoCaptured(std::optional<fnd::Data> data, std::shared_ptr<ui::Image> preview, std::string extension);

private:
    struct SessionState;
    static void queue_SetupCaptureSession(SessionState& state,
                                          const std::weak_ptr<PLQImageCaptureStepViewController>& screen);
    void setCapturedImageData(std::optional<fnd::Data> data);
    std::optional<fnd::URL> writeCapturedDataWithError(std::optional<fnd::Error>* error);
    void handleError(const fnd::Error& error);

    std::shared_ptr<PLQImageCaptureView> imageCaptureView_;
    std::optional<dispatch::Queue> sessionQueue_;
    // Main queue.
    std::optional<fnd::Data> capturedImageData_;
    std::shared_ptr<ui::Image> previewImage_;
    std::optional<fnd::URL> fileURL_;
    std::string imageDataExtension_;
    std::shared_ptr<ui::ImagePickerController> imagePickerController_;
    // What the session queue owns; its work holds this, never the screen.
    std::shared_ptr<SessionState> sessionState_;
};

} // namespace pollaris
