#include "Steps/Scanners/QRScannerViewController.h"

#include "Configuration/Localizations.h"
#include "dispatch/Queue.h"
#include "foundation/Bundle.h"
#include "foundation/URL.h"
#include "foundation/UnicodeText.h"
#include "ui/Application.h"

namespace brivant {

namespace {

// Web links, and links of the app's own schemes (which come back to its scene); nothing that would dial, run
// script, read files or start another app.
bool qrOpensLink(const fnd::URL& url) {
    if (!url.scheme()) {
        return false;
    }
    const auto scheme = fnd::mapCase(*url.scheme(), fnd::CaseMapping::lower);
    return scheme == "http" || scheme == "https" || fnd::Bundle::main()->declaresURLScheme(scheme);
}

} // namespace

std::string QRScannerViewController::instructionsText() const {
    return localizations::qrScanner::instructions();
}

std::vector<media::MetadataObjectType> QRScannerViewController::supportedBarcodes() const {
    return {media::MetadataObjectType::qrCode};
}

void QRScannerViewController::found(const std::string& code) {
    auto url = fnd::URL::parse(code);
    if (!url || !qrOpensLink(*url)) {
        resumeScanningLater();
        return;
    }
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    ui::Application::shared()->open(*url, {}, [weakSelf](bool success) {
        auto self = std::dynamic_pointer_cast<QRScannerViewController>(weakSelf.lock());
        if (self && !success) {
            self->resumeScanningLater();
        }
    });
}

void QRScannerViewController::resumeScanningLater() {
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    dispatch::Queue::main().asyncAfter(dispatch::Seconds(resumeDelay), [weakSelf] {
        auto self = std::dynamic_pointer_cast<QRScannerViewController>(weakSelf.lock());
        // A screen that has left its window resumes when it appears again.
        if (self && self->isViewLoaded() && self->view()->window() && !self->captureSession()->isRunning()) {
            self->captureSession()->startRunning();
        }
    });
}

} // namespace brivant
