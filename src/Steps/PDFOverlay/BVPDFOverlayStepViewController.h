#pragma once

#include "Steps/PDF/BVPDFStepViewController.h"
#include "Steps/PDFOverlay/BVPDFOverlayStep.h"
#include "foundation/Error.h"
#include "pdf/Document.h"

#include <expected>
#include <memory>
#include <string>

namespace brivant {

// Why the signature cannot be drawn or the signed document not kept. Equal and hashable as an enumeration.
enum class BVPDFOverlayStepError { unableToSave, pageForOverlayNotFound, unableToAddSignature };

// The case's "pdfOverlayStep.…" text.
std::string errorDescription(BVPDFOverlayStepError error);
// Domain "BrivantCore.BVPDFOverlayStepError", the case's position as code, the description as localised description.
fnd::Error toError(BVPDFOverlayStepError error);

// The PDF screen, always showing the document itself, with the session's signature drawn into each loaded document
// and the overlay page shown. Moving forward writes the signed document to "<identifier>.pdf" in the caches
// directory and leaves it as the step's file result.
class BVPDFOverlayStepViewController : public fnd::Subclass<BVPDFOverlayStepViewController, BVPDFStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVPDFOverlayStepViewController>& builder) {
        builder.name("BVPDFOverlayStepViewController");
    }

    // The step must be a BVPDFOverlayStep.
    explicit BVPDFOverlayStepViewController(std::shared_ptr<Step> step);

    std::shared_ptr<BVPDFOverlayStep> overlayStep() const;

    // Draws the signature under the step's "overlay" key into the overlay rectangle of the overlay page, as ink
    // strokes that keep the signature's aspect ratio, centred. No signature (or one without strokes) changes
    // nothing; a document that forbids changes, or no overlay rectangle, is unableToAddSignature; a page outside
    // the document is pageForOverlayNotFound.
    std::expected<void, BVPDFOverlayStepError> addSignature(pdf::Document& document);
    // Writes the shown document to the caches directory, replacing an earlier file, and sets the file result.
    std::expected<void, BVPDFOverlayStepError> saveDocument();

    bool enforceOpenInApp() const override { return true; }
    using BVPDFStepViewController::load;
    // The base load, then the overlay page is shown.
    void load() override;
    // The document once the signature is in it, or the failure to draw it.
    rx::AnyPublisher<std::shared_ptr<pdf::Document>, fnd::Error>
    prepare(const std::shared_ptr<pdf::Document>& document) override;
    // Saves, then finishes forward; a failed save shows its alert and stays.
    void goForward() override;
};

} // namespace brivant
