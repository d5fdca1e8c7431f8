#pragma once

#include "Steps/Scanners/BarcodeScannerViewController.h"

#include <string>
#include <vector>

namespace brivant {

// The scanner the app shows when it has no usable app definition: it reads QR codes and opens the web or app link
// they hold. Any other text is ignored, and scanning resumes shortly after it, as after a link that failed to open.
class QRScannerViewController : public fnd::Subclass<QRScannerViewController, BarcodeScannerViewController> {
public:
    static void describe(fnd::ClassBuilder<QRScannerViewController>& builder) {
        builder.name("QRScannerViewController");
    }

    // How long after an ignored code or a failed open scanning resumes.
    static constexpr double resumeDelay = 1.5;

    std::string instructionsText() const override;
    std::vector<media::MetadataObjectType> supportedBarcodes() const override;
    void found(const std::string& code) override;

private:
    void resumeScanningLater();
};

} // namespace brivant
