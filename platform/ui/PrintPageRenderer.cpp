/*
 * Spreads formatters over printed pages, each with a start page and a page count.
 * addPrintFormatter marks the layout stale, prepareForDrawingPages asks each formatter for its
 * count, and numberOfPages and printFormatters(pageIndex) read those counts. Entry i of
 * pageCounts_ belongs to entry i of formatters_. drawPage lays out first if the two differ in
 * size, then draws header, content, formatters and footer in that order.
 */
#include "ui/PrintPageRenderer.h"

#include "ui/PdfContext.h"

#include <algorithm>

namespace ui {

Rect PrintPageRenderer::paperRect() const {
    auto* context = PdfContext::current();
    return context != nullptr ? context->bounds() : Rect{};
}

Rect PrintPageRenderer::printableRect() const {
    return paperRect();
}

Rect PrintPageRenderer::contentRect() const {
    auto printable = printableRect();
    return Rect(printable.minX(), printable.minY() + headerHeight, printable.width(),
                std::max(0.0, printable.height() - headerHeight - footerHeight));
}

void PrintPageRenderer::addPrintFormatter(const std::shared_ptr<PrintFormatter>& formatter, int startPage) {
    if (!formatter) {
        return;
    }
    // A formatter has a single back link, so it leaves its old renderer first; the null rectangle
    // marks that renderer's layout as stale.
    if (auto previous = formatter->printPageRenderer(); previous && previous.get() != this) {
        std::erase(previous->formatters_, formatter);
        previous->laidOutFor_ = Rect::null();
    }
    formatter->setStartPage(startPage);
    formatter->renderer_ = weak_from_this();
    // Adding a formatter again keeps its place and changes its start page; a second entry would
    // draw it twice on each of its pages.
    if (std::find(formatters_.begin(), formatters_.end(), formatter) == formatters_.end()) {
        formatters_.push_back(formatter);
    }
    laidOutFor_ = Rect::null();
}

// An override has to call this one: pageCounts_ is private, and numberOfPages indexes it for each
// formatter straight afterwards.
void PrintPageRenderer::prepareForDrawingPages(fnd::Range range) {
    (void)range; // every page is laid out: the count depends on all of them
    auto content = contentRect();
    pageCounts_.clear();
    for (const auto& formatter : formatters_) {
        pageCounts_.push_back(content.isEmpty() ? 0 : std::max(0, formatter->pageCount(content)));
    }
    laidOutFor_ = content;
}

int PrintPageRenderer::numberOfPages() {
    if (laidOutFor_ != contentRect() || pageCounts_.size() != formatters_.size()) {
        prepareForDrawingPages({0, 1});
    }
    int pages = 0;
    for (std::size_t i = 0; i < formatters_.size(); ++i) {
        // Pages count from the renderer's first, gaps included: 3 pages starting at page 2 give 5.
        // A formatter with no pages adds nothing, whatever its start.
        if (pageCounts_[i] > 0) {
            pages = std::max(pages, formatters_[i]->startPage() + pageCounts_[i]);
        }
    }
    return pages;
}

std::vector<std::shared_ptr<PrintFormatter>> PrintPageRenderer::printFormatters(int pageIndex) const {
    std::vector<std::shared_ptr<PrintFormatter>> out;
    // Being const, this can't lay out, so formatters that have no count yet are left out.
    for (std::size_t i = 0; i < formatters_.size() && i < pageCounts_.size(); ++i) {
        int start = formatters_[i]->startPage();
        if (pageIndex >= start && pageIndex < start + pageCounts_[i]) {
            out.push_back(formatters_[i]);
        }
    }
    return out;
}

void PrintPageRenderer::drawPage(int pageIndex, const Rect& printableRect) {
    if (pageCounts_.size() != formatters_.size()) {
        prepareForDrawingPages({std::size_t(std::max(0, pageIndex)), 1});
    }
    Rect header(printableRect.minX(), printableRect.minY(), printableRect.width(), headerHeight);
    Rect footer(printableRect.minX(), printableRect.maxY() - footerHeight, printableRect.width(), footerHeight);
    Rect content(printableRect.minX(), header.maxY(), printableRect.width(),
                 std::max(0.0, printableRect.height() - headerHeight - footerHeight));
    if (headerHeight > 0) {
        drawHeaderForPage(pageIndex, header);
    }
    drawContentForPage(pageIndex, content);
    for (const auto& formatter : printFormatters(pageIndex)) {
        drawPrintFormatter(*formatter, pageIndex);
    }
    if (footerHeight > 0) {
        drawFooterForPage(pageIndex, footer);
    }
}

void PrintPageRenderer::drawHeaderForPage(int, const Rect&) {}

void PrintPageRenderer::drawContentForPage(int, const Rect&) {}

void PrintPageRenderer::drawPrintFormatter(PrintFormatter& formatter, int pageIndex) {
    // Turns the renderer's page into the formatter's own: page 4, for a formatter that starts at
    // 2, is its page 2.
    formatter.draw(contentRect(), pageIndex - formatter.startPage());
}

void PrintPageRenderer::drawFooterForPage(int, const Rect&) {}

} // namespace ui
