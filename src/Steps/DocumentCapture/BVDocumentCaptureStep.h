#pragma once

#include "Configuration/StepContext.h"
#include "Steps/Shared/BVLoadingStepViewController.h"
#include "Workflow/BVStep.h"
#include "foundation/Error.h"
#include "media/DocumentCameraViewController.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace brivant {

class StepServices;

// The "documentCapture" step: pages scanned with the document camera become one PDF file result. Carries nothing
// beyond the base step.
class BVDocumentCaptureStep : public BVStep {
public:
    // No title, text or uuid: the step factory sets them.
    BVDocumentCaptureStep(std::string identifier, std::shared_ptr<Theme> theme);

    // Reads no key and never fails: the identifier and the context's theme, no title, text or uuid.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    // A new screen, with no document camera yet.
    std::shared_ptr<StepViewController> instantiateViewController() override;
};

// Embeds a fresh document camera each time it has appeared; a scan is rendered into "<step identifier>.pdf" in the
// caches directory and stored as the step's file result, then the screen shows its spinner and goes forward two
// seconds later. Cancelling goes back after the same wait. A failed render or a camera error is shown in an alert
// and the camera stays.
class BVDocumentCaptureStepViewController
    : public fnd::Subclass<BVDocumentCaptureStepViewController, BVLoadingStepViewController>,
      public media::DocumentCameraViewControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<BVDocumentCaptureStepViewController>& builder) {
        builder.name("BVDocumentCaptureStepViewController");
    }

    // Each page's PNG is shrunk to at most this many bytes before it goes into the PDF.
    static constexpr std::size_t maximumPageBytes = 1'000'000;
    // The wait between the closing spinner and the end of the step.
    static constexpr double closingDelay = 2.0;

    using Subclass::Subclass;

    // A copy, so that a camera reporting through it outlives the report that detaches it.
    std::shared_ptr<media::DocumentCameraViewController> documentCameraViewController() const {
        return documentCameraViewController_;
    }
    // Detaches the previous camera; the new one gets this screen as delegate and covers the whole view, on top.
    void setDocumentCameraViewController(std::shared_ptr<media::DocumentCameraViewController> camera);

    // Hides the back button, shows the spinner, detaches the camera, and calls the completion on the main queue
    // two seconds later.
    void closeScanner(std::function<void()> completion);

    void documentCameraViewControllerDidFinishWithScan(media::DocumentCameraViewController& controller,
                                                       const std::shared_ptr<media::DocumentCameraScan>& scan) override;
    void documentCameraViewControllerDidCancel(media::DocumentCameraViewController& controller) override;
    void documentCameraViewControllerDidFailWithError(media::DocumentCameraViewController& controller,
                                                      const fnd::Error& error) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::shared_ptr<media::DocumentCameraViewController> documentCameraViewController_;
};

} // namespace brivant
