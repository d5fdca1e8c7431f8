/*
 * Checks pixel by pixel how images are tinted, cached and shown, and how a dashed separator is
 * drawn. Tinting fills an image's alpha with one colour at a given scale; the image view takes its
 * colour from its tint and its scale from the window it is in, and the cache keeps drawn results
 * by image, colour and scale. The cache is shared by the whole process, so tests that use it empty
 * it when they finish.
 */
#include "Pollaris/Common/Views/PLQSeparatorView.h"
#include "Pollaris/Common/Views/PLQTintedImageCache.h"
#include "Pollaris/Common/Views/PLQTintedImageView.h"
#include "ViewsTestSupport.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace pollaris;
using Pixel = ui::Bitmap::Pixel;

namespace {

// Colours are stored straight, not multiplied by alpha: halfGreen keeps green at 255 with alpha
// 128.
constexpr Pixel red{255, 0, 0, 255}, halfGreen{0, 255, 0, 128}, none{0, 0, 0, 0};

// Left column opaque red, middle half-transparent green, right column transparent.
std::shared_ptr<ui::Image> sample() {
    // Each call makes a new image object with the same pixels. Tests that depend on identity keep
    // one in a variable.
    return viewstest::imageFromPixels(3, 1, {red, halfGreen, none});
}

// The display scale is overridden so that results do not depend on the machine's screen.
std::shared_ptr<uitest::TestWindow> windowAtScale(double scale) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 100, 100));
    auto traits = ui::TraitCollection::current();
    traits.displayScale = scale;
    window->setOverrideTraitCollection(traits);
    return window;
}

TEST(PLQImageByTintingImage, PaintsTheTintWhereTheImageHasAlphaAtTheScale) {
    auto tinted = PLQImageByTintingImage(sample(), ui::Color::rgba(0, 0, 1), 1);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->bitmap().pixel(0, 0), (Pixel{0, 0, 255, 255}));
    // Small differences are allowed for rounding in 8-bit blending, but green must be exactly 0:
    // nothing of the source colour may show through.
    auto half = tinted->bitmap().pixel(1, 0);
    EXPECT_NEAR(half.alpha, 128, 2) << "the image's alpha is kept";
    EXPECT_NEAR(half.blue, 255, 3);
    EXPECT_EQ(half.green, 0);
    EXPECT_EQ(tinted->bitmap().pixel(2, 0).alpha, 0);

    // Doubling the scale leaves the size in points alone and doubles the pixels each way, from 3 x
    // 1 to 6 x 2.
    auto sharper = PLQImageByTintingImage(sample(), ui::Color::rgba(0, 0, 1), 2);
    ASSERT_TRUE(sharper);
    EXPECT_EQ(sharper->scale(), 2);
    EXPECT_EQ(sharper->size(), sample()->size());
    EXPECT_EQ(sharper->bitmap().width(), 6);
    EXPECT_EQ(sharper->bitmap().height(), 2);
    // A zero scale, a missing colour and a missing image each give no image at all.
    EXPECT_FALSE(PLQImageByTintingImage(sample(), ui::Color::rgba(0, 0, 1), 0));
    EXPECT_FALSE(PLQImageByTintingImage(sample(), std::nullopt, 2));
    EXPECT_FALSE(PLQImageByTintingImage(nullptr, ui::Color::rgba(0, 0, 1), 2));
}

TEST(PLQTintedImageCache, EqualKeysMadeAnewDrawOnceAndMissesStoreNothing) {
    auto& cache = PLQTintedImageCache::sharedCache();
    // The counts below are exact, so entries left by other tests have to go first.
    cache.removeAllObjects();
    auto image = sample();
    auto first = cache.tintedImageForImage(image, ui::Color::rgba(0, 0, 1), 2);
    // Scales 0.005 apart make equal keys, so 2.005 finds the image drawn for 2, while 2.02 is too
    // far away and is drawn separately.
    auto second = cache.tintedImageForImage(image, ui::Color::rgba(0, 0, 1), 2.005);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second) << "found under an equal key, not drawn again";
    EXPECT_NE(cache.tintedImageForImage(image, ui::Color::rgba(0, 0, 1), 2.02), first);
    // Equal pixels are not enough: the key goes by the image object. That makes three entries, for
    // 2, for 2.02 and for this second image.
    EXPECT_NE(cache.tintedImageForImage(sample(), ui::Color::rgba(0, 0, 1), 2), first) << "another image object";
    EXPECT_EQ(cache.count(), 3u);
    // A scale of 0 cannot be drawn, and the failure must not take up an entry.
    EXPECT_FALSE(cache.tintedImageForImage(image, ui::Color::rgba(0, 0, 1), 0));
    EXPECT_EQ(cache.count(), 3u);
    PLQTintedImageCache::cacheImage(image, ui::Color::rgba(1, 0, 0), 3);
    EXPECT_EQ(cache.count(), 4u);
    EXPECT_TRUE(PLQTintedImageCacheKey(image, std::nullopt, 1) == PLQTintedImageCacheKey(image, std::nullopt, 1.005));
    EXPECT_FALSE(PLQTintedImageCacheKey(image, std::nullopt, 1) == PLQTintedImageCacheKey(image, std::nullopt, 1.02));
    cache.removeAllObjects();
}

// The image's own mode comes first: alwaysOriginal is never tinted and alwaysTemplate is tinted
// even with the setting off. The setting decides for automatic images alone.
TEST(PLQTintedImageView, RenderingModesDecideWhatIsTinted) {
    struct Case {
        ui::Image::RenderingMode mode;
        bool shouldApplyTint;
        bool tinted;
    };
    using Mode = ui::Image::RenderingMode;
    for (auto c : {Case{Mode::alwaysOriginal, true, false}, Case{Mode::automatic, false, false},
                   Case{Mode::automatic, true, true}, Case{Mode::alwaysTemplate, false, true}}) {
        // Packs both inputs into one number: the mode's value in the tens, the setting in the
        // units.
        SCOPED_TRACE(int(c.mode) * 10 + c.shouldApplyTint);
        auto window = windowAtScale(2);
        auto view = PLQTintedImageView::create();
        view->setTintColor(ui::Color::rgba(0, 0, 1));
        window->addSubview(view);
        view->setShouldApplyTint(c.shouldApplyTint);
        auto image = sample()->withRenderingMode(c.mode);
        view->setImage(image);
        EXPECT_EQ(view->originalImage(), image);
        ASSERT_TRUE(view->displayedImage());
        auto shown = view->displayedImage()->bitmap().pixel(0, 0);
        EXPECT_EQ(shown, c.tinted ? (Pixel{0, 0, 255, 255}) : red);
        if (!c.tinted) {
            EXPECT_EQ(view->image(), image) << "shown unchanged";
        }
    }
}

// The image is already in place and on screen when the setting changes, so the view must redraw by
// itself, without a new image or window.
TEST(PLQTintedImageView, AnAutomaticImageIsTintedAtOnceWhenTheSettingIsTurnedOn) {
    auto window = windowAtScale(2);
    auto view = PLQTintedImageView::create(sample());
    view->setTintColor(ui::Color::rgba(0, 0, 1));
    window->addSubview(view);
    EXPECT_EQ(view->displayedImage()->bitmap().pixel(0, 0), red);
    view->setShouldApplyTint(true);
    EXPECT_EQ(view->displayedImage()->bitmap().pixel(0, 0), (Pixel{0, 0, 255, 255}));
}

// A template image needs the window's scale before it can be drawn, so image() is empty until the
// view is added to one.
TEST(PLQTintedImageView, WithoutAWindowItShowsNothingUntilItMovesIntoOne) {
    auto view = PLQTintedImageView::create();
    auto image = sample()->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
    view->setImage(image);
    EXPECT_FALSE(view->image());
    auto window = windowAtScale(2);
    window->addSubview(view);
    EXPECT_TRUE(view->image());
    EXPECT_EQ(view->appliedScaleFactor(), 2);

    auto second = viewstest::imageFromPixels(1, 1, {red})->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
    view->setImage(second);
    EXPECT_EQ(view->image(), second) << "a second image is shown, tinted, with tint and window unchanged";
}

TEST(PLQTintedImageView, DrawsAgainOnlyForAnotherColourOrAScaleMoreThanAHundredthAway) {
    auto view = PLQTintedImageView::create();
    // With caching on, the same pointer may come from the view or from the cache; either way
    // nothing was drawn again.
    view->setEnableTintedImageCaching(true);
    view->setTintColor(ui::Color::rgba(0, 0, 1));
    auto atTwo = windowAtScale(2);
    atTwo->addSubview(view);
    view->setImage(sample()->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate));
    auto drawn = view->tintedImage();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->scale(), 2);

    view->setTintColor(ui::Color::rgba(0, 0, 1));
    // Called directly, so the view handles a colour notice even if setting an equal colour sends
    // none.
    view->tintColorDidChange();
    EXPECT_EQ(view->tintedImage(), drawn) << "an equal colour";
    // Adding the view to another window moves it there, which changes its scale from 2 to 2.005,
    // within the hundredth allowed. The next window, at 2.02, is beyond it.
    auto nearly = windowAtScale(2.005);
    nearly->addSubview(view);
    EXPECT_EQ(view->tintedImage(), drawn) << "a scale 0.005 away";
    auto further = windowAtScale(2.02);
    further->addSubview(view);
    EXPECT_NE(view->tintedImage(), drawn);
    EXPECT_DOUBLE_EQ(view->appliedScaleFactor(), 2.02);
    drawn = view->tintedImage();
    view->setTintColor(ui::Color::rgba(1, 0, 0));
    EXPECT_NE(view->tintedImage(), drawn);
    EXPECT_EQ(view->image()->bitmap().pixel(0, 0), red);
    PLQTintedImageCache::sharedCache().removeAllObjects();
}

TEST(PLQTintedImageView, AnAnimatedImageLosesOnlyItsUndrawableFrame) {
    for (bool caching : {false, true}) {
        SCOPED_TRACE(caching);
        // A point size far beyond any bitmap: no canvas can be made for it.
        auto huge = viewstest::imageFromPixels(1, 1, {red}, 0.00001);
        // At scale 0.00001 one pixel spans 100,000 points, which would need 200,000 pixels a side
        // in a window of scale 2. That frame is dropped and the other two keep the full 1.5
        // seconds.
        auto animated = ui::Image::animated({sample(), huge, sample()}, 1.5)
                            ->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
        auto window = windowAtScale(2);
        auto view = PLQTintedImageView::create();
        view->setEnableTintedImageCaching(caching);
        view->setTintColor(ui::Color::rgba(0, 0, 1));
        window->addSubview(view);
        view->setImage(animated);
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->images().size(), 2u);
        EXPECT_EQ(view->image()->duration(), 1.5);
        EXPECT_EQ(view->image()->images()[0]->bitmap().pixel(0, 0), (Pixel{0, 0, 255, 255}));
    }
    PLQTintedImageCache::sharedCache().removeAllObjects();
}

TEST(PLQTintedImageView, ATemplateImageInATintedViewRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 40, 40));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto view = PLQTintedImageView::create();
    view->setFrame({8, 8, 24, 24});
    view->setTintColor(ui::Color::systemOrange());
    window->addSubview(view);
    std::vector<Pixel> ring;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Draws a square outline with one diagonal. Six pixels at scale 0.25 make 24 points,
            // the size of the view's frame, so each pixel covers 4 x 4 points. The dark grey does
            // not matter, as a template image gives just its alpha.
            bool edge = x == 0 || y == 0 || x == 5 || y == 5;
            ring.push_back(edge || x == y ? Pixel{20, 20, 20, 255} : none);
        }
    }
    view->setImage(
        viewstest::imageFromPixels(6, 6, ring, 0.25)->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate));
    viewstest::expectMatchesLightAndDarkReferences(*window, "tinted-image");
}

TEST(PLQSeparatorView, DrawsATwoPointDashedLineInItsTint) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 10, 16));
    auto separator = std::make_shared<PLQSeparatorView>(ui::Rect(0, 0, 10, 16));
    window->addSubview(separator);
    EXPECT_FALSE(separator->isOpaque());
    separator->setTintColor(ui::Color::rgba(1, 0, 0));
    // Checked before rendering, so that the request for a redraw can only come from the steps
    // above.
    EXPECT_TRUE(separator->needsDisplay());
    auto image = ui::renderToImage(*separator);
    auto at = [&](int x, int y) { return image->bitmap().pixel(x, y); };
    // Columns 0 and 1 are painted and column 2 is clear, which shows the width of two points. Down
    // the line, row 1 is painted, row 5 falls in a gap and row 9 is in the next dash.
    EXPECT_EQ(at(0, 1), red);
    EXPECT_EQ(at(1, 1), red);
    EXPECT_EQ(at(2, 1).alpha, 0);
    EXPECT_EQ(at(0, 5).alpha, 0) << "the gap of the dash";
    EXPECT_EQ(at(0, 9), red);
}

} // namespace
