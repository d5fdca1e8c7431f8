#include "Components/ImageHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using brivant::coloredImage;
using brivant::resized;
using brivant::resizedToNumberOfBytes;
using brivant::scaledAndCroppedToSquare;
using ui::Bitmap;
using ui::GraphicsImageRendererFormat;
using ui::Image;
using ui::Size;

namespace {

// Pixels that PNG cannot compress much, so each smaller copy encodes to fewer bytes.
std::shared_ptr<Image> noise(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    std::uint32_t state = 12345;
    for (auto& byte : rgba) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    return Image::create(*Bitmap::fromRGBA(width, height, rgba.data(), static_cast<std::size_t>(width * 4)));
}

// Each column its own colour: red and blue count the column, green the row.
std::shared_ptr<Image> columns(int width, int height, double scale) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x % 256);
            p[1] = static_cast<std::uint8_t>(y % 256);
            p[2] = static_cast<std::uint8_t>(x / 256 * 100);
            p[3] = 255;
        }
    }
    return Image::create(*Bitmap::fromRGBA(width, height, rgba.data(), static_cast<std::size_t>(width * 4)), scale);
}

GraphicsImageRendererFormat scaleOne() {
    GraphicsImageRendererFormat format;
    format.scale = 1;
    return format;
}

} // namespace

TEST(ImageByteBudget, ShrinksByAQuarterPerSideUntilThePngFits) {
    auto source = noise(64, 64);
    // What two passes give, drawn the way the shrink draws them.
    auto once = resized(source, {48, 48}, false, scaleOne());
    auto twice = resized(once, {36, 36}, false, scaleOne());
    std::size_t budget = twice->pngData()->size();
    ASSERT_GT(once->pngData()->size(), budget);

    auto result = resizedToNumberOfBytes(source, budget, scaleOne());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->size(), (Size{36, 36}));
    EXPECT_LE(result->pngData()->size(), budget);

    // An image that already fits comes back as it is.
    EXPECT_EQ(resizedToNumberOfBytes(source, source->pngData()->size(), scaleOne()), source);
}

TEST(ImageByteBudget, GivesUpWhenEvenOnePixelIsOverTheBudget) {
    // No PNG is 10 bytes long: without a floor the shrinking would never end.
    EXPECT_EQ(resizedToNumberOfBytes(noise(64, 64), 10, scaleOne()), nullptr);
    GraphicsImageRendererFormat retina;
    retina.scale = 3;
    EXPECT_EQ(resizedToNumberOfBytes(noise(16, 16), 10, retina), nullptr);
}

TEST(ImageSquareCrop, CutsTheCentreOutAtTheImagesScale) {
    struct Case {
        double scale;
        Size points;               // of the result
        int firstColumn, firstRow; // of the source's pixels, at the result's top left
    };
    for (const Case& c : {Case{1, {200, 200}, 50, 0}, Case{2, {100, 100}, 200, 100}}) {
        // 300 by 200 points in both cases.
        auto source = columns(static_cast<int>(300 * c.scale), static_cast<int>(200 * c.scale), c.scale);
        auto square = scaledAndCroppedToSquare(source, 200);
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(square->scale(), c.scale);
        EXPECT_EQ(square->size(), c.points);
        ASSERT_EQ(square->bitmap().width(), 200);
        ASSERT_EQ(square->bitmap().height(), 200);
        for (int x : {0, 100, 199}) {
            EXPECT_EQ(square->bitmap().pixel(x, 10), source->bitmap().pixel(c.firstColumn + x, c.firstRow + 10)) << x;
            EXPECT_EQ(square->bitmap().pixel(x, 199), source->bitmap().pixel(c.firstColumn + x, c.firstRow + 199)) << x;
        }
    }
    // A square of the crop's own length keeps its content.
    auto square = columns(120, 120, 1);
    auto same = scaledAndCroppedToSquare(square, 120);
    EXPECT_EQ(same->bitmap().pixel(119, 119), square->bitmap().pixel(119, 119));
    EXPECT_EQ(same->bitmap().pixel(3, 7), square->bitmap().pixel(3, 7));
}

TEST(ImageResize, FitsInsideOrStretches) {
    auto wide = columns(400, 200, 1);
    EXPECT_EQ(resized(wide, {100, 100}, true, scaleOne())->size(), (Size{100, 50}));
    EXPECT_EQ(resized(wide, {100, 100}, false, scaleOne())->size(), (Size{100, 100}));
    auto half = brivant::resizedWithRatio(wide, 0.5, scaleOne());
    EXPECT_EQ(half->size(), (Size{200, 100}));
}

TEST(ColoredImage, IsOnePointOfTheColour) {
    auto image = coloredImage({1, 1}, ui::Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(image->size(), (Size{1, 1}));
    EXPECT_EQ(image->bitmap().pixel(0, 0), (Bitmap::Pixel{255, 0, 0, 255}));
}
