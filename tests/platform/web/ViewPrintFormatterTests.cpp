/*
 * Prints a loaded web page through a print renderer into a PDF held in memory, then parses that
 * PDF to check page count, page size and text. The load has to finish before the view's formatter
 * goes to the renderer, and the renderer is prepared before pages are counted and drawn. Each page
 * is begun on the PDF context before it is drawn, and the context is closed before its bytes are
 * read.
 */
#include "dispatch/MainLoop.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "ui/PdfContext.h"
#include "ui/PrintPageRenderer.h"
#include "ui/TextMeasurement.h"
#include "web/ViewPrintFormatter.h"
#include "web/WebView.h"

#include <gtest/gtest.h>

namespace {

class FooterPrintRenderer : public ui::PrintPageRenderer {
public:
    // Takes 18 points off each side of the paper: 792 - 36 leaves 756 points of height, and the
    // 25-point header and footer leave 706 for the body.
    ui::Rect printableRect() const override { return paperRect().insetBy(18, 18); }
    void drawFooterForPage(int pageIndex, const ui::Rect& footerRect) override {
        auto* pdf = ui::PdfContext::current();
        ASSERT_NE(pdf, nullptr);
        // Page indexes start at 0, so index 1 of four pages reads "2 / 4".
        ui::AttributedString text(std::to_string(pageIndex + 1) + " / " + std::to_string(numberOfPages()));
        ui::drawText(pdf->graphicsContext(), text, {footerRect.midX() - 20, footerRect.minY() + 4});
    }
};

class PrintLoadWaiter : public web::NavigationDelegate {
public:
    void didFinish(web::WebView&) override { finished = true; }
    bool finished = false;
};

TEST(ViewPrintFormatter, PrintsHTMLToPaginatedPDF) {
    auto view = web::WebView::create(ui::Rect(0, 0, 612, 792));
    auto waiter = std::make_shared<PrintLoadWaiter>();
    view->setNavigationDelegate(waiter);
    // 3300 CSS pixels (2475 points) over pages 706 points high: four pages.
    view->loadHTMLString("<html><body style='margin:0'><p>Quarterly body text</p>"
                         "<div style='height:3300px'></div></body></html>",
                         std::nullopt);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return waiter->finished; }, dispatch::Seconds(30)));

    auto renderer = std::make_shared<FooterPrintRenderer>();
    renderer->headerHeight = 25;
    renderer->footerHeight = 25;
    renderer->addPrintFormatter(view->viewPrintFormatter(), 0);
    ui::PdfContext pdf(ui::Rect(0, 0, 612, 792));
    renderer->prepareForDrawingPages({0, 1});
    int pages = renderer->numberOfPages();
    EXPECT_EQ(pages, 4);
    for (int i = 0; i < pages; ++i) {
        pdf.beginPage();
        renderer->drawPage(i, renderer->printableRect());
    }
    auto data = pdf.close();
    ASSERT_TRUE(data);

    auto document = pdf::Document::create(*data);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), pages);
    for (int i = 0; i < pages; ++i) {
        EXPECT_EQ(document->page(i)->bounds(pdf::DisplayBox::mediaBox), ui::Rect(0, 0, 612, 792));
    }
    EXPECT_NE(document->page(0)->string().find("Quarterly body text"), std::string::npos);
    // The count check above lets the test go on when it fails, so this stops it before page 1 is
    // read.
    ASSERT_GE(pages, 2);
    // poppler's text drops the spaces of a short line.
    auto footer = document->page(1)->string();
    std::erase(footer, ' ');
    EXPECT_NE(footer.find("2/4"), std::string::npos) << document->page(1)->string();
}

} // namespace
