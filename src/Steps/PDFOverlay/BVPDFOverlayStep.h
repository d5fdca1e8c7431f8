#pragma once

#include "Configuration/StepContext.h"
#include "Steps/PDF/BVPDFStep.h"
#include "Workflow/BVStep.h"
#include "foundation/Error.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

class Session;
class StepServices;

// The page that receives the signature: a page number counted from 1, or the document's last page.
class PDFOverlayPage {
public:
    static PDFOverlayPage specific(std::int64_t number) { return PDFOverlayPage(number); }
    static PDFOverlayPage lastPage() { return PDFOverlayPage(std::nullopt); }

    // The page number of a specific page; none for the last page.
    const std::optional<std::int64_t>& number() const { return number_; }
    // The index from 0 in a document of `pageCount` pages; it may lie outside the document.
    std::int64_t index(int pageCount) const { return number_ ? *number_ - 1 : std::int64_t(pageCount) - 1; }

    bool operator==(const PDFOverlayPage&) const = default;

private:
    explicit PDFOverlayPage(std::optional<std::int64_t> number) : number_(number) {}
    std::optional<std::int64_t> number_;
};

// The "pdfOverlay" step: a document with an earlier step's signature drawn into a rectangle of one page, stored as
// a PDF file result when the user moves on.
class BVPDFOverlayStep : public BVStep, public PDFStep {
public:
    BVPDFOverlayStep(std::string identifier, std::string pdfURL, std::optional<std::string> overlayIdentifier,
                     PDFOverlayPage overlayPage, ui::Rect overlayRelativeRect, std::shared_ptr<Session> session,
                     std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme);

    // "pdfURL" must be text ("Invalid PDF URL"); "overlay" names the session value of the signature; "overlayPage"
    // is a whole number from 1 as text, else the last page; "overlayCoordinates" is "x,y,width,height" in fractions
    // of the page, measured from its top left. A non-empty "overlayCoordinates" that is not exactly four finite
    // numbers is "Invalid overlayCoordinates".
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    std::optional<std::string> pdfURL() const override { return pdfURL_; }
    const std::optional<std::string>& overlayIdentifier() const { return overlayIdentifier_; }
    const PDFOverlayPage& overlayPage() const { return overlayPage_; }
    // The zero rectangle when the definition gives none.
    const ui::Rect& overlayRelativeRect() const { return overlayRelativeRect_; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> pdfURL_;
    std::optional<std::string> overlayIdentifier_;
    PDFOverlayPage overlayPage_;
    ui::Rect overlayRelativeRect_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

} // namespace brivant
