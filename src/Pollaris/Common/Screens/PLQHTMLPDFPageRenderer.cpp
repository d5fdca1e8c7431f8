/*
 * Computes the page area inside the margins and draws the page number centred in the footer band
 * of the current PDF context.
 */
#include "Pollaris/Common/Screens/PLQHTMLPDFPageRenderer.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/StringFormat.h"
#include "ui/AttributedString.h"
#include "ui/PdfContext.h"
#include "ui/TextMeasurement.h"

namespace pollaris {

ui::Rect PLQHTMLPDFPageRenderer::printableRect() const {
    auto paper = paperRect();
    // Paper 612 wide with margins of 18 on both sides leaves 576, starting at 18.
    return ui::Rect(paper.minX() + pageMargins.left, paper.minY() + pageMargins.top,
                    paper.width() - pageMargins.left - pageMargins.right,
                    paper.height() - pageMargins.top - pageMargins.bottom);
}

void PLQHTMLPDFPageRenderer::drawFooterForPage(int pageIndex, const ui::Rect& footerRect) {
    auto* pdfContext = ui::PdfContext::current();
    // Page indexes start at 0, so index 0 of 3 pages passes 1 and 3.
    auto text = fnd::formatString(PLQLocalizedString("CONSENT_PAGE_NUMBER_FORMAT"), {pageIndex + 1, numberOfPages()});
    if (pdfContext == nullptr || text.empty()) {
        return;
    }
    ui::TextAttributes attributes;
    attributes.font = ui::Font::systemFont(12);
    ui::AttributedString footer(text, attributes);
    auto size = ui::measureText(footer).size;
    // Half the measured size is taken off the midpoint: text 60 wide around x 306 starts at 276.
    ui::drawText(pdfContext->graphicsContext(), footer,
                 {footerRect.midX() - size.width / 2, footerRect.midY() - size.height / 2});
}

} // namespace pollaris
