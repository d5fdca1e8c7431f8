/*
 * Checks the way from an HTML string to finished PDF data: paper size, page count, extractable
 * text, numbered footers, and the errors of loads that fail or hang. The writer tests go through
 * WriterScene, which puts a manual clock under the writer and collects what its handler reports,
 * so delays and time limits pass by advancing the clock instead of by waiting. The web engine
 * itself runs for real, and a test that needs its answer runs the main loop until a condition
 * holds. The last test leaves the web engine out and draws BlankPages through the page renderer
 * into a PDF context, then reads the text back.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQHTMLPDFPageRenderer.h"
#include "Pollaris/Common/Screens/PLQHTMLPDFWriter.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Locale.h"
#include "foundation/StringFormat.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "ui/PdfContext.h"
#include "ui/PrintFormatter.h"

#include <gtest/gtest.h>

#include <vector>

using pollaris::PLQHTMLPDFPageRenderer;
using pollaris::PLQHTMLPDFWriter;

namespace {

// Limit for one wait on the web engine; the tests assert on the wait's result, so running into the
// limit fails them.
const dispatch::Seconds webWait(30);

// 3300 CSS pixels of content: 2475 points.
const std::string longHTML = "<html><body style='margin:0'><p>Quarterly body text</p>"
                             "<div style='height:3300px'></div></body></html>";

// The order of the members matters: the override refers to the clock, and the writer is made after
// both, so it is created with the manual clock in place. Destruction runs the other way round, so
// the clock outlives the writer.
struct WriterScene {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<PLQHTMLPDFWriter> writer = PLQHTMLPDFWriter::create();
    std::vector<std::expected<fnd::Data, fnd::Error>> outcomes;

    // The current locale is process-wide state. Resetting it here also covers a test that an
    // ASSERT ends early, so no locale leaks into the next round or test.
    ~WriterScene() { fnd::Locale::setCurrent(std::nullopt); }

    // Outcomes are appended rather than overwritten, so a handler that ran twice would show as a
    // size of 2. The handler captures this scene, which therefore has to outlive the write.
    void write(const std::string& html) {
        writer->writePDFFromHTML(
            html, [this](std::expected<fnd::Data, fnd::Error> outcome) { outcomes.push_back(std::move(outcome)); });
    }
    // Returns at the first outcome; the callers check the size themselves to rule out a second
    // one.
    bool waitForOutcome() {
        return dispatch::runMainUntil([&] { return !outcomes.empty(); }, webWait);
    }
};

// Content of a fixed number of pages that draws nothing.
class BlankPages : public ui::PrintFormatter {
public:
    // The page count is given up front and the rectangle ignored, so the footer is the only text
    // that can appear on these pages.
    explicit BlankPages(int pages) : pages_(pages) {}
    int pageCount(const ui::Rect&) override { return pages_; }
    void draw(const ui::Rect&, int) override {}

private:
    int pages_;
};

} // namespace

TEST(PLQHTMLPDFWriter, PrintsInPagesOfTheLocalesPaperWithNumberedFooters) {
    struct Case {
        const char* locale;
        ui::Size paper;
    };
    // Both papers give four pages: 2475 / 755.68 is about 3.28 and 2475 / 706 about 3.51, each
    // rounded up. The short paragraph before the tall block fits into what the fourth page leaves
    // free.
    for (const auto& [locale, paper] : {Case{"de_DE", {595.44, 841.68}}, Case{"en_US", {612, 792}}}) {
        SCOPED_TRACE(locale);
        WriterScene scene;
        // The locale has to be set before the write, because the write takes the paper from it;
        // the writer itself already exists at this point.
        fnd::Locale::setCurrent(fnd::Locale(locale));
        EXPECT_EQ(PLQHTMLPDFWriter::defaultPageSize(), paper);
        // A size that neither locale has, so finding the paper's size afterwards shows that the
        // write replaced it.
        scene.writer->pageSize = {100, 100};
        scene.write(longHTML);
        EXPECT_EQ(scene.writer->pageSize, paper) << "reset by the write";
        ASSERT_TRUE(scene.waitForOutcome());
        ASSERT_EQ(scene.outcomes.size(), 1u);
        ASSERT_TRUE(scene.outcomes[0]) << scene.outcomes[0].error().localizedDescription();
        EXPECT_EQ(scene.writer->webView(), nullptr) << "released";
        EXPECT_EQ(scene.writer->printRenderer()->footerHeight, 25);

        auto document = pdf::Document::create(*scene.outcomes[0]);
        ASSERT_NE(document, nullptr);
        // Pages of the paper less 18-point margins and 25-point header and footer bands.
        const double contentHeight = paper.height - 36 - 50;
        EXPECT_EQ(document->pageCount(), int(std::ceil(2475 / contentHeight)));
        // The media box is the whole sheet; margins and bands reduce the content area, not the
        // page.
        EXPECT_EQ(document->page(0)->bounds(pdf::DisplayBox::mediaBox), ui::Rect({0, 0}, paper));
        EXPECT_NE(document->page(0)->string().find("Quarterly body text"), std::string::npos);
    }
}

// Covers the fallback for a page that has loaded but does not call itself complete: the writer
// prints it after a fixed delay.
TEST(PLQHTMLPDFWriter, AnIncompleteDocumentIsPrintedASecondLater) {
    WriterScene scene;
    // The script replaces the getter of readyState, so the document answers "interactive" for
    // good, even when loading has ended.
    scene.write("<html><body><p>Still loading</p><script>"
                "Object.defineProperty(document, 'readyState', {get: () => 'interactive'});</script></body></html>");
    auto view = scene.writer->webView();
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !view->isLoading() && view->snapshot(); }, webWait));
    // A round trip: the writer's question about the document was answered before this one.
    bool answered = false;
    view->evaluateJavaScript("1", [&](auto) { answered = true; });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return answered; }, webWait));
    EXPECT_TRUE(scene.outcomes.empty()) << "the document is not complete";
    // 0.9 seconds stay below the one-second delay, and the further 0.2 make 1.1 and pass it. The
    // outcome is there as soon as the clock has advanced, with no run of the main loop in between.
    scene.clock.advance(dispatch::Seconds(0.9));
    EXPECT_TRUE(scene.outcomes.empty());
    scene.clock.advance(dispatch::Seconds(0.2));
    ASSERT_EQ(scene.outcomes.size(), 1u);
    ASSERT_TRUE(scene.outcomes[0]);
    auto document = pdf::Document::create(*scene.outcomes[0]);
    ASSERT_NE(document, nullptr);
    // The document still says "interactive" here, so the delay ends in printing whatever is
    // loaded, not in another wait.
    EXPECT_NE(document->page(0)->string().find("Still loading"), std::string::npos);
}

// Each block has its own scene, and both end by moving the clock a minute on, which gives a timer
// that is still pending the chance to report a second time.
TEST(PLQHTMLPDFWriter, FailuresAndLoadsThatNeverEndAreReportedOnceWithoutData) {
    {
        SCOPED_TRACE("the navigation fails");
        WriterScene scene;
        scene.write(longHTML);
        // Fetched before the failure, because webView() is null afterwards and the late didFinish
        // below still needs a view to name.
        auto view = scene.writer->webView();
        // The navigation callback is called by hand, so the failure needs no network and the
        // outcome can be checked at once.
        scene.writer->didFail(*view, fnd::URLError::make(fnd::URLError::cannotFindHost, "No such host."));
        ASSERT_EQ(scene.outcomes.size(), 1u);
        ASSERT_FALSE(scene.outcomes[0]);
        EXPECT_EQ(scene.outcomes[0].error().code(), fnd::URLError::cannotFindHost);
        EXPECT_EQ(scene.writer->error()->code(), fnd::URLError::cannotFindHost);
        EXPECT_FALSE(scene.writer->data());
        EXPECT_EQ(scene.writer->webView(), nullptr);
        // A finish that arrives after the failure must not start a print or a second report.
        scene.writer->didFinish(*view);
        scene.clock.advance(dispatch::Seconds(60));
        EXPECT_EQ(scene.outcomes.size(), 1u) << "the handler runs once";
    }
    {
        SCOPED_TRACE("the load takes longer than its limit");
        WriterScene scene;
        scene.writer->loadTimeout = 5;
        // The clock moves before the engine's answer is served: for the writer the load never ends.
        scene.write(longHTML);
        // With a limit of 5 seconds, 4.5 pass without an outcome; the next second makes 5.5 and
        // brings the timeout.
        scene.clock.advance(dispatch::Seconds(4.5));
        EXPECT_TRUE(scene.outcomes.empty());
        scene.clock.advance(dispatch::Seconds(1));
        ASSERT_EQ(scene.outcomes.size(), 1u);
        ASSERT_FALSE(scene.outcomes[0]);
        EXPECT_EQ(scene.outcomes[0].error().code(), fnd::URLError::timedOut);
        scene.clock.advance(dispatch::Seconds(60));
        EXPECT_EQ(scene.outcomes.size(), 1u);
    }
}

TEST(PLQHTMLPDFPageRenderer, FootersNumberThePagesInsideTheMargins) {
    auto renderer = std::make_shared<PLQHTMLPDFPageRenderer>();
    renderer->pageMargins = {10, 20, 30, 40};
    renderer->footerHeight = 25;
    renderer->addPrintFormatter(std::make_shared<BlankPages>(10), 0);
    ui::PdfContext pdf(ui::Rect(0, 0, 612, 792));
    // The four margins differ, so swapped sides would show. They read top, left, bottom, right:
    // the origin is (20, 10), the width 612 - 20 - 40 = 552 and the height 792 - 10 - 30 = 752.
    EXPECT_EQ(renderer->printableRect(), ui::Rect(20, 10, 552, 752));
    renderer->prepareForDrawingPages({0, 1});
    ASSERT_EQ(renderer->numberOfPages(), 10);
    for (int page = 0; page < 10; ++page) {
        pdf.beginPage();
        renderer->drawPage(page, renderer->printableRect());
    }
    auto data = pdf.close();
    ASSERT_TRUE(data);
    auto document = pdf::Document::create(*data);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 10);
    // Page indexes start at 0 and footers at 1, so the text expected on page(2) says 3.
    auto expected = fnd::formatString(pollaris::PLQLocalizedString("CONSENT_PAGE_NUMBER_FORMAT"), {3, 10});
    // Pins the localized format first; without it, a missing string could make the search below
    // compare the wrong text.
    ASSERT_EQ(expected, "Page 3 of 10");
    auto third = document->page(2)->string();
    // poppler's text drops the spaces of a short line.
    std::erase(third, ' ');
    // Both sides lose their spaces, so the search is for "Page3of10".
    std::erase(expected, ' ');
    EXPECT_NE(third.find(expected), std::string::npos) << document->page(2)->string();
}
