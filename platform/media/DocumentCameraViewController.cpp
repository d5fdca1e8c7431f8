#include "media/DocumentCameraViewController.h"

#include "foundation/Exception.h"
#include "media/CaptureDevice.h"
#include "media/CaptureVideoPreviewLayer.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/Screen.h"
#include "ui/TextMeasurement.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

namespace media {

namespace {

// Measured up from the bottom safe area, so the controls stay clear of it.
constexpr double controlsHeight = 120;
constexpr double shutterDiameter = 70;
constexpr double controlsMargin = 20;

// The back camera's next picture over black, and below it the controls the scanner offers: cancel and the shutter.
class DocumentCameraView : public fnd::Subclass<DocumentCameraView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<DocumentCameraView>& builder) { builder.name("DocumentCameraView"); }

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        ui::View::draw(context, rect);
        const ui::Rect area = bounds();
        const ui::EdgeInsets safe = safeAreaInsets();
        // In a view 800 high with insets of 50 at the top and 34 at the bottom, the controls start
        // at 646 and the picture is 596 high. Both maximums matter only in very short views: the
        // controls then start at the top edge and the picture's height becomes 0 instead of
        // negative.
        const double controlsTop = std::max(area.minY(), area.maxY() - safe.bottom - controlsHeight);
        const ui::Rect picture(area.minX(), area.minY() + safe.top, area.width(),
                               std::max(0.0, controlsTop - area.minY() - safe.top));
        if (auto frame = cameraPicture()) {
            // The clip belongs to the saved state; without the restore, the shutter and the label
            // below the picture would be clipped away.
            context.saveGState();
            context.clip(picture);
            context.drawImage(*frame, makeRectWithAspectRatioInsideRect(frame->size(), picture));
            context.restoreGState();
        }

        const double middle = controlsTop + controlsHeight / 2;
        const ui::Rect ring(area.midX() - shutterDiameter / 2, middle - shutterDiameter / 2, shutterDiameter,
                            shutterDiameter);
        // A stroke is centred on its path, so an inset of 2 with a line width of 4 puts its outer
        // edge exactly on the 70 wide ring. The disc, inset by 8, leaves a gap of 4 inside the
        // stroke.
        auto outline = ui::BezierPath::ovalIn(ring.insetBy(2, 2));
        outline->lineWidth = 4;
        context.setStrokeColor(ui::Color::white());
        context.stroke(*outline);
        context.setFillColor(ui::Color::white());
        context.fill(*ui::BezierPath::ovalIn(ring.insetBy(8, 8)));

        ui::TextAttributes attributes;
        attributes.font = ui::Font::systemFont(17);
        attributes.foregroundColor = ui::Color::white();
        const ui::AttributedString cancel("Cancel", attributes);
        const auto metrics = ui::measureText(cancel);
        ui::drawText(context, cancel, {area.minX() + controlsMargin, middle - metrics.size.height / 2});
    }

private:
    // Turned as a preview shows it in the scene's orientation (portrait while unknown).
    std::shared_ptr<ui::Image> cameraPicture() const {
        // The camera, its source and the picture may each be missing; the result is then null and
        // draw leaves the background showing.
        auto camera = CaptureDevice::defaultDevice(CaptureDeviceType::builtInWideAngleCamera, MediaType::video,
                                                   CaptureDevicePosition::back);
        auto source = camera ? camera->frameSource() : nullptr;
        auto image = source ? source->nextFrameImage() : nullptr;
        if (!image) {
            return nullptr;
        }
        auto window = std::dynamic_pointer_cast<ui::Window>(this->window());
        auto scene = window ? window->windowScene() : nullptr;
        const auto orientation =
            captureVideoOrientation(scene ? scene->interfaceOrientation() : ui::InterfaceOrientation::unknown);
        // The pixels are not turned here: the same bitmap is wrapped in a new image whose
        // orientation tells how to show it.
        return ui::Image::create(image->bitmap(), 1,
                                 imageOrientation(orientation.value_or(CaptureVideoOrientation::portrait)));
    }
};

} // namespace

std::shared_ptr<ui::Image> DocumentCameraScan::imageOfPage(std::size_t index) const {
    // An index equal to the page count is already outside: with 3 pages the last valid index is 2,
    // and an empty scan raises for every index.
    if (index >= pages_.size()) {
        fnd::Exception::raise(fnd::ExceptionName::range, "*** -[VNDocumentCameraScan imageOfPageAtIndex:] index " +
                                                             std::to_string(index) + " beyond bounds [0 .. " +
                                                             std::to_string(pages_.size()) + ")");
    }
    return pages_[index];
}

// The empty bodies of these three methods let a delegate override just the outcomes it cares
// about.
void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidFinishWithScan(
    DocumentCameraViewController&, const std::shared_ptr<DocumentCameraScan>&) {}

void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidCancel(DocumentCameraViewController&) {}

void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidFailWithError(DocumentCameraViewController&,
                                                                                        const fnd::Error&) {}

void DocumentCameraViewController::loadView() {
    auto view = std::make_shared<DocumentCameraView>();
    view->setFrame(ui::Screen::main().bounds());
    view->setBackgroundColor(ui::Color::black());
    setView(view);
}

void DocumentCameraViewController::simulateScan(std::vector<std::shared_ptr<ui::Image>> pages) {
    // Null pages are dropped before the scan is built, so its page count covers real images only.
    // If none remain, the delegate still gets a finished scan, with no pages.
    std::erase(pages, nullptr);
    auto scan = std::make_shared<DocumentCameraScan>(std::move(pages));
    // The locked pointer keeps the delegate alive until its method returns, even if that method
    // drops the last other reference.
    if (auto target = delegate_.lock()) {
        target->documentCameraViewControllerDidFinishWithScan(*this, scan);
    }
}

void DocumentCameraViewController::simulateCancel() {
    if (auto target = delegate_.lock()) {
        target->documentCameraViewControllerDidCancel(*this);
    }
}

void DocumentCameraViewController::simulateFailure(const fnd::Error& error) {
    if (auto target = delegate_.lock()) {
        target->documentCameraViewControllerDidFailWithError(*this, error);
    }
}

} // namespace media
