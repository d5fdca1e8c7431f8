/*
 * Signs a PDF on screen: it takes the strokes of an earlier signature from the session, scales
 * them into a rectangle given in fractions of a page and adds them to that page as an ink
 * annotation. prepare() draws into the document it is given and hands on the same object, while
 * saveDocument() writes whatever document the view holds, so the drawing has to come before the
 * saving. Failures stay enumeration values inside the class and become fnd::Error where they leave
 * it through the publisher or an alert.
 */
#include "Steps/PDFOverlay/BVPDFOverlayStepViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Session/FileResult.h"
#include "Session/Session.h"
#include "Session/SignatureResult.h"
#include "foundation/Date.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/FileNameComponent.h"
#include "pdf/Annotation.h"
#include "pdf/Page.h"
#include "reactive/Deferred.h"
#include "reactive/Future.h"
#include "ui/BezierPath.h"

#include <algorithm>
#include <utility>

namespace brivant {

// The switch has no default, so a compiler can warn about an enumerator without a text; a value
// outside the enumeration ends in the empty string.
std::string errorDescription(BVPDFOverlayStepError error) {
    switch (error) {
    case BVPDFOverlayStepError::unableToSave:
        return localizations::pdfOverlayStep::unableToSaveError();
    case BVPDFOverlayStepError::pageForOverlayNotFound:
        return localizations::pdfOverlayStep::pageForOverlayNotFound();
    case BVPDFOverlayStepError::unableToAddSignature:
        return localizations::pdfOverlayStep::unableToAddSignature();
    }
    return {};
}

// The code follows the order of the enumerators, unableToSave being 0 and unableToAddSignature 2,
// so reordering them changes the codes.
fnd::Error toError(BVPDFOverlayStepError error) {
    return fnd::errorFromEnumeration("BVPDFOverlayStepError", long(error), errorDescription(error));
}

namespace {

// The strokes moved into the target rectangle (x, y, w, h in page points from the top left, y downwards) of a page
// of height H, flipped into page space, scaled uniformly to fill the rectangle in one direction and centred in it.
// A stroke of no width or no height is scaled by the other direction alone; a dot keeps its size.
void fitSignature(ui::BezierPath& path, const ui::Rect& target, double pageHeight) {
    // Strokes 200 wide and 100 high, a target of 100 by 100 at x 50, y 600 and a page height of
    // 800 give a scale of min(0.5, 1) = 0.5. The scaled strokes are 100 by 50 and land at x 50 to
    // 150, y 125 to 175, the middle of the target's 100 to 200 in page space.
    auto bounds = path.bounds();
    // The flip and the scaling work about the origin, so the strokes are moved there first;
    // otherwise both would also shift them.
    path.apply(ui::AffineTransform::makeTranslation(-bounds.minX(), -bounds.minY()));
    // After the flip the strokes lie between -bh and 0 with their top edge at 0, which is why the
    // last translation is given the height of the top edge.
    path.apply(ui::AffineTransform::makeScale(1, -1));
    const double bw = bounds.width(), bh = bounds.height();
    // Stays 1 for a dot, where either division would be by zero.
    double scale = 1;
    if (bw > 0 && bh > 0) {
        scale = std::min(target.width() / bw, target.height() / bh);
    } else if (bw > 0) {
        scale = target.width() / bw;
    } else if (bh > 0) {
        scale = target.height() / bh;
    }
    path.apply(ui::AffineTransform::makeScale(scale, scale));
    auto scaled = path.bounds();
    path.apply(
        ui::AffineTransform::makeTranslation(target.minX() + (target.width() - scaled.width()) / 2,
                                             pageHeight - (target.minY() + (target.height() - scaled.height()) / 2)));
}

} // namespace

// This check lets the other methods use overlayStep() without testing it for null.
BVPDFOverlayStepViewController::BVPDFOverlayStepViewController(std::shared_ptr<Step> step) : Subclass(std::move(step)) {
    if (!std::dynamic_pointer_cast<BVPDFOverlayStep>(bvStep())) {
        throw fnd::Exception("NSInternalInconsistencyException", "step must be a BVPDFOverlayStep");
    }
}

std::shared_ptr<BVPDFOverlayStep> BVPDFOverlayStepViewController::overlayStep() const {
    return std::dynamic_pointer_cast<BVPDFOverlayStep>(bvStep());
}

// The order of the checks decides the outcome: a missing signature succeeds before the document is
// looked at, but a signature without strokes still needs a changeable document, a rectangle and an
// existing page.
std::expected<void, BVPDFOverlayStepError> BVPDFOverlayStepViewController::addSignature(pdf::Document& document) {
    auto step = overlayStep();
    const auto& overlay = step->overlayIdentifier();
    if (!overlay) {
        return {};
    }
    // The session key is the part before the first dot: "signature.image" looks up "signature".
    // Without a dot, find gives npos and the whole identifier is the key.
    auto key = overlay->substr(0, overlay->find('.'));
    // The cast also gives null for a result of another kind, which then counts as no signature.
    auto signature = std::dynamic_pointer_cast<SignatureResult>(step->session()->provider(key));
    if (!signature) {
        return {};
    }
    // The negated comparisons below also turn away a NaN size, which a test for <= 0 would let
    // through.
    const auto& relative = step->overlayRelativeRect();
    // Without a rectangle the signature would vanish while the document still counted as signed.
    if (!document.allowsDocumentChanges() || !(relative.width() > 0) || !(relative.height() > 0)) {
        return std::unexpected(BVPDFOverlayStepError::unableToAddSignature);
    }
    // Page 3 of 5 gives index 2 and the last page 4; in an empty document the last page gives -1,
    // which the range test rejects. The test comes before the cast to int, so a huge page number
    // cannot wrap round to an existing page.
    auto index = step->overlayPage().index(document.pageCount());
    auto page = index >= 0 && index < document.pageCount() ? document.page(int(index)) : nullptr;
    if (!page) {
        return std::unexpected(BVPDFOverlayStepError::pageForOverlayNotFound);
    }
    // One path for all strokes gives them a common bounding box and scale, so they keep their
    // places relative to each other.
    auto strokes = ui::BezierPath::create();
    for (const auto& stroke : signature->signaturePath()) {
        strokes->append(*stroke);
    }
    // Nothing was drawn: there is nothing to place.
    if (strokes->isEmpty()) {
        return {};
    }
    auto box = page->bounds(pdfView()->displayBox());
    const double width = box.width(), height = box.height();
    fitSignature(*strokes,
                 ui::Rect(relative.minX() * width, relative.minY() * height, width * relative.width(),
                          height * relative.height()),
                 height);
    auto ink = pdf::Annotation::create(box, pdf::AnnotationSubtype::ink);
    ink->setColor(ui::Color::black());
    ink->add(*strokes);
    page->addAnnotation(ink);
    return {};
}

// The result is added after the write has succeeded, so a failed write adds no result for a file
// that is not there.
std::expected<void, BVPDFOverlayStepError> BVPDFOverlayStepViewController::saveDocument() {
    auto step = overlayStep();
    auto document = pdfView()->document();
    if (!document) {
        return std::unexpected(BVPDFOverlayStepError::unableToSave);
    }
    // The platform's caches directory, as for every PDF a step makes.
    auto path = fnd::FileManager::defaultManager()->cachesDirectory() /
                (fnd::safeFileNameComponent(step->identifier()) + ".pdf");
    if (!document->write(path)) {
        return std::unexpected(BVPDFOverlayStepError::unableToSave);
    }
    // The file identifier is the extension of the content type: "pdf".
    auto result = FileResult::create(step->identifier(), fnd::URL::fileURLWithPath(path.string()), "application/pdf");
    auto now = fnd::Date::now();
    result->startDate = now;
    result->endDate = now;
    addStepResult(result);
    return {};
}

void BVPDFOverlayStepViewController::load() {
    // The callback holds the screen weakly, so a load that ends after the screen is gone does
    // nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    load(overlayStep()->pdfURL(), [weak](std::expected<std::shared_ptr<pdf::Document>, fnd::Error> loaded) {
        auto screen = std::static_pointer_cast<BVPDFOverlayStepViewController>(weak.lock());
        if (!screen || !loaded || !*loaded) {
            return;
        }
        auto& document = **loaded;
        auto index = screen->overlayStep()->overlayPage().index(document.pageCount());
        if (index >= 0 && index < document.pageCount()) {
            if (auto page = document.page(int(index))) {
                // The signature's place in sight, wherever on the page it lies and however small the screen.
                const auto& relative = screen->overlayStep()->overlayRelativeRect();
                // In a box 800 high with its foot at 0, a rectangle with top 0.7 and height 0.2
                // has its lower edge at (1 - 0.9) * 800 = 80 and is 160 high.
                auto box = page->bounds(screen->pdfView()->displayBox());
                if (relative.width() > 0 && relative.height() > 0) {
                    // Measured from the page's top in the step, from its foot in page space.
                    screen->pdfView()->go(ui::Rect(box.minX() + relative.minX() * box.width(),
                                                   box.minY() + (1 - relative.maxY()) * box.height(),
                                                   relative.width() * box.width(), relative.height() * box.height()),
                                          page);
                } else {
                    screen->pdfView()->go(page);
                }
            }
        }
    });
}

rx::AnyPublisher<std::shared_ptr<pdf::Document>, fnd::Error>
BVPDFOverlayStepViewController::prepare(const std::shared_ptr<pdf::Document>& document) {
    using Signed = rx::Future<std::shared_ptr<pdf::Document>, fnd::Error>;
    // The drawing waits inside Deferred for a subscriber. If the screen is gone by then, the
    // document goes on unchanged and not as an error.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return rx::Deferred([weak, document] {
               return Signed([&](Signed::Promise promise) {
                   auto screen = std::static_pointer_cast<BVPDFOverlayStepViewController>(weak.lock());
                   if (!screen) {
                       promise(document);
                       return;
                   }
                   auto added = screen->addSignature(*document);
                   promise(added ? Signed::Result(document) : std::unexpected(toError(added.error())));
               });
           })
        .eraseToAnyPublisher();
}

// The base class moves on last, so the file result is already in place when it does.
void BVPDFOverlayStepViewController::goForward() {
    if (auto saved = saveDocument(); !saved) {
        show(*this, toError(saved.error()));
        return;
    }
    Subclass::goForward();
}

} // namespace brivant
