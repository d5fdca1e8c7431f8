#pragma once

#include "ui/Geometry.h"
#include "ui/PrintPageRenderer.h"

namespace pollaris {

// Prints pages inside margins, each with its number and the page count in the footer band.
class PLQHTMLPDFPageRenderer : public ui::PrintPageRenderer {
public:
    ui::EdgeInsets pageMargins;

    // The paper rectangle inset by the page margins.
    ui::Rect printableRect() const override;
    // "CONSENT_PAGE_NUMBER_FORMAT" filled with the page's number and the page count, centred in the band.
    void drawFooterForPage(int pageIndex, const ui::Rect& footerRect) override;
};

} // namespace pollaris
