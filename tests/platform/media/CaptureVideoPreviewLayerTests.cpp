/*
 * Tests the preview layer from a session's frames to the pixels on a screen, along with two
 * helpers: aspect fitting and the mapping from interface to video orientation. The layer tests
 * share one path: a scripted camera feeds a session, a layer is created on it, and starting the
 * session and moving the clock brings a frame that appears as the layer's contents. Orientation is
 * set on the layer's connection, not on the layer, and the tests let another frame fall due before
 * they look again. One test compares a whole rendered screen with a stored image.
 */
#include "MediaTestSupport.h"

#include "media/CaptureVideoPreviewLayer.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/View.h"
#include "ui/ViewRenderer.h"

#include <cstdlib>

using namespace media;

namespace {

const std::filesystem::path referenceDirectory = testsupport::sourcePath("tests/platform/media/reference");

class CaptureVideoPreviewLayerTest : public mediatest::CaptureTest {};

} // namespace

TEST(AspectRect, FitsTheAspectInsideTheRect) {
    struct Case {
        ui::Size aspect;
        ui::Rect bounds;
        ui::Rect expected;
    };
    const Case cases[] = {
        // A 4:3 camera on a portrait phone: the picture is turned, so the aspect is the format's height by width.
        {{3024, 4032}, {0, 0, 375, 812}, {0, 156, 375, 500}},
        // In landscape the aspect is not swapped.
        {{4032, 3024}, {0, 0, 812, 375}, {156, 0, 500, 375}},
        // The content rectangle of the template-inset example.
        {{3, 4}, {0, 0, 300, 400}, {0, 0, 300, 400}},
        {{2, 1}, {10, 20, 100, 100}, {10, 45, 100, 50}},
        {{1080, 1920}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // No aspect: nothing, at the centre.
        {{0, 480}, {0, 0, 100, 50}, {50, 25, 0, 0}},
    };
    // The smaller of the two scales wins and the rest is split evenly. For 3024 by 4032 in 375 by
    // 812 the width decides: the height is 375 * 4 / 3 = 500, and (812 - 500) / 2 = 156 is left
    // above. For 2:1 in the square at (10, 20) the height is 50 and y is 20 + 25 = 45, so the
    // origin of the bounds counts too.
    for (const auto& c : cases) {
        auto rect = makeRectWithAspectRatioInsideRect(c.aspect, c.bounds);
        EXPECT_NEAR(rect.minX(), c.expected.minX(), 1e-9);
        EXPECT_NEAR(rect.minY(), c.expected.minY(), 1e-9);
        EXPECT_NEAR(rect.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(rect.height(), c.expected.height(), 1e-9);
    }
}

TEST_F(CaptureVideoPreviewLayerTest, ShowsTheLatestFrameTurnedForItsConnection) {
    auto source = FrameSource::pattern({64, 48}, 10);
    auto session = makeSession({addCamera(source)}, {});
    auto layer = CaptureVideoPreviewLayer::create(session);
    ASSERT_TRUE(layer->connection());
    EXPECT_EQ(layer->connection()->videoOrientation(), CaptureVideoOrientation::portrait);
    // The connection exists as soon as the layer has a session, but there is no picture until
    // frames flow.
    EXPECT_FALSE(layer->contents());
    session->startRunning();
    advance(0.1);
    ASSERT_TRUE(layer->contents());
    // The source is 64 by 48; portrait, the default, turns it a quarter, so width and height
    // change places.
    EXPECT_EQ(layer->contents()->size(), (ui::Size{48, 64}));
    layer->connection()->setVideoOrientation(CaptureVideoOrientation::landscapeLeft);
    // Moves on by one frame interval at 10 frames a second, so that a frame falls due under the
    // new orientation.
    advance(0.1);
    EXPECT_EQ(layer->contents()->size(), (ui::Size{64, 48}));
    EXPECT_EQ(layer->connection()->isActive(), true);
    session->stopRunning();
    // Stopping leaves the connection in place but inactive; taking the session away below removes
    // both connection and picture.
    EXPECT_FALSE(layer->connection()->isActive());
    layer->setSession(nullptr);
    EXPECT_FALSE(layer->contents());
    EXPECT_FALSE(layer->connection());
}

TEST_F(CaptureVideoPreviewLayerTest, APictureOfTheSceneIsShownUpright) {
    // A portrait scene: the camera's landscape pixels hold it a quarter turned, the preview turns it back.
    auto source = FrameSource::images({mediatest::redTopScene(48, 64)}, 10);
    EXPECT_EQ(source->dimensions(), (VideoDimensions{64, 48})) << "the camera's own pixels lie landscape";
    auto session = makeSession({addCamera(source)}, {});
    auto layer = CaptureVideoPreviewLayer::create(session);
    session->startRunning();
    advance(0.1);
    ASSERT_TRUE(layer->contents());
    // The two points lie 4 in from opposite edges, well inside the red and blue halves, so that
    // blending along the border between them cannot matter.
    struct Case {
        CaptureVideoOrientation orientation;
        ui::Size size;
        ui::Point red, blue; // in points of the turned picture
    };
    const Case cases[] = {
        {CaptureVideoOrientation::portrait, {48, 64}, {24, 4}, {24, 60}},
        {CaptureVideoOrientation::portraitUpsideDown, {48, 64}, {24, 60}, {24, 4}},
        // Sideways, the camera's pixels as they lie (landscape right) or turned half round (left).
        {CaptureVideoOrientation::landscapeRight, {64, 48}, {4, 24}, {60, 24}},
        {CaptureVideoOrientation::landscapeLeft, {64, 48}, {60, 24}, {4, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        layer->connection()->setVideoOrientation(c.orientation);
        advance(0.1);
        auto shown = layer->contents();
        // Checked before drawing, because drawing into a rectangle of the expected size would
        // stretch a wrongly sized picture and hide the mistake.
        ASSERT_EQ(shown->size(), c.size);
        // With a scale of 1 the points of the cases are also pixel coordinates in the bitmap; at
        // 2, the point (24, 4) would lie at pixel (48, 8).
        ui::GraphicsImageRendererFormat onePixelAPoint;
        onePixelAPoint.scale = 1;
        auto upright = ui::GraphicsImageRenderer(c.size, onePixelAPoint).image([&](ui::GraphicsContext& context) {
            shown->draw(context, ui::Rect({0, 0}, c.size));
        });
        EXPECT_TRUE(mediatest::isRed(upright->bitmap().pixel(int(c.red.x), int(c.red.y))));
        EXPECT_FALSE(mediatest::isRed(upright->bitmap().pixel(int(c.blue.x), int(c.blue.y))));
    }
}

TEST_F(CaptureVideoPreviewLayerTest, ScreenWithAPreviewRendersAsTheReference) {
    auto session = makeSession({addCamera(FrameSource::pattern({64, 48}, 10))}, {});
    auto screen = ui::View::create({0, 0, 120, 200});
    screen->setBackgroundColor(ui::Color::black());
    auto preview = CaptureVideoPreviewLayer::create(session);
    preview->setVideoGravity(LayerVideoGravity::resizeAspect);
    // The turned picture is 3:4, so fitted into 100 by 180 it is 100 wide and about 133.3 high,
    // with bars of about 23.3 above and below.
    preview->setFrame({10, 10, 100, 180});
    screen->layer()->addSublayer(preview);
    session->startRunning();
    // The clock is moved by hand, so the same frame is showing in each run and the stored image
    // can match.
    advance(0.3);

    testsupport::expectMatchesReference(*screen, referenceDirectory, "camera-preview");
}

// An unknown interface orientation maps to no value instead of a default, so a caller can tell
// that there is nothing to set. Left and right keep their names here and are not swapped.
TEST(CaptureVideoOrientation, FollowsTheSceneAndLeavesAnUnknownOneAlone) {
    const std::pair<ui::InterfaceOrientation, std::optional<CaptureVideoOrientation>> cases[] = {
        {ui::InterfaceOrientation::unknown, std::nullopt},
        {ui::InterfaceOrientation::portrait, CaptureVideoOrientation::portrait},
        {ui::InterfaceOrientation::portraitUpsideDown, CaptureVideoOrientation::portraitUpsideDown},
        {ui::InterfaceOrientation::landscapeLeft, CaptureVideoOrientation::landscapeLeft},
        {ui::InterfaceOrientation::landscapeRight, CaptureVideoOrientation::landscapeRight},
    };
    for (const auto& [scene, connection] : cases) {
        EXPECT_EQ(captureVideoOrientation(scene), connection) << static_cast<int>(scene);
    }
}
