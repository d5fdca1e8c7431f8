#include "media/DocumentCameraViewController.h"

#include "foundation/Exception.h"

namespace media {

std::shared_ptr<ui::Image> DocumentCameraScan::imageOfPage(std::size_t index) const {
    if (index >= pages_.size()) {
        fnd::Exception::raise(fnd::ExceptionName::range, "*** -[VNDocumentCameraScan imageOfPageAtIndex:] index " +
                                                             std::to_string(index) + " beyond bounds [0 .. " +
                                                             std::to_string(pages_.size()) + ")");
    }
    return pages_[index];
}

void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidFinishWithScan(
    DocumentCameraViewController&, const std::shared_ptr<DocumentCameraScan>&) {}

void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidCancel(DocumentCameraViewController&) {}

void DocumentCameraViewControllerDelegate::documentCameraViewControllerDidFailWithError(DocumentCameraViewController&,
                                                                                        const fnd::Error&) {}

void DocumentCameraViewController::simulateScan(std::vector<std::shared_ptr<ui::Image>> pages) {
    std::erase(pages, nullptr);
    auto scan = std::make_shared<DocumentCameraScan>(std::move(pages));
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
