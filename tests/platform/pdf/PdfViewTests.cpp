#include "PdfFixtures.h"

#include "pdf/View.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/TouchDelivery.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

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
    PdfViewScene scene;
    auto& view = *scene.view;
    EXPECT_DOUBLE_EQ(view.scaleFactorForSizeToFit(), 0.5); // 300 points for a page 600 wide
    view.setScaleFactor(2);
    view.sizeToFit();
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 0.5);
    view.setScaleFactor(0.01);
    EXPECT_DOUBLE_EQ(view.scaleFactor(), view.minScaleFactor());

    view.setDisplayMode(pdf::DisplayMode::singlePage);
    EXPECT_DOUBLE_EQ(view.scaleFactorForSizeToFit(), 0.5); // min(300 / 600, 500 / 800)
    view.setAutoScales(true);
    view.setFrame(ui::Rect(0, 0, 300, 200));
    view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 0.25);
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
    auto view = pdf::View::create(ui::Rect(0, 0, 300, 480));
    auto thumbnails = pdf::ThumbnailView::create(ui::Rect(300, 0, 60, 480));
    screen->addSubview(view);
    screen->addSubview(thumbnails);
    view->setAutoScales(true);
    view->setDocument(document);
    thumbnails->setPdfView(view);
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
        dark += pixel.alpha > 0 && pixel.red < 128 ? 1 : 0;
    }
    EXPECT_EQ(dark, pdf::View::maxPagesDrawn);
}

// A hundred thousand pages are laid out from their sizes alone; a page is made when it is shown.
TEST(PdfView, LaysOutAHundredThousandPages) {
    constexpr int pages = 100000;
    auto document = pdf::Document::create(pdffixtures::sharedContentPages(pages, {100, 50}, "0 g 0 0 10 10 re f"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), pages);
    auto view = pdf::View::create(ui::Rect(0, 0, 200, 400));
    view->setAutoScales(true);
    view->setDocument(document);
    view->layoutIfNeeded();
    EXPECT_EQ(view->scaleFactor(), 2);
    EXPECT_EQ(view->documentView()->bounds().height(),
              2 * (pages * (50 + pdf::View::pageSpacing) - pdf::View::pageSpacing));
    view->go(document->page(pages - 1));
    EXPECT_EQ(view->currentPage(), document->page(pages - 1));
    EXPECT_EQ(view->page(ui::Point{100, 399}, false), document->page(pages - 1));
}

} // namespace
