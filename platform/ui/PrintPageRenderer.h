#pragma once

#include "foundation/Range.h"
#include "ui/Geometry.h"
#include "ui/PrintFormatter.h"

#include <memory>
#include <vector>

namespace ui {

// Draws printed pages into the current PDF context: a header band, the content and the formatters that cover the
// page, and a footer band, each step overridable.
class PrintPageRenderer : public std::enable_shared_from_this<PrintPageRenderer> {
public:
    virtual ~PrintPageRenderer() = default;

    double headerHeight = 0;
    double footerHeight = 0;

    // The current PDF context's bounds; the zero rectangle outside one.
    virtual Rect paperRect() const;
    // The paper rectangle unless a subclass leaves margins.
    virtual Rect printableRect() const;

    // The formatter's pages begin at `startPage`; a formatter held by another renderer moves here.
    void addPrintFormatter(const std::shared_ptr<PrintFormatter>& formatter, int startPage);
    const std::vector<std::shared_ptr<PrintFormatter>>& printFormatters() const { return formatters_; }
    std::vector<std::shared_ptr<PrintFormatter>> printFormatters(int pageIndex) const;

    // Lays the formatters out over the printable rectangle less the header and footer.
    virtual void prepareForDrawingPages(fnd::Range range);
    // The last page any formatter reaches, plus one; lays the formatters out when they have not been.
    virtual int numberOfPages();

    virtual void drawPage(int pageIndex, const Rect& printableRect);
    virtual void drawHeaderForPage(int pageIndex, const Rect& headerRect);
    virtual void drawContentForPage(int pageIndex, const Rect& contentRect);
    virtual void drawPrintFormatter(PrintFormatter& formatter, int pageIndex);
    virtual void drawFooterForPage(int pageIndex, const Rect& footerRect);

    // Where formatters draw: the printable rectangle less the header and footer bands.
    Rect contentRect() const;

private:
    std::vector<std::shared_ptr<PrintFormatter>> formatters_;
    std::vector<int> pageCounts_;
    Rect laidOutFor_ = Rect::null();
};

} // namespace ui
