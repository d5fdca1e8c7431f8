#include "HeldWorker.h"
#include "PdfFixtures.h"

#include "dispatch/MainLoop.h"
#include "pdf/DocumentState.h"
#include "pdf/View.h"
#include "pdf/Worker.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/TouchDelivery.h"
#include "ui/ViewRenderer.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <set>

namespace {

const std::filesystem::path pdfReferenceDirectory = testsupport::sourcePath("tests/platform/pdf/reference");

struct PdfViewScene {
    std::shared_ptr<pdf::Document> document = pdf::Document::create(pdffixtures::threePages());
    std::shared_ptr<pdf::View> view = pdf::View::create(ui::Rect(0, 0, 300, 500));

    PdfViewScene() {
        view->setDocument(document);
        view->layoutIfNeeded();
    }
};

// A 300-point view showing the document, auto-scaled, with a 60-point thumbnail strip beside it, in `screen`.
struct ViewWithThumbnails {
    std::shared_ptr<pdf::View> view = pdf::View::create(ui::Rect(0, 0, 300, 480));
    std::shared_ptr<pdf::ThumbnailView> thumbnails = pdf::ThumbnailView::create(ui::Rect(300, 0, 60, 480));

    ViewWithThumbnails(ui::View& screen, const std::shared_ptr<pdf::Document>& document) {
        screen.addSubview(view);
        screen.addSubview(thumbnails);
        view->setAutoScales(true);
        view->setDocument(document);
        thumbnails->setPdfView(view);
    }
};

void expectNear(ui::Point actual, ui::Point expected, const std::string& context) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << context;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << context;
}

TEST(PdfView, ConvertsViewPointsToPagePoints) {
    struct Case {
        pdf::DisplayMode mode;
        double scale;
    };
    for (auto [mode, scale] :
         {Case{pdf::DisplayMode::singlePageContinuous, 0.5}, Case{pdf::DisplayMode::singlePageContinuous, 1.25},
          Case{pdf::DisplayMode::singlePage, 0.5}, Case{pdf::DisplayMode::singlePage, 1.25}}) {
        PdfViewScene scene;
        auto& view = *scene.view;
        view.setDisplayMode(mode);
        view.setScaleFactor(scale);
        view.go(scene.document->page(1));
        view.layoutIfNeeded();
        std::string context =
            (mode == pdf::DisplayMode::singlePage ? "single page at " : "continuous at ") + std::to_string(scale);
        ASSERT_EQ(view.currentPage(), scene.document->page(1)) << context;
        auto page = view.currentPage();
        for (ui::Point viewPoint : {ui::Point{150, 250}, ui::Point{10, 20}, ui::Point{290, 480}}) {
            auto pagePoint = view.convert(viewPoint, *page);
            expectNear(view.convert(pagePoint, *page, true), viewPoint, context);
        }
        // The page's top left corner in page space lies where the page is drawn.
        auto corner = view.convert(ui::Point{0, 800}, *page, true);
        auto pageFrame = view.convert(page->bounds(pdf::DisplayBox::cropBox), *page, true);
        expectNear(corner, pageFrame.origin, context);
        EXPECT_NEAR(pageFrame.width(), 600 * scale, 1e-6) << context;
        EXPECT_NEAR(view.documentView()->bounds().height(),
                    mode == pdf::DisplayMode::singlePage ? 800 * scale : (3 * 800 + 2 * pdf::View::pageSpacing) * scale,
                    1e-6)
            << context;
        if (mode == pdf::DisplayMode::singlePageContinuous) {
            // Halfway through the gap below page 2: on no page, and outside both pages' boxes.
            auto gap = view.convert(ui::Point{300, 800 + pdf::View::pageSpacing / 2}, *scene.document->page(1), true);
            gap.y = view.convert(ui::Point{300, 0}, *page, true).y + pdf::View::pageSpacing / 2 * scale;
            EXPECT_FALSE(view.page(gap, false)) << context;
            EXPECT_TRUE(view.page(gap, true)) << context;
            for (int i : {1, 2}) {
                auto p = view.convert(gap, *scene.document->page(i));
                EXPECT_FALSE(scene.document->page(i)->bounds(pdf::DisplayBox::cropBox).contains(p)) << context;
            }
        }
    }
}

TEST(PdfView, SizeToFitAndAutoScaling) {
    constexpr double margins = 2 * pdf::View::pageMargin;
    PdfViewScene scene;
    auto& view = *scene.view;
    EXPECT_DOUBLE_EQ(view.scaleFactorForSizeToFit(), (300 - margins) / 600); // a page 600 wide within the margins
    view.setScaleFactor(2);
    view.sizeToFit();
    EXPECT_DOUBLE_EQ(view.scaleFactor(), (300 - margins) / 600);
    view.setScaleFactor(0.01);
    EXPECT_DOUBLE_EQ(view.scaleFactor(), view.minScaleFactor());

    view.setDisplayMode(pdf::DisplayMode::singlePage);
    EXPECT_DOUBLE_EQ(view.scaleFactorForSizeToFit(), std::min((300 - margins) / 600, (500 - margins) / 800));
    view.setAutoScales(true);
    view.setFrame(ui::Rect(0, 0, 300, 240));
    view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view.scaleFactor(), (240 - margins) / 800);
}

// A one-page document in a taller view: the page lies on the view's background a margin from its edges, with an
// edge darker than that background, and the background goes on under it to the view's bottom, in either style.
TEST(PdfView, APageLiesOnTheBackgroundWithAMarginAndAnEdge) {
    auto document = pdf::Document::create(pdffixtures::documentWithPages({"Tide table"}));
    ASSERT_TRUE(document);
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        auto view = pdf::View::create(ui::Rect(0, 0, 316, 600));
        ui::TraitCollection traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        view->setOverrideTraitCollection(traits);
        view->setAutoScales(true);
        view->setDocument(document);
        view->layoutIfNeeded();
        std::string context = style == ui::UserInterfaceStyle::dark ? "dark" : "light";
        auto page = view->convert(document->page(0)->bounds(pdf::DisplayBox::cropBox), *document->page(0), true);
        EXPECT_NEAR(page.minX(), pdf::View::pageMargin, 1e-9) << context;
        EXPECT_NEAR(page.maxX(), 316 - pdf::View::pageMargin, 1e-9) << context;
        EXPECT_NEAR(page.minY(), pdf::View::pageMargin, 1e-9) << context;
        EXPECT_NEAR(page.height(), 400, 1e-9) << context;

        auto image = ui::renderToImage(*view, 2);
        ASSERT_TRUE(image);
        auto grey = [&](double x, double y) { return int(image->bitmap().pixel(int(x * 2), int(y * 2)).red); };
        int background = grey(2, 200);
        EXPECT_EQ(grey(158, 2), background) << context << ": above the page";
        EXPECT_EQ(grey(314, 200), background) << context << ": beside it";
        for (double y : {page.maxY() + 4, 500.0, 599.0}) {
            EXPECT_EQ(grey(158, y), background) << context << ": under it at " << y;
        }
        EXPECT_EQ(grey(158, 300), 255) << context << ": the paper";
        // A shade darker than the background, however dark that is already.
        const int shade = style == ui::UserInterfaceStyle::dark ? 8 : 20;
        EXPECT_LT(grey(page.minX() - 0.25, 200), background - shade) << context << ": the page's left edge";
        EXPECT_LT(grey(158, page.maxY() + 0.25), background - shade) << context << ": its bottom edge";
    }
}

TEST(PdfView, ContinuousScrollingFollowsTheCurrentPage) {
    PdfViewScene scene;
    auto& view = *scene.view;
    view.setScaleFactor(0.5);
    view.go(scene.document->page(2));
    EXPECT_EQ(view.currentPage(), scene.document->page(2));
    view.scrollView()->setContentOffset({0, 0});
    EXPECT_EQ(view.currentPage(), scene.document->page(0));
    auto matches = scene.document->findString("second", pdf::FindOptions::caseInsensitive);
    ASSERT_EQ(matches.size(), 1u);
    matches[0].color = ui::Color::systemYellow();
    view.setCurrentSelection(matches[0]);
    ASSERT_TRUE(view.currentSelection());
    EXPECT_EQ(view.currentSelection()->page, scene.document->page(1));
    auto shown = view.convert(matches[0].bounds, *matches[0].page, true);
    EXPECT_TRUE(view.bounds().contains(shown));
}

TEST(PdfThumbnailView, TapGoesToThePage) {
    PdfViewScene scene;
    auto window = ui::Window::create(ui::Rect(0, 0, 400, 500));
    auto thumbnails = pdf::ThumbnailView::create(ui::Rect(300, 0, 60, 500));
    window->addSubview(scene.view);
    window->addSubview(thumbnails);
    thumbnails->setPdfView(scene.view);
    scene.view->setDisplayMode(pdf::DisplayMode::singlePage);
    ui::TouchDelivery touches(window);
    auto third = thumbnails->thumbnailFrame(2);
    touches.tap({300 + third.midX(), third.midY()});
    EXPECT_EQ(scene.view->currentPage(), scene.document->page(2));
    thumbnails->setLayoutMode(pdf::ThumbnailLayoutMode::horizontal);
    EXPECT_GT(thumbnails->thumbnailFrame(1).minX(), thumbnails->thumbnailFrame(0).maxX());
}

TEST(PdfView, RendersTheDocumentWithItsThumbnails) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    auto ink =
        pdf::Annotation::create(document->page(0)->bounds(pdf::DisplayBox::cropBox), pdf::AnnotationSubtype::ink);
    ink->setColor(ui::Color::rgba(0.8, 0.1, 0.1));
    ink->setBorder(pdf::Border{8});
    auto path = ui::BezierPath::create();
    path->moveTo({100, 300});
    path->addQuadCurveTo({500, 300}, {300, 600});
    ink->add(*path);
    document->page(0)->addAnnotation(ink);

    auto screen = ui::View::create(ui::Rect(0, 0, 360, 480));
    auto [view, thumbnails] = ViewWithThumbnails(*screen, document);
    screen->layoutIfNeeded();
    view->scrollView()->setContentOffset({0, 100});
    testsupport::expectMatchesReference(*screen, pdfReferenceDirectory, "pdf-view-three-pages");
}

// A draw paints a bounded number of pages, however many are shown: 1 point tall pages 9 points apart fill 2000
// points with over 200 of them.
TEST(PdfView, DrawsABoundedNumberOfPagesAtOnce) {
    auto document = pdf::Document::create(pdffixtures::sharedContentPages(400, {4, 1}, "0 g 0 0 4 1 re f"));
    ASSERT_TRUE(document);
    auto view = pdf::View::create(ui::Rect(0, 0, 40, 2000));
    view->setDocument(document);
    view->layoutIfNeeded();
    ASSERT_EQ(view->scaleFactor(), 1);
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    auto image = ui::GraphicsImageRenderer(ui::Size{4, 2000}, format).image([&](ui::GraphicsContext& context) {
        view->drawPages(context, ui::Rect(0, 0, 4, 2000));
    });
    int dark = 0;
    for (int y = 0; y < 2000; ++y) {
        auto pixel = image->bitmap().pixel(2, y);
        dark += pixel.alpha == 255 && pixel.red < 128 ? 1 : 0; // a page's content, not its translucent edge
    }
    EXPECT_EQ(dark, pdf::View::maxPagesDrawn);
}

// A hundred thousand pages are laid out from their sizes alone; a page is made when it is shown.
TEST(PdfView, LaysOutAHundredThousandPages) {
    constexpr int pages = 100000;
    // Reading so many pages takes the worker seconds, and on a busy machine longer than one request may take: what
    // is checked here is the layout, not that bound.
    struct Deadline {
        std::chrono::milliseconds previous = pdf::detail::requestDeadline();
        Deadline() { pdf::detail::setRequestDeadline(std::chrono::minutes(2)); }
        ~Deadline() { pdf::detail::setRequestDeadline(previous); }
    } deadline;
    auto document = pdf::Document::create(pdffixtures::sharedContentPages(pages, {100, 50}, "0 g 0 0 10 10 re f"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), pages);
    auto view = pdf::View::create(ui::Rect(0, 0, 200, 400));
    view->setAutoScales(true);
    view->setDocument(document);
    view->layoutIfNeeded();
    const double scale = (200 - 2 * pdf::View::pageMargin) / 100;
    EXPECT_EQ(view->scaleFactor(), scale);
    EXPECT_NEAR(view->documentView()->bounds().height(),
                scale * (pages * (50 + pdf::View::pageSpacing) - pdf::View::pageSpacing), 1e-6);
    view->go(document->page(pages - 1));
    EXPECT_EQ(view->currentPage(), document->page(pages - 1));
    EXPECT_EQ(view->page(ui::Point{100, 399 - pdf::View::pageMargin}, false), document->page(pages - 1));
    EXPECT_FALSE(view->page(ui::Point{100, 399}, false)) << "the margin under the last page";
}

// Sets the short wait for a test, and the wait as it was after it.
class PageWait {
public:
    explicit PageWait(std::chrono::milliseconds wait) { pdf::detail::setPageWait(wait); }
    ~PageWait() { pdf::detail::setPageWait(previous_); }

private:
    std::chrono::milliseconds previous_ = pdf::detail::pageWait();
};

using pdffixtures::HeldWorker;

unsigned renders(const pdf::Document& document) {
    return document.state()->renderCount.load();
}

// Nothing waits for the worker.
bool idle(const pdf::Document& document) {
    auto& state = *document.state();
    std::lock_guard lock(state.renderMutex);
    return state.queue.empty() && !state.running;
}

bool samePixels(const ui::Image& a, const ui::Image& b) {
    const auto &one = a.bitmap(), &other = b.bitmap();
    if (one.width() != other.width() || one.height() != other.height()) {
        return false;
    }
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!(one.pixel(x, y) == other.pixel(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Draws the page into a small image, as a view would.
void drawPage(const pdf::Page& page, const std::function<void()>& whenLate) {
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    ui::GraphicsImageRenderer(ui::Size{60, 80}, format).image([&](ui::GraphicsContext& context) {
        context.scaleBy(0.1, 0.1);
        page.draw(pdf::DisplayBox::cropBox, context, whenLate);
    });
}

double secondsOf(const std::function<void()>& work) {
    auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Scrolling in small steps draws each page the worker drew at that scale from the kept rendering: the worker draws
// the pages shown, once each, and a frame of kept pages is the frame drawn first.
TEST(PdfView, ScrollingDrawsEachPageShownOnce) {
    PageWait wait(std::chrono::seconds(10));
    auto document = pdf::Document::create(pdffixtures::numberedTermsPages(30));
    ASSERT_TRUE(document);
    auto view = pdf::View::create(ui::Rect(0, 0, 300, 500));
    view->setAutoScales(true);
    view->setDocument(document);
    view->layoutIfNeeded();
    auto before = renders(*document);
    auto first = ui::renderToImage(*view, 2);
    ASSERT_TRUE(first);
    std::set<int> shown;
    for (int frame = 0; frame <= 60; ++frame) {
        view->scrollView()->setContentOffset({0, frame * 13.3});
        ASSERT_TRUE(ui::renderToImage(*view, 2));
        for (double y : {0.0, 250.0, 499.0}) {
            shown.insert(view->page(ui::Point{150, y}, true)->index());
        }
    }
    EXPECT_GE(shown.size(), 4u);
    EXPECT_EQ(renders(*document) - before, shown.size());
    view->scrollView()->setContentOffset({0, 0});
    auto again = ui::renderToImage(*view, 2);
    ASSERT_TRUE(again);
    EXPECT_TRUE(samePixels(*again, *first)) << "drawn from the kept pages as they were drawn";
    EXPECT_EQ(renders(*document) - before, shown.size());
}

// A page larger on screen than the whole-page budget is drawn in tiles, only those that show, and those too are
// drawn again from what was kept.
TEST(PdfView, ALargePageIsDrawnInTheTilesThatShow) {
    PageWait wait(std::chrono::seconds(10));
    auto document = pdf::Document::create(pdffixtures::numberedTermsPages(2));
    ASSERT_TRUE(document);
    auto view = pdf::View::create(ui::Rect(0, 0, 300, 500));
    view->setDocument(document);
    view->setScaleFactor(4);
    view->layoutIfNeeded();
    auto before = renders(*document);
    auto frame = ui::renderToImage(*view, 2);
    ASSERT_TRUE(frame);
    // 600 × 1000 pixels of a page 4 800 pixels wide: at most 3 × 3 tiles of 512.
    auto tiles = renders(*document) - before;
    EXPECT_GE(tiles, 4u);
    EXPECT_LE(tiles, 9u);
    // The page's text ("Terms") is in the top left tiles.
    int dark = 0;
    for (int y = 0; y < 1000; y += 2) {
        for (int x = 0; x < 600; x += 2) {
            dark += frame->bitmap().pixel(x, y).red < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100);
    view->scrollView()->setContentOffset({10, 10});
    ASSERT_TRUE(ui::renderToImage(*view, 2));
    view->scrollView()->setContentOffset({0, 0});
    auto again = ui::renderToImage(*view, 2);
    ASSERT_TRUE(again);
    EXPECT_TRUE(samePixels(*again, *frame));
    EXPECT_LE(renders(*document) - before, tiles + 6);
}

// At a new scale the page drawn before stands in, scaled, while the worker draws it anew; a draw waits for a
// rendering once, and the next frames do not wait for it again.
TEST(PdfView, AtANewScaleTheOldRenderingStandsInAndTheWaitIsPaidOnce) {
    PageWait wait(std::chrono::seconds(10));
    auto document = pdf::Document::create(pdffixtures::numberedTermsPages(1));
    ASSERT_TRUE(document);
    auto view = pdf::View::create(ui::Rect(0, 0, 300, 500));
    view->setDocument(document);
    view->setScaleFactor(0.4);
    view->layoutIfNeeded();
    ASSERT_TRUE(ui::renderToImage(*view, 1));
    auto inkOf = [](const ui::Image& image) {
        int dark = 0;
        for (int y = 0; y < 500; ++y) {
            for (int x = 0; x < 300; ++x) {
                dark += image.bitmap().pixel(x, y).red < 100 ? 1 : 0;
            }
        }
        return dark;
    };
    pdf::detail::setPageWait(std::chrono::milliseconds(400));
    HeldWorker held(*document);
    view->setScaleFactor(0.45);
    std::shared_ptr<ui::Image> frame;
    double first = secondsOf([&] { frame = ui::renderToImage(*view, 1); });
    ASSERT_TRUE(frame);
    EXPECT_GE(first, 0.35) << "the short wait";
    EXPECT_GT(inkOf(*frame), 200) << "the page drawn before, not a grey page";
    double second = secondsOf([&] { frame = ui::renderToImage(*view, 1); });
    EXPECT_LT(second, 0.3) << "no second wait for the same rendering";
    auto before = renders(*document);
    held.release();
    ASSERT_TRUE(dispatch::runMainUntil([&] { return idle(*document); }, dispatch::Seconds(10)));
    frame = ui::renderToImage(*view, 1);
    EXPECT_EQ(renders(*document), before) << "the new scale's page is kept";
    EXPECT_GT(inkOf(*frame), 200);
}

// Jobs of pages that no view asked for in its last two drawing passes are dropped, not drawn: a fast scroll through
// many pages leaves the worker only the pages shown at its end. Those who waited for them hear of it.
TEST(PdfView, PagesScrolledPastBeforeTheWorkerDrewThemAreDropped) {
    PageWait wait(std::chrono::milliseconds(0));
    auto document = pdf::Document::create(pdffixtures::numberedTermsPages(12));
    ASSERT_TRUE(document);
    auto before = renders(*document);
    int told = 0;
    {
        HeldWorker held(*document);
        for (int index = 0; index < 12; ++index) {
            document->beginDrawingPass();
            drawPage(*document->page(index), [&] { ++told; });
        }
    }
    ASSERT_TRUE(dispatch::runMainUntil([&] { return told == 12 && idle(*document); }, dispatch::Seconds(10)));
    // The job that was with the worker when it stopped, and the pages of the last two passes.
    EXPECT_LE(renders(*document) - before, 3u);
    EXPECT_GE(renders(*document) - before, 2u);
}

// Laid out in a window, a new document's view and thumbnail strip ask for the pages and thumbnails they show, at the
// scale they are drawn at, before anything draws: the worker draws them while the rest of the screen is laid out and
// drawn, and the draw finds every one of them ready.
TEST(PdfView, AskForWhatTheyShowAsTheyAreLaidOut) {
    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    auto window = ui::Window::create(ui::Rect(0, 0, 360, 480));
    window->setScale(2);
    auto [view, thumbnails] = ViewWithThumbnails(*window, document);
    window->layoutIfNeeded();
    ASSERT_TRUE(dispatch::runMainUntil([&] { return idle(*document); }, dispatch::Seconds(20)));
    // The first page and the top of the second; three thumbnails.
    EXPECT_EQ(renders(*document), 5u);
    auto shown = ui::renderToImage(*window, 2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(renders(*document), 5u) << "drawn again when shown";
    // Laid out again, nothing is asked for again.
    view->setNeedsLayout();
    thumbnails->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_TRUE(idle(*document));
}

} // namespace
