#include "ui/PdfContext.h"
#include "ui/PrintPageRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Content `height` points high, cut into pages of the content rectangle's height.
class PrintTestFormatter : public ui::PrintFormatter {
public:
    // The height of a content rectangle must not be zero, as pageCount divides by it: 1600 / 706
    // gives 2.27, so three pages.
    explicit PrintTestFormatter(double height) : height(height) {}
    int pageCount(const ui::Rect& contentRect) override { return int(std::ceil(height / contentRect.height())); }
    // Records "page@top+height" in whole points, so "1@43+706" is the formatter's second page.
    void draw(const ui::Rect& rect, int pageIndex) override {
        drawn.push_back(std::to_string(pageIndex) + "@" + std::to_string(int(rect.minY())) + "+" +
                        std::to_string(int(rect.height())));
    }
    double height;
    std::vector<std::string> drawn;
};

// Leaves 18 points free on each side of the paper and records each footer as page, total and top
// edge. The page index counts from zero, the printed number from one.
class MarginPrintRenderer : public ui::PrintPageRenderer {
public:
    ui::Rect printableRect() const override { return paperRect().insetBy(18, 18); }
    void drawFooterForPage(int pageIndex, const ui::Rect& footerRect) override {
        footers.push_back(std::to_string(pageIndex + 1) + " / " + std::to_string(numberOfPages()) + " at " +
                          std::to_string(int(footerRect.minY())));
    }
    std::vector<std::string> footers;
};

TEST(PrintPageRenderer, DrawsHeaderFormattersAndFooterPerPage) {
    auto renderer = std::make_shared<MarginPrintRenderer>();
    renderer->headerHeight = 25;
    renderer->footerHeight = 25;
    auto body = std::make_shared<PrintTestFormatter>(1600);
    auto appendix = std::make_shared<PrintTestFormatter>(100);
    renderer->addPrintFormatter(body, 0);
    // The body fills pages 0 to 2, so starting the appendix at 3 puts it on a page of its own and
    // brings the total to four.
    renderer->addPrintFormatter(appendix, 3);
    EXPECT_EQ(body->printPageRenderer(), renderer);
    // No context is open yet, so there is no paper.
    EXPECT_EQ(renderer->paperRect(), ui::Rect());

    ui::PdfContext pdf(ui::Rect(0, 0, 612, 792));
    EXPECT_EQ(ui::PdfContext::current(), &pdf);
    EXPECT_EQ(renderer->paperRect(), ui::Rect(0, 0, 612, 792));
    // 792 - 36 of margins - 50 of bands leaves 706 points a page: 1600 points take three pages.
    EXPECT_EQ(renderer->contentRect(), ui::Rect(18, 43, 576, 706));
    renderer->prepareForDrawingPages({0, 1});
    ASSERT_EQ(renderer->numberOfPages(), 4);
    EXPECT_EQ(renderer->printFormatters(2).size(), 1u);
    EXPECT_EQ(renderer->printFormatters(3), (std::vector<std::shared_ptr<ui::PrintFormatter>>{appendix}));
    for (int i = 0; i < renderer->numberOfPages(); ++i) {
        // Each drawPage needs a page begun first. The appendix is drawn on page 3 but told page 0,
        // because a formatter counts from its own start.
        pdf.beginPage();
        renderer->drawPage(i, renderer->printableRect());
    }
    EXPECT_EQ(body->drawn, (std::vector<std::string>{"0@43+706", "1@43+706", "2@43+706"}));
    EXPECT_EQ(appendix->drawn, (std::vector<std::string>{"0@43+706"}));
    // The printable area ends at 792 - 18 = 774, and a footer of 25 points starts at 749.
    EXPECT_EQ(renderer->footers,
              (std::vector<std::string>{"1 / 4 at 749", "2 / 4 at 749", "3 / 4 at 749", "4 / 4 at 749"}));
    ASSERT_TRUE(pdf.close());
    EXPECT_EQ(ui::PdfContext::current(), nullptr);

    // Moving a formatter to another renderer takes it from the first.
    auto other = std::make_shared<ui::PrintPageRenderer>();
    other->addPrintFormatter(appendix, 0);
    EXPECT_EQ(renderer->printFormatters().size(), 1u);
    EXPECT_EQ(appendix->printPageRenderer(), other);
}

// The inner context is never closed by hand: leaving its scope is enough to make the outer one
// current again.
TEST(PdfContext, TheLatestOpenContextIsCurrent) {
    ui::PdfContext outer(ui::Rect(0, 0, 100, 100));
    {
        ui::PdfContext inner(ui::Rect(0, 0, 50, 50));
        EXPECT_EQ(ui::PdfContext::current(), &inner);
    }
    EXPECT_EQ(ui::PdfContext::current(), &outer);
}

} // namespace
