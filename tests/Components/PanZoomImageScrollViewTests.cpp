/*
 * Pins down how an image view that pans and zooms derives its zoom range from the image and its
 * own size, keeps the image centred, and answers a double tap. The fixture puts a 400 by 400 view
 * in a window under a manual clock, so tap timing and zoom animation move only when a test
 * advances them. Setting an image on a sized view fits it at once, while a view without a size has
 * to be configured again after it gets a frame.
 */
#include "Components/PanZoomImageScrollView.h"
#include "dispatch/Clock.h"
#include "support/ViewTestSupport.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

using brivant::PanZoomImageScrollView;

namespace {

// Scale 1 makes the image's size in points equal its pixels, so the zoom factors below follow
// directly from the numbers passed in.
std::shared_ptr<ui::Image> image(double width, double height) {
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return ui::GraphicsImageRenderer({width, height}, format).image([&](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::white());
        context.fill({0, 0, width, height});
    });
}

// A 400 by 400 view in a window.
class PanZoom : public ::testing::Test {
protected:
    void SetUp() override {
        window->addSubview(view);
        view->setFrame({0, 0, 400, 400});
        window->layoutIfNeeded();
    }

    // Declared before useClock, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the override ends while the clock still exists.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 400, 400});
    std::shared_ptr<PanZoomImageScrollView> view = PanZoomImageScrollView::create();
};

} // namespace

TEST_F(PanZoom, IsSetUpAsItsOwnDelegateOnBlack) {
    EXPECT_EQ(view->delegate().get(), static_cast<ui::ScrollViewDelegate*>(view.get()));
    EXPECT_EQ(view->imageView()->superview().get(), view.get());
    EXPECT_EQ(view->backgroundColor(), ui::Color::black());
    EXPECT_FALSE(view->showsHorizontalScrollIndicator());
    EXPECT_FALSE(view->showsVerticalScrollIndicator());
    EXPECT_TRUE(view->alwaysBounceVertical() && view->alwaysBounceHorizontal() && view->bouncesZoom());
    EXPECT_EQ(view->decelerationRate(), ui::ScrollView::decelerationRateFast);
    EXPECT_EQ(view->contentInsetAdjustmentBehavior(), ui::ContentInsetAdjustmentBehavior::never);
    EXPECT_EQ(view->minimumZoomScale(), 1.0);
    EXPECT_EQ(view->maximumZoomScale(), 3.0);
}

TEST_F(PanZoom, AWideImageFitsAtTheMinimumAndSitsInTheMiddle) {
    view->setImage(image(1000, 500));
    // The smaller of 400/1000 and 400/500 wins, so the whole image fits. The maximum is three
    // times that, 1.2, and the fitted image is 200 high, leaving (400 - 200) / 2 = 100 above it.
    EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 0.4);
    EXPECT_DOUBLE_EQ(view->maximumZoomScale(), 1.2);
    EXPECT_DOUBLE_EQ(view->zoomScale(), 0.4);
    EXPECT_EQ(view->imageView()->frame(), ui::Rect(0, 100, 400, 200));

    view->setImage(nullptr); // only empties the image view
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 0.4);
    EXPECT_DOUBLE_EQ(view->maximumZoomScale(), 1.2);
}

TEST(PanZoomBeforeLayout, AnImageIsShownButFittedOnlyOnceAsked) {
    auto picture = image(200, 800);
    auto view = PanZoomImageScrollView::create(picture);
    EXPECT_EQ(view->image(), picture);
    EXPECT_EQ(view->minimumZoomScale(), 1.0);
    view->configureForImageSize(picture->size()); // still no size
    EXPECT_EQ(view->minimumZoomScale(), 1.0);

    view->setFrame({0, 0, 400, 400});
    view->configureForImageSize(picture->size());
    // Here the height decides: 400/800 = 0.5. The image becomes 100 wide, which leaves 150 on
    // either side.
    EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(view->zoomScale(), 0.5);
    EXPECT_EQ(view->imageView()->frame(), ui::Rect(150, 0, 100, 400)); // centred across
}

TEST_F(PanZoom, DoubleTapZoomsInOnThePointAndBackOut) {
    view->setImage(image(1000, 500));
    ui::TouchDelivery touches(window);
    touches.tap({100, 200});
    // The short gap lets the two taps count as one double tap; the full second after them lets the
    // zoom finish before it is read.
    clock.advance(std::chrono::milliseconds(100));
    touches.tap({100, 200});
    clock.advance(std::chrono::seconds(1));
    EXPECT_DOUBLE_EQ(view->zoomScale(), 1.2);
    // The tapped point, (250, 250) in the image, is in view at the larger zoom.
    const auto visible = view->convertTo(view->bounds(), view->imageView());
    // At zoom 0.4 the image starts 100 down, so the tap at (100, 200) falls on (100 / 0.4, 100 /
    // 0.4) = (250, 250).
    EXPECT_TRUE(visible.contains({250, 250})) << visible.minX() << " " << visible.minY();

    touches.tap({200, 200});
    clock.advance(std::chrono::milliseconds(100));
    touches.tap({200, 200});
    clock.advance(std::chrono::seconds(1));
    EXPECT_DOUBLE_EQ(view->zoomScale(), 0.4);
}
