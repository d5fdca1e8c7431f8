/*
 * Draws small scenes through a renderer's callback, then reads single pixels of the finished
 * bitmap, so a rule about colour, blending, layers, clipping or stroking is checked by its effect
 * on the raster. Most scenes go through one helper at scale 1, where a point and a pixel coincide
 * and coordinates can be compared directly. The geometry is chosen so that a checked pixel lies
 * well inside or outside the painted area, and the few that an edge crosses get a tolerance or a
 * threshold.
 */
#include "ui/GraphicsImageRenderer.h"

#include <gtest/gtest.h>
#include <numbers>

using ui::BezierPath;
using ui::BlendMode;
using ui::Color;
using ui::GraphicsContext;
using ui::GraphicsImageRenderer;
using ui::Rect;
using Pixel = ui::Bitmap::Pixel;

namespace {

constexpr Pixel clearPixel{0, 0, 0, 0};
constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};

// At the default scale of 1 a rect's coordinates are also its pixel indices. The callback runs
// before this returns, so callers may capture their locals by reference.
std::shared_ptr<ui::Image> render(ui::Size size, const std::function<void(GraphicsContext&)>& draw, double scale = 1) {
    return GraphicsImageRenderer(size, {.scale = scale}).image(draw);
}

} // namespace

TEST(GraphicsImageRenderer, FillsARectAtTheFormatScale) {
    auto image = render(
        {10, 10},
        [](GraphicsContext& context) {
            context.setFillColor(Color::rgba(1, 0, 0));
            context.fill(Rect(2, 3, 4, 5));
        },
        2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (ui::Size{10, 10}));
    const auto& bitmap = image->bitmap();
    ASSERT_EQ(bitmap.width(), 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Scale 2 doubles the rect: x from 2 to 6 becomes pixels 4 to 11, and y from 3 to 8
            // becomes 6 to 15. The upper bounds are exclusive.
            bool inside = x >= 4 && x < 12 && y >= 6 && y < 16;
            ASSERT_EQ(bitmap.pixel(x, y), inside ? red : clearPixel) << x << "," << y;
        }
    }
}

TEST(GraphicsImageRenderer, OpaqueCanvasStartsBlackAndDynamicColoursFollowTheTraits) {
    Color dynamic = Color::dynamic(Color::rgba(1, 0, 0), Color::rgba(0, 0, 1));
    auto opaque = GraphicsImageRenderer({2, 1}, {.scale = 1, .opaque = true}).image([&](GraphicsContext& context) {
        context.setFillColor(dynamic);
        // Pixel 0 stays unpainted on purpose, so its opaque black can come from nothing but the
        // canvas.
        context.fill(Rect(1, 0, 1, 1));
    });
    EXPECT_TRUE(opaque->bitmap().isOpaque());
    EXPECT_EQ(opaque->bitmap().pixel(0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(opaque->bitmap().pixel(1, 0), red);
    ui::TraitCollection dark;
    dark.userInterfaceStyle = ui::UserInterfaceStyle::dark;
    // The dark traits hold from here to the end of the test body. The render must come after this
    // line, because the dynamic colour takes its second value when it is drawn under them.
    ui::ScopedTraitCollection scope(dark);
    auto inDark = render({1, 1}, [&](GraphicsContext& context) {
        context.setFillColor(dynamic);
        context.fill(Rect(0, 0, 1, 1));
    });
    EXPECT_EQ(inDark->bitmap().pixel(0, 0), blue);
}

TEST(GraphicsImageRenderer, SourceAtopTintsOnlyWhereTheImageIs) {
    // The tinting the framework does: draw the image in a layer, then fill over it with source-atop.
    auto shape = render({4, 4}, [](GraphicsContext& context) {
        context.setFillColor(Color::rgba(0, 1, 0, 0.5));
        context.fill(Rect(0, 0, 2, 4));
    });
    auto tinted = render({4, 4}, [&](GraphicsContext& context) {
        context.setBlendMode(BlendMode::normal);
        context.setAlpha(1);
        // The layer starts empty, so the source-atop fill sees the alpha of the shape alone and
        // not whatever the context held before.
        context.beginTransparencyLayer();
        context.setFillColor(Color::rgba(0, 0, 1));
        shape->draw(context, Rect(0, 0, 4, 4));
        context.setBlendMode(BlendMode::sourceAtop);
        context.fill(Rect(0, 0, 4, 4));
        context.endTransparencyLayer();
    });
    // Source-atop keeps the alpha underneath and replaces the colour where the source is opaque.
    // Blue reads 255 although the alpha is about 128, so pixel() reports colour that is not
    // multiplied by alpha.
    EXPECT_EQ(tinted->bitmap().pixel(0, 0).blue, 255);
    EXPECT_EQ(tinted->bitmap().pixel(0, 0).green, 0);
    EXPECT_NEAR(tinted->bitmap().pixel(1, 3).alpha, 128, 1);
    EXPECT_EQ(tinted->bitmap().pixel(3, 3), clearPixel);
}

TEST(GraphicsImageRenderer, LayersCompositeWithTheAlphaInEffectAtTheirStart) {
    auto image = render({2, 1}, [](GraphicsContext& context) {
        // The alpha must be set before the layer begins. Both fills are then opaque inside the
        // layer, and the finished layer is composited once at 0.5. Were each fill drawn at 0.5,
        // the left pixel would reach 0.75, or about 191, while the right one stayed at 128.
        context.setAlpha(0.5);
        context.beginTransparencyLayer();
        context.setFillColor(Color::rgba(1, 0, 0));
        context.fill(Rect(0, 0, 2, 1));
        context.fill(Rect(0, 0, 1, 1)); // overlapping fills inside a layer do not add up
        context.endTransparencyLayer();
    });
    EXPECT_NEAR(image->bitmap().pixel(0, 0).alpha, 128, 1);
    EXPECT_EQ(image->bitmap().pixel(0, 0), image->bitmap().pixel(1, 0));
}

TEST(GraphicsImageRenderer, ClippingToPathsAndMasks) {
    auto clipped = render({4, 4}, [](GraphicsContext& context) {
        // The clip can be widened again only by restoring a saved state, so the save has to come
        // before it.
        context.saveGState();
        context.clip(*BezierPath::rect(Rect(0, 0, 2, 2)));
        context.setFillColor(Color::rgba(1, 0, 0));
        context.fill(Rect(0, 0, 4, 4));
        context.restoreGState();
        context.setFillColor(Color::rgba(0, 0, 1));
        context.fill(Rect(3, 3, 1, 1)); // the clip ended with the state
    });
    EXPECT_EQ(clipped->bitmap().pixel(1, 1), red);
    EXPECT_EQ(clipped->bitmap().pixel(2, 2), clearPixel);
    EXPECT_EQ(clipped->bitmap().pixel(3, 3), blue);

    // A mask whose top row is opaque: laid out bottom-up, it lets paint through in the bottom row.
    auto mask = render({2, 2}, [](GraphicsContext& context) { context.fill(Rect(0, 0, 2, 1)); });
    auto masked = render({2, 2}, [&](GraphicsContext& context) {
        context.saveGState();
        context.clipToMask(Rect(0, 0, 2, 2), *mask);
        context.setFillColor(Color::rgba(1, 0, 0));
        context.fill(Rect(0, 0, 2, 2));
        context.restoreGState();
    });
    EXPECT_EQ(masked->bitmap().pixel(0, 0), clearPixel);
    EXPECT_EQ(masked->bitmap().pixel(0, 1), red);
    // Flipping the context first, as callers do, shows the mask upright.
    auto flipped = render({2, 2}, [&](GraphicsContext& context) {
        // These two calls map y to 2 - y, which moves the row the mask lets through from y 1 back
        // to y 0. The order matters: scaling first would send the drawing to negative y, off the
        // canvas.
        context.translateBy(0, 2);
        context.scaleBy(1, -1);
        context.clipToMask(Rect(0, 0, 2, 2), *mask);
        context.setFillColor(Color::rgba(1, 0, 0));
        context.fill(Rect(0, 0, 2, 2));
    });
    EXPECT_EQ(flipped->bitmap().pixel(0, 0), red);
    EXPECT_EQ(flipped->bitmap().pixel(0, 1), clearPixel);
}

TEST(GraphicsImageRenderer, StrokesUseLineSettingsAndTransforms) {
    auto image = render({20, 20}, [](GraphicsContext& context) {
        // Together with the rotation this maps (x, y) to (10 - y, x), so the path from (0, 0) to
        // (20, 0) runs down the canvas at x 10. Dashes of 5 paint y 0 to 5 and 10 to 15 and leave
        // the rest bare.
        context.translateBy(10, 0);
        context.rotate(std::numbers::pi / 2); // x now points down
        auto path = BezierPath::create();
        path->moveTo({0, 0});
        path->addLineTo({20, 0});
        path->lineWidth = 4;
        path->dashPattern = {5, 5};
        context.setStrokeColor(Color::rgba(0, 0, 1));
        context.stroke(*path);
    });
    const auto& bitmap = image->bitmap();
    EXPECT_EQ(bitmap.pixel(9, 2), blue);       // first dash, along the vertical line at x 10
    EXPECT_EQ(bitmap.pixel(9, 7), clearPixel); // the gap
    EXPECT_EQ(bitmap.pixel(11, 12), blue);     // second dash; width 4 covers x 8 to 12
    EXPECT_EQ(bitmap.pixel(13, 12), clearPixel);
}

TEST(GraphicsImageRenderer, ContextLineSettingsApplyToPathStrokes) {
    // A chevron as the arrow views draw it: context line width 4, round caps and joins.
    auto image = render({16, 24}, [](GraphicsContext& context) {
        context.setLineWidth(4);
        context.setLineCap(ui::LineCap::round);
        context.setLineJoin(ui::LineJoin::round);
        context.setStrokeColor(Color::rgba(0, 0, 1));
        auto path = BezierPath::create();
        path->moveTo({12, 4});
        path->addLineTo({4, 12});
        path->addLineTo({12, 20});
        // strokePath takes width, caps and joins from the context, where stroke in the test above
        // uses those of the path.
        context.strokePath(*path);
    });
    const auto& bitmap = image->bitmap();
    EXPECT_EQ(bitmap.pixel(4, 12), blue);
    EXPECT_EQ(bitmap.pixel(3, 12), blue);
    // The threshold tells the joins apart: a bevel would end near x 2.6 and cover less than half
    // of this pixel, while a miter would run on to about x 1.2 and touch the next one.
    EXPECT_GT(bitmap.pixel(2, 12).alpha, 128); // the round join reaches two points past the corner
    EXPECT_EQ(bitmap.pixel(1, 12), clearPixel);
    // The cap covers just part of this pixel, so its colour is checked and not its alpha. A butt
    // cap would miss it.
    EXPECT_EQ(bitmap.pixel(12, 2).blue, 255); // and the round cap past the end
    EXPECT_EQ(bitmap.pixel(14, 12), clearPixel);
}
