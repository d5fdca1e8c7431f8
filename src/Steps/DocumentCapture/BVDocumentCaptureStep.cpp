/*
 * Runs a document scan as one workflow step, from the camera to a stored PDF. The screen covers
 * itself with a camera once it has appeared and acts as its delegate. A finished scan is shrunk
 * page by page, rendered by PDFImageRenderer and added as a file result before the screen closes
 * the camera and moves on. Cancelling closes the camera in the same way but adds no result and
 * goes back. Errors leave the camera attached, so the user can try again.
 */
#include "Steps/DocumentCapture/BVDocumentCaptureStep.h"

#include "Components/ImageHelpers.h"
#include "Components/ViewControllerHelpers.h"
#include "Session/BinaryContentType.h"
#include "Session/FileResult.h"
#include "Steps/DocumentCapture/PDFImageRenderer.h"
#include "dispatch/Queue.h"

#include <utility>
#include <vector>

namespace brivant {

namespace {
constexpr const char* pdfContentType = "application/pdf";
}

BVDocumentCaptureStep::BVDocumentCaptureStep(std::string identifier, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)) {}

std::expected<std::shared_ptr<Step>, fnd::Error> BVDocumentCaptureStep::build(const StepInfo& stepInfo,
                                                                              const std::shared_ptr<StepServices>&) {
    return std::make_shared<BVDocumentCaptureStep>(stepInfo.data.identifier, stepInfo.context.theme);
}

std::shared_ptr<StepViewController> BVDocumentCaptureStep::instantiateViewController() {
    return std::make_shared<BVDocumentCaptureStepViewController>(shared_from_this());
}

void BVDocumentCaptureStepViewController::setDocumentCameraViewController(
    std::shared_ptr<media::DocumentCameraViewController> camera) {
    // The old camera has to be uncovered before the member is overwritten; afterwards this screen
    // would hold no pointer with which to remove it.
    if (documentCameraViewController_) {
        removeCovering(*this, documentCameraViewController_);
    }
    documentCameraViewController_ = std::move(camera);
    if (documentCameraViewController_) {
        // shared_from_this needs the screen to be owned by a shared_ptr, so a camera cannot be set
        // from a constructor. The cast goes across to the delegate base.
        documentCameraViewController_->setDelegate(
            std::dynamic_pointer_cast<media::DocumentCameraViewControllerDelegate>(shared_from_this()));
        addCovering(*this, documentCameraViewController_, ViewOrder::top());
    }
}

void BVDocumentCaptureStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    loadingView()->configure(true, std::nullopt, std::nullopt, std::nullopt, stepTheme());
}

void BVDocumentCaptureStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    showLoading();
}

void BVDocumentCaptureStepViewController::viewDidAppear(bool animated) {
    Subclass::viewDidAppear(animated);
    hideLoading();
    // A new camera is made at every appearance, so coming back to this step starts a new scan; the
    // setter detaches any camera still there.
    setDocumentCameraViewController(std::make_shared<media::DocumentCameraViewController>());
}

void BVDocumentCaptureStepViewController::viewDidDisappear(bool animated) {
    Subclass::viewDidDisappear(animated);
    setDocumentCameraViewController(nullptr);
}

// The completion runs after the delay, when the screen may already be gone, so callers should
// capture it weakly.
void BVDocumentCaptureStepViewController::closeScanner(std::function<void()> completion) {
    showLoading();
    setDocumentCameraViewController(nullptr);
    dispatch::Queue::main().asyncAfter(dispatch::Seconds(closingDelay), std::move(completion));
}

void BVDocumentCaptureStepViewController::documentCameraViewControllerDidFinishWithScan(
    media::DocumentCameraViewController&, const std::shared_ptr<media::DocumentCameraScan>& scan) {
    // An empty scan has nothing to store; the camera stays for another.
    if (!scan || scan->pageCount() == 0) {
        return;
    }
    // At scale 1 a point is one pixel, so a shrunk page is not enlarged again by the screen's
    // scale. Opaque output needs no alpha channel.
    ui::GraphicsImageRendererFormat format;
    format.opaque = true;
    format.scale = 1.0;
    std::vector<std::shared_ptr<ui::Image>> pages;
    pages.reserve(scan->pageCount());
    for (std::size_t index = 0; index < scan->pageCount(); ++index) {
        auto page = scan->imageOfPage(index);
        auto shrunk = resizedToNumberOfBytes(page, maximumPageBytes, format);
        // A page that could not be shrunk goes in as it was scanned, so no page is lost, though
        // that one may exceed the limit.
        pages.push_back(shrunk ? shrunk : page);
    }
    // The step identifier serves twice: as the prefix of the file name and as the identifier of
    // the result.
    const std::string identifier = bvStep()->identifier();
    auto rendered = PDFImageRenderer().renderImages(pages, identifier);
    if (!rendered) {
        show(*this, rendered.error());
        return;
    }
    auto result = FileResult::create(identifier, BinaryContentType::getExtension(pdfContentType).value_or("pdf"),
                                     *rendered, pdfContentType);
    // Both dates are taken once the PDF exists, so they tell when the result was stored and not
    // how long the scan took.
    result->startDate = fnd::Date::now();
    result->endDate = fnd::Date::now();
    // The result is added before the delay begins, so it is already there when goForward runs.
    addStepResult(result);
    // The main queue holds the completion for the whole wait. A weak pointer lets the screen be
    // destroyed meanwhile, and the step then does not advance.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    closeScanner([weak] {
        if (auto screen = std::static_pointer_cast<BVDocumentCaptureStepViewController>(weak.lock())) {
            screen->goForward();
        }
    });
}

void BVDocumentCaptureStepViewController::documentCameraViewControllerDidCancel(media::DocumentCameraViewController&) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    closeScanner([weak] {
        if (auto screen = std::static_pointer_cast<BVDocumentCaptureStepViewController>(weak.lock())) {
            if (auto delegate = screen->bvDelegate()) {
                delegate->bvStepViewController(*screen, NavigationDirection::backward);
            }
        }
    });
}

void BVDocumentCaptureStepViewController::documentCameraViewControllerDidFailWithError(
    media::DocumentCameraViewController&, const fnd::Error& error) {
    show(*this, error);
}

} // namespace brivant
