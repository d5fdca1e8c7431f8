/*
 * Exercises pdf::Document from opening to exit against PDFs built by the fixtures: annotations,
 * passwords, page boxes, thumbnails, text search and the worker process behind rendering. Most
 * drawing checks follow one path: a page is drawn over white into a bitmap at one pixel per page
 * unit, then single pixels are probed, where a channel sum of 765 is untouched white and a low sum
 * is ink. Persistence is checked by writing a document, opening the result as a new one and
 * comparing. Find events and late drawing arrive through the main loop, so those tests must run it
 * until a flag is set. The later tests also depend on what a document keeps between draws, so
 * their order of draw, annotate, hold or release matters.
 */
#include "HeldWorker.h"
#include "PdfFixtures.h"

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "pdf/Page.h"
#include "pdf/Worker.h"
#include "support/TempDirectory.h"
#include "ui/GraphicsImageRenderer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

using pdf::DisplayBox;

// Scale 1 makes one pixel one page unit, so page coordinates can be used to pick pixels. The white
// fill comes first because the page is drawn over it: wherever the page leaves no mark, the
// channels still sum to 765.
std::shared_ptr<ui::Image> renderPage(pdf::Page& page) {
    auto box = page.bounds(DisplayBox::cropBox);
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return ui::GraphicsImageRenderer(box.size, format).image([&](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::rgba(1, 1, 1));
        context.fill(ui::Rect({0, 0}, box.size));
        page.draw(DisplayBox::cropBox, context);
    });
}

// The darkest channel sum at a page-space point of a rendering of a 600 x 800 page.
int brightnessAt(const ui::Image& image, ui::Point pagePoint) {
    // Page space has y growing upwards while bitmap rows grow downwards, hence the flip: page
    // point (200, 100) reads column 200, row 700. A point with y = 0 would ask for row 800, one
    // past the last row, so callers must stay above the bottom edge.
    auto p = image.bitmap().pixel(int(pagePoint.x), int(800 - pagePoint.y));
    return p.red + p.green + p.blue;
}

// Needs at least one point, since front() of an empty vector is undefined. The path is left open:
// no segment is added from the last point back to the first.
std::shared_ptr<ui::BezierPath> stroke(std::vector<ui::Point> points) {
    auto path = ui::BezierPath::create();
    path->moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path->addLineTo(points[i]);
    }
    return path;
}

// Takes one annotation through memory, file and a second document, checking both its data and its
// pixels. Only the middle page is annotated, so the first page serves as the control that must
// come back unchanged.
TEST(PdfDocument, InkAnnotationSurvivesWriteAndReread) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    auto page = document->page(1);
    // Asking twice must give the same page object, otherwise an annotation added through one
    // pointer could be missed through another.
    EXPECT_EQ(page, document->page(1));
    auto box = page->bounds(DisplayBox::cropBox);
    EXPECT_EQ(box, ui::Rect(0, 0, 600, 800));
    // Drawn before any change, to be compared byte for byte with the first page of the reread
    // file.
    auto before = renderPage(*document->page(0));

    auto ink = pdf::Annotation::create(box, pdf::AnnotationSubtype::ink);
    ink->setBorder(pdf::Border{6});
    ink->add(*stroke({{100, 100}, {300, 100}, {300, 300}}));
    ink->add(*stroke({{400, 500}, {500, 600}}));
    page->addAnnotation(ink);
    EXPECT_EQ(ink->page(), page);

    testsupport::TempDirectory directory;
    auto file = directory.path() / "annotated.pdf";
    ASSERT_TRUE(document->write(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto reread = pdf::Document::create(fnd::URL::fileURLWithPath(file.string()));
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pageCount(), 3);
    EXPECT_TRUE(reread->page(0)->annotations().empty());
    auto annotations = reread->page(1)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    auto read = annotations[0];
    EXPECT_EQ(read->type(), pdf::AnnotationSubtype::ink);
    EXPECT_EQ(read->bounds(), box);
    ASSERT_TRUE(read->border());
    EXPECT_EQ(read->border()->lineWidth, 6);
    ASSERT_EQ(read->paths().size(), 2u);
    // Compares the elements of each path, not the pointers, and by index, so the strokes must also
    // come back in the order they were added.
    EXPECT_EQ(read->paths()[0]->elements(), stroke({{100, 100}, {300, 100}, {300, 300}})->elements());
    EXPECT_EQ(read->paths()[1]->elements(), stroke({{400, 500}, {500, 600}})->elements());

    auto rendered = renderPage(*reread->page(1));
    // The three dark probes sit in the middle of segments: (200, 100) and (300, 200) on the two
    // legs of the first stroke, (450, 550) on the diagonal of the second. With a width of 6 the
    // ink reaches 3 units to each side, so the probes stay clear of blended edges.
    EXPECT_LT(brightnessAt(*rendered, {200, 100}), 100);
    EXPECT_LT(brightnessAt(*rendered, {300, 200}), 100);
    EXPECT_LT(brightnessAt(*rendered, {450, 550}), 100);
    // This point lies on the straight line from (300, 300) back to (100, 100). Pure white here
    // shows that the first stroke was not closed.
    EXPECT_EQ(brightnessAt(*rendered, {200, 200}), 765);
    auto firstAfter = renderPage(*reread->page(0));
    EXPECT_EQ(firstAfter->pngData(), before->pngData());
}

// Draws the same live page with and without the annotation, with no write in between. The line
// runs along y = 400, so the probe at (300, 400) is at its centre.
TEST(PdfDocument, AddedAndRemovedAnnotationsShowBeforeWriting) {
    auto document = pdf::Document::create(pdffixtures::documentWithPages({"One"}));
    ASSERT_TRUE(document);
    auto page = document->page(0);
    auto ink = pdf::Annotation::create(page->bounds(DisplayBox::cropBox), pdf::AnnotationSubtype::ink);
    ink->setBorder(pdf::Border{4});
    ink->add(*stroke({{100, 400}, {500, 400}}));
    page->addAnnotation(ink);
    EXPECT_LT(brightnessAt(*renderPage(*page), {300, 400}), 100);

    page->removeAnnotation(ink);
    EXPECT_TRUE(page->annotations().empty());
    EXPECT_EQ(brightnessAt(*renderPage(*page), {300, 400}), 765);
    // Serialising after the removal checks that the annotation is gone from the output as well as
    // from the page's list.
    auto reread = pdf::Document::create(*document->dataRepresentation());
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->page(0)->annotations().empty());
}

TEST(PdfDocument, RestrictedDocumentDisallowsChanges) {
    auto open = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->allowsDocumentChanges());
    EXPECT_FALSE(open->isEncrypted());

    // Encrypted and locked are separate states: this document reports encryption, yet its pages
    // are available without a call to unlock, and only the right to change it is withheld.
    auto restricted = pdf::Document::create(pdffixtures::encrypted(pdffixtures::threePages(), "", "owner", false));
    ASSERT_TRUE(restricted);
    EXPECT_TRUE(restricted->isEncrypted());
    EXPECT_FALSE(restricted->isLocked());
    EXPECT_EQ(restricted->pageCount(), 3);
    EXPECT_FALSE(restricted->allowsDocumentChanges());
}

// Counts calls instead of setting a flag, so a test can tell exactly one notification from none or
// several.
class UnlockRecorder : public pdf::DocumentDelegate {
public:
    void documentDidUnlock(pdf::Document&) override { ++unlocks; }
    int unlocks = 0;
};

TEST(PdfDocument, LockedDocumentUnlocksWithItsPasswordAndKeepsItsEncryption) {
    auto document = pdf::Document::create(pdffixtures::encrypted(pdffixtures::threePages(), "secret", "owner", true));
    ASSERT_TRUE(document);
    auto recorder = std::make_shared<UnlockRecorder>();
    document->setDelegate(recorder);
    EXPECT_TRUE(document->isLocked());
    // While locked, a document reports no pages and page(0) gives null, so callers must unlock
    // before touching any page.
    EXPECT_EQ(document->pageCount(), 0);
    EXPECT_FALSE(document->page(0));

    EXPECT_FALSE(document->unlock("wrong"));
    EXPECT_TRUE(document->isLocked());
    // The count is read straight after each unlock with no run of the main loop, so the
    // notification has to arrive before unlock returns. A wrong password must not trigger it.
    EXPECT_EQ(recorder->unlocks, 0);
    EXPECT_TRUE(document->unlock("secret"));
    EXPECT_FALSE(document->isLocked());
    EXPECT_EQ(recorder->unlocks, 1);
    ASSERT_EQ(document->pageCount(), 3);
    EXPECT_NE(document->page(1)->string().find("Second page"), std::string::npos);

    auto ink = pdf::Annotation::create(document->page(0)->bounds(DisplayBox::cropBox), pdf::AnnotationSubtype::ink);
    ink->add(*stroke({{10, 10}, {20, 20}}));
    document->page(0)->addAnnotation(ink);
    // The bytes are written from the unlocked document, yet reopening them must ask for the same
    // password again: unlocking in memory does not strip the encryption from the output.
    auto written = document->dataRepresentation();
    ASSERT_TRUE(written);
    auto reread = pdf::Document::create(*written);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->isLocked());
    // An assertion that stops the test, because page(0) of a document still locked would be null
    // on the next line.
    ASSERT_TRUE(reread->unlock("secret"));
    EXPECT_EQ(reread->page(0)->annotations().size(), 1u);
}

TEST(PdfDocument, BytesThatAreNotAPdfGiveNoDocument) {
    // Three depths of bad input: no bytes, bytes without a PDF header, and a valid header with
    // nothing usable behind it. Each must give a null document.
    for (const std::string text : {"", "hello", "%PDF-1.7\nnot really"}) {
        EXPECT_FALSE(pdf::Document::create(fnd::Data(text.begin(), text.end()))) << text;
    }
    EXPECT_FALSE(pdf::Document::create(fnd::URL::fileURLWithPath("/nonexistent/file.pdf")));
}

TEST(PdfDocument, PageBoxesFallBackAsPdfSays) {
    // Media box only: every other box is the media box.
    auto plain = pdf::Document::create(pdffixtures::documentWithPages({"x"}, {300, 400}));
    ASSERT_TRUE(plain);
    for (auto box :
         {DisplayBox::mediaBox, DisplayBox::cropBox, DisplayBox::bleedBox, DisplayBox::trimBox, DisplayBox::artBox}) {
        EXPECT_EQ(plain->page(0)->bounds(box), ui::Rect(0, 0, 300, 400));
    }
    EXPECT_EQ(plain->page(0)->rotation(), 0);

    // A crop box and a trim box: bleed and art fall back to the crop box.
    auto boxed = pdf::Document::create(
        pdffixtures::edited(pdffixtures::documentWithPages({"x"}, {300, 400}), [](QPDF& edit) {
            auto pageObject = edit.getAllPages()[0];
            // A PDF box lists two corners while ui::Rect takes origin and size, so [10 20 290 380]
            // is expected as (10, 20, 280, 360): 290 - 10 wide and 380 - 20 high.
            pageObject.replaceKey("/CropBox", QPDFObjectHandle::parse("[10 20 290 380]"));
            pageObject.replaceKey("/TrimBox", QPDFObjectHandle::parse("[30 40 270 360]"));
            pageObject.replaceKey("/Rotate", QPDFObjectHandle::parse("-90"));
        }));
    ASSERT_TRUE(boxed);
    auto page = boxed->page(0);
    EXPECT_EQ(page->bounds(DisplayBox::mediaBox), ui::Rect(0, 0, 300, 400));
    EXPECT_EQ(page->bounds(DisplayBox::cropBox), ui::Rect(10, 20, 280, 360));
    EXPECT_EQ(page->bounds(DisplayBox::bleedBox), ui::Rect(10, 20, 280, 360));
    EXPECT_EQ(page->bounds(DisplayBox::trimBox), ui::Rect(30, 40, 240, 320));
    EXPECT_EQ(page->bounds(DisplayBox::artBox), ui::Rect(10, 20, 280, 360));
    // Rotation is reported within one turn: -90 + 360 = 270.
    EXPECT_EQ(page->rotation(), 270);
    // Turned a quarter: the thumbnail is wider than high.
    auto thumbnail = page->thumbnail({40, 40}, DisplayBox::cropBox);
    ASSERT_TRUE(thumbnail);
    // The 280 x 360 crop box turned a quarter is 360 x 280. Fitting it into 40 x 40 scales by 40 /
    // 360, which gives 40 wide and 280 / 9 = 31.1 high, so 31.
    EXPECT_EQ(thumbnail->size(), ui::Size(40, 31));

    // The media box and the rotation inherited from the pages node; a box written corner to corner the other way
    // round is read upright, and one that is no rectangle is the media box.
    auto inherited = pdf::Document::create(
        pdffixtures::edited(pdffixtures::sharedContentPages(2, {100, 50}, "0 g 0 0 10 10 re f"), [](QPDF& tree) {
            // Set on the pages node and not on a page, so it reaches the pages only by
            // inheritance; 450 must then be reduced by a full turn to 90.
            tree.getRoot().getKey("/Pages").replaceKey("/Rotate", QPDFObjectHandle::parse("450"));
            auto second = tree.getAllPages()[1];
            second.replaceKey("/CropBox", QPDFObjectHandle::parse("[90 40 10 0]"));
            second.replaceKey("/ArtBox", QPDFObjectHandle::parse("[1 2 3]"));
        }));
    ASSERT_TRUE(inherited);
    EXPECT_EQ(inherited->page(0)->bounds(DisplayBox::cropBox), ui::Rect(0, 0, 100, 50));
    EXPECT_EQ(inherited->page(0)->rotation(), 90);
    EXPECT_EQ(inherited->page(1)->bounds(DisplayBox::mediaBox), ui::Rect(0, 0, 100, 50));
    // From [90 40 10 0] the lower corner is (10, 0) and the size is 80 x 40, whichever corner was
    // written first.
    EXPECT_EQ(inherited->page(1)->bounds(DisplayBox::cropBox), ui::Rect(10, 0, 80, 40));
    EXPECT_EQ(inherited->page(1)->bounds(DisplayBox::bleedBox), ui::Rect(10, 0, 80, 40));
    // The malformed art box falls back to the media box, although this page has a crop box; the
    // absent bleed box above falls back to the crop box.
    EXPECT_EQ(inherited->page(1)->bounds(DisplayBox::artBox), ui::Rect(0, 0, 100, 50));
    // Unlike bounds, pageSize takes the rotation into account: the 80 x 40 crop box turned by 90
    // degrees is 40 x 80.
    EXPECT_EQ(inherited->pageSize(1, DisplayBox::cropBox), ui::Size(40, 80));
}

TEST(PdfDocument, ThumbnailKeepsTheAspectRatioAndShowsThePage) {
    auto document = pdf::Document::create(pdffixtures::documentWithPages({"Thumbnail"}));
    ASSERT_TRUE(document);
    auto thumbnail = document->page(0)->thumbnail({40, 40}, DisplayBox::cropBox);
    ASSERT_TRUE(thumbnail);
    // The page is three wide to four high, so the height fills the 40 available and the width
    // becomes 30.
    EXPECT_EQ(thumbnail->size(), ui::Size(30, 40));
    const auto& bitmap = thumbnail->bitmap();
    int dark = 0, white = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            auto p = bitmap.pixel(x, y);
            // Each comparison adds 0 or 1 to its counter. The limit for dark is as high as 600
            // because text this small blends with the white around it and may never come close to
            // black.
            dark += p.red + p.green + p.blue < 600;
            white += p.red + p.green + p.blue == 765;
        }
    }
    EXPECT_GT(dark, 0);
    // At 30 x 40 more than 600 of the 1200 pixels must be white, which rules out a thumbnail that
    // is merely filled with something dark.
    EXPECT_GT(white, bitmap.width() * bitmap.height() / 2);
}

// The standard fonts that files need not embed draw in faces of their own widths: a letter follows a capital at the
// distance the font's metrics give, where a wider face squeezed into those widths leaves a gap ("H arbour").
TEST(PdfDocument, StandardFontsThatFilesDoNotEmbedDrawInFacesOfTheirWidths) {
    struct Case {
        const char* font;
        // The blank between "H" and "a" at 100 points: the capital's right side bearing and the letter's left one.
        // (Courier needs no row: the monospaced face of any family has its widths.)
        double gap;
    };
    const Case cases[] = {{"Helvetica", 12.0}, {"Times-Roman", 5.7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        // Both letters are in one string, so nothing in the content sets the distance between
        // them; it has to come from the font. The font entry carries neither widths nor a font
        // file. At size 100 and scale 1, a pixel column is one point.
        auto document = pdf::Document::create(pdffixtures::sharedContentPages(
            1, {300, 200}, "BT /F1 100 Tf 20 50 Td (Ha) Tj ET",
            fmt::format("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /{} >> >> >>", c.font)));
        ASSERT_TRUE(document);
        auto image = renderPage(*document->page(0));
        ASSERT_TRUE(image);
        const auto& bitmap = image->bitmap();
        // The columns with ink: the capital's, a blank, then the letter's.
        std::vector<int> inked;
        // Columns are visited from left to right and the break adds each at most once, so the list
        // is strictly ascending, as the search for a jump needs.
        for (int x = 0; x < bitmap.width(); ++x) {
            for (int y = 0; y < bitmap.height(); ++y) {
                auto p = bitmap.pixel(x, y);
                // About half of 765, so faint edge pixels do not count as ink and do not narrow
                // the blank.
                if (p.red + p.green + p.blue < 384) {
                    inked.push_back(x);
                    break;
                }
            }
        }
        // Finds the first two neighbouring entries with a column missing between them. The
        // crossbar of the H inks the columns between its stems, so the first jump is the one
        // before the letter.
        auto blank = std::adjacent_find(inked.begin(), inked.end(), [](int a, int b) { return b - a > 1; });
        // Must stop the test when no jump is found, because blank[1] would then read past the end
        // of the list.
        ASSERT_NE(blank, inked.end()) << "two glyphs apart";
        // The difference less one is the number of empty columns: ink at 80 and next at 93 leaves
        // 12. The tolerance of 2 absorbs rounding to whole pixels.
        EXPECT_NEAR(blank[1] - blank[0] - 1, c.gap, 2);
    }
}

// Logs the callbacks of one search as strings in order of arrival, a match as page index and text,
// such as "0:Needle". One comparison of the list then checks order, content and count together.
class FindRecorder : public pdf::DocumentDelegate {
public:
    void documentDidBeginDocumentFind(pdf::Document&) override { events.push_back("begin"); }
    void didMatchString(pdf::Document&, const pdf::Selection& selection) override {
        // The current queue is tested for null first, since the callback could otherwise run on a
        // thread that belongs to no queue.
        EXPECT_TRUE(dispatch::Queue::current() && dispatch::Queue::current()->isMain());
        events.push_back(std::to_string(selection.page->index()) + ":" + selection.text);
        if (cancelAfterFirst) {
            // Cancels from inside the match callback, so the search has to cope with being stopped
            // while it is reporting.
            owner->cancelFindString();
        }
    }
    void documentDidEndDocumentFind(pdf::Document&) override {
        events.push_back("end");
        ended = true;
    }
    std::vector<std::string> events;
    bool ended = false;
    bool cancelAfterFirst = false;
    // Not owned; it must be set before a search starts with cancelAfterFirst, which dereferences
    // it without a check.
    pdf::Document* owner = nullptr;
};

TEST(PdfDocument, FindsTextOnTheMainQueue) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    auto matches = document->findString("needle", pdf::FindOptions::caseInsensitive);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].page->index(), 0);
    EXPECT_EQ(matches[0].text, "Needle");
    // The first line's text lies near the top of the page, in page space near y = 800 - 40.
    EXPECT_GT(matches[0].bounds.minY(), 700);
    EXPECT_LT(matches[0].bounds.maxY(), 770);
    // Without the option case counts, so "Needle" and "NEEDLE" drop out and one match of three
    // remains.
    EXPECT_EQ(document->findString("needle").size(), 1u);

    auto recorder = std::make_shared<FindRecorder>();
    document->setDelegate(recorder);
    document->beginFindString("needle", pdf::FindOptions::caseInsensitive);
    // The callbacks come on the main queue, so this thread has to run it while waiting; simply
    // blocking would keep them from arriving. The limit turns a lost end event into a failure
    // instead of a hang.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return recorder->ended; }, dispatch::Seconds(10)));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "0:Needle", "2:needle", "2:NEEDLE", "end"}));
    EXPECT_FALSE(document->isFinding());

    auto cancelling = std::make_shared<FindRecorder>();
    cancelling->cancelAfterFirst = true;
    cancelling->owner = document.get();
    document->setDelegate(cancelling);
    document->beginFindString("needle", pdf::FindOptions::caseInsensitive);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return cancelling->ended; }, dispatch::Seconds(10)));
    // After the cancel the two matches on the last page must not be reported, but the end event
    // still must be, or whoever waits for it would wait forever.
    EXPECT_EQ(cancelling->events, (std::vector<std::string>{"begin", "0:Needle", "end"}));
}

} // namespace

namespace {

// Draws the page as a view does, with a call for when the worker is late.
std::shared_ptr<ui::Image> renderPageSoon(pdf::Page& page, const std::function<void()>& whenLate) {
    // Differs from renderPage in handing whenLate to draw, which lets the draw return without the
    // newest content. The size is fixed, so it suits only 600 x 800 pages.
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return ui::GraphicsImageRenderer(ui::Size{600, 800}, format).image([&](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::rgba(1, 1, 1));
        context.fill(ui::Rect(0, 0, 600, 800));
        page.draw(DisplayBox::cropBox, context, whenLate);
    });
}

// Returns the annotation without attaching it; the caller adds it to the page. The line is 12
// wide, covering y from 394 to 406, so it stays dark at (300, 400) even in a rendering at half
// size.
std::shared_ptr<pdf::Annotation> inkAcross(const pdf::Page& page) {
    auto ink = pdf::Annotation::create(page.bounds(DisplayBox::cropBox), pdf::AnnotationSubtype::ink);
    ink->setBorder(pdf::Border{12});
    ink->add(*stroke({{100, 400}, {500, 400}}));
    return ink;
}

} // namespace

// After an annotation the file is rewritten and reopened in the worker on another thread: the next draw does not
// wait for it and shows the page as drawn before, then hears when the annotation shows. A rewrite the worker
// refuses (a page of more annotations than it reads) leaves it drawing the document it had.
TEST(PdfDocument, AnnotationsShowOnceTheWorkerHasTheRewrittenFileThePageAsBeforeMeanwhile) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    auto page = document->page(0);
    // This draw comes before the annotation so that the document has an earlier picture of the
    // page to show while the rewrite is under way.
    ASSERT_GT(brightnessAt(*renderPageSoon(*page, [] {}), {300, 400}), 700);
    page->addAnnotation(inkAcross(*page));
    pdffixtures::HeldWorker held(*document);
    bool told = false;
    // The steady clock never goes backwards, so a change of the system time cannot distort the
    // measured wait.
    auto started = std::chrono::steady_clock::now();
    auto meanwhile = renderPageSoon(*page, [&] { told = true; });
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Released before the waits below, which can only finish once the worker gets on with the
    // rewrite.
    held.release();
    EXPECT_LT(seconds, 0.4) << "the main thread does not wait for the rewrite";
    EXPECT_GT(brightnessAt(*meanwhile, {300, 400}), 700) << "the page as drawn before";
    ASSERT_TRUE(dispatch::runMainUntil([&] { return told; }, dispatch::Seconds(10)));
    // Draws afresh on each turn until the line shows, so one draw that still gives the older
    // picture does not fail the test.
    ASSERT_TRUE(dispatch::runMainUntil(
        [&] {
            return brightnessAt(*renderPageSoon(*page, [] {}), {300, 400}) < 100;
        },
        dispatch::Seconds(10)));

    // Together with the one already there the page now holds 4101 annotations. All draw the same
    // line, so the probe at (300, 400) stays valid whichever of them is shown.
    for (int i = 0; i < 4100; ++i) {
        page->addAnnotation(inkAcross(*page));
    }
    // A refused rewrite must not mark the document as failed: its pages and text remain available
    // from the version the worker had.
    EXPECT_FALSE(document->hasFailed());
    EXPECT_LT(brightnessAt(*renderPage(*document->page(0)), {300, 400}), 100) << "the first annotation still shows";
    EXPECT_GT(brightnessAt(*renderPage(*document->page(1)), {300, 100}), 700) << "another page draws";
    EXPECT_NE(document->page(1)->string().find("Second"), std::string::npos);
}

// A document out of sight lets its worker go and keeps the rest: the pages drawn, the drawings applied. The next page
// asked for starts another worker, which draws the annotations too.
TEST(PdfDocument, AReleasedWorkerEndsAndTheNextPageStartsAnotherWithTheAnnotations) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    auto page = document->page(0);
    page->addAnnotation(inkAcross(*page));
    // Besides checking the line, this draw leaves a rendered page behind, which is what the
    // document is expected to keep once the worker is gone.
    ASSERT_LT(brightnessAt(*renderPage(*page), {300, 400}), 100);
    int first = document->workerProcessIdentifier();
    ASSERT_GT(first, 0);

    document->releaseWorker();
    EXPECT_EQ(document->workerProcessIdentifier(), 0);
    // Signal 0 sends nothing and only asks whether the process exists. A child that has ended but
    // was not waited for still exists, so an error here shows that it was reaped too.
    EXPECT_NE(::kill(first, 0), 0) << "ended and reaped";
    // Taken before the redraw: an unchanged count afterwards shows that the picture was reused and
    // not rendered again.
    auto renders = document->state()->renderCount.load();
    EXPECT_LT(brightnessAt(*renderPage(*page), {300, 400}), 100) << "the page as kept";
    EXPECT_EQ(document->state()->renderCount.load(), renders);
    EXPECT_EQ(document->workerProcessIdentifier(), 0) << "a kept page needs no worker";

    // Text of a page not yet asked for cannot come from the kept picture, so this call has to
    // start a worker.
    EXPECT_NE(document->page(1)->string().find("Second"), std::string::npos);
    int second = document->workerProcessIdentifier();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    // Half size asks for a rendering that the kept full-size picture does not already provide, and
    // the rising render count below confirms that one took place. The white fill precedes the
    // scaling, so it is given in pixels.
    auto half = ui::GraphicsImageRenderer(ui::Size{300, 400}, format).image([&](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::rgba(1, 1, 1));
        context.fill(ui::Rect(0, 0, 300, 400));
        context.scaleBy(0.5, 0.5);
        page->draw(DisplayBox::cropBox, context);
    });
    // Page point (300, 400) halves to (150, 200), and the flip leaves it in row 400 - 200 = 200.
    auto mark = half->bitmap().pixel(150, 200);
    EXPECT_LT(mark.red + mark.green + mark.blue, 100) << "the new worker draws the annotation";
    EXPECT_GT(document->state()->renderCount.load(), renders);
    EXPECT_FALSE(document->hasFailed());
}

// A process that exits while documents are being opened on other threads ends cleanly: the work through the
// libraries ends, or does not start, before their own state is torn down.
TEST(PdfDocumentDeathTest, ExitingWhileDocumentsOpenElsewhereEndsCleanly) {
    // In this style the child runs the test binary anew up to the death test instead of continuing
    // from a bare fork, which would copy only the calling thread and leave locks held by others
    // locked for good.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each job captures the shared pointer by value, so the bytes outlive this scope for as long
    // as any job still reads them.
    auto data = std::make_shared<const fnd::Data>(pdffixtures::numberedTermsPages(40));
    EXPECT_EXIT(
        {
            auto before = pdf::detail::openedDocumentCount();
            for (int i = 0; i < 6; ++i) {
                // Six jobs of 40 openings make 240, while the wait below ends after 8 more have
                // been counted, so the exit falls in the middle of the work.
                dispatch::Queue::global(dispatch::QoS::userInitiated).async([data] {
                    for (int k = 0; k < 40; ++k) {
                        auto document = pdf::Document::create(data);
                        (void)document;
                    }
                });
            }
            while (pdf::detail::openedDocumentCount() < before + 8) {
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
