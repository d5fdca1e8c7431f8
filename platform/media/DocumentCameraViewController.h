#pragma once

#include "foundation/Error.h"
#include "ui/Image.h"
#include "ui/ViewController.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace media {

// The pages of one scan, in the order they were scanned.
class DocumentCameraScan {
public:
    DocumentCameraScan(std::vector<std::shared_ptr<ui::Image>> pages, std::string title = "Scanned Document")
        : pages_(std::move(pages)), title_(std::move(title)) {}

    std::size_t pageCount() const { return pages_.size(); }
    // A page outside the scan raises NSRangeException, as on the platform.
    std::shared_ptr<ui::Image> imageOfPage(std::size_t index) const;
    const std::string& title() const { return title_; }

private:
    std::vector<std::shared_ptr<ui::Image>> pages_;
    std::string title_;
};

class DocumentCameraViewController;

// Told on the main queue how scanning ended; the delegate dismisses the camera.
class DocumentCameraViewControllerDelegate {
public:
    virtual ~DocumentCameraViewControllerDelegate() = default;
    virtual void documentCameraViewControllerDidFinishWithScan(DocumentCameraViewController& controller,
                                                               const std::shared_ptr<DocumentCameraScan>& scan);
    virtual void documentCameraViewControllerDidCancel(DocumentCameraViewController& controller);
    virtual void documentCameraViewControllerDidFailWithError(DocumentCameraViewController& controller,
                                                              const fnd::Error& error);
};

// The system's document scanner, standing in: tests and hosts say what the user scanned, or that they cancelled or
// the camera failed. Its view shows what the back camera sees next (turned upright, scaled to fit; black without a
// camera or a picture) above its cancel label and shutter, so that a screen holding it renders like any other.
// Main thread only.
class DocumentCameraViewController : public fnd::Subclass<DocumentCameraViewController, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<DocumentCameraViewController>& builder) {
        builder.name("DocumentCameraViewController");
    }

    static bool isSupported() { return true; }

    std::shared_ptr<DocumentCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<DocumentCameraViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // Test hooks: the user saves a scan of these pages, or cancels; or the camera fails.
    void simulateScan(std::vector<std::shared_ptr<ui::Image>> pages);
    void simulateCancel();
    void simulateFailure(const fnd::Error& error);

    void loadView() override;

private:
    std::weak_ptr<DocumentCameraViewControllerDelegate> delegate_;
};

} // namespace media
