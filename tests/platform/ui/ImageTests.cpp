/*
 * Checks how pictures turn into bytes and back, and how an image relates its raster to points,
 * orientation and rendering mode. The coding tests make PNG, JPEG or HEIF data, decode it and
 * compare pixels or sizes. The rejection tests damage or patch such data and expect a null image,
 * and where a header is patched, a readable variant is decoded as well to show that the patch is
 * what matters. The last tests crop, turn, copy and animate images built directly from bitmaps.
 */
#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"

#include "support/SourceTree.h"
#include "support/TempDirectory.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <libheif/heif.h>
#include <string_view>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using ui::Bitmap;
using ui::Color;
using ui::Image;
using Pixel = ui::Bitmap::Pixel;

namespace {

// A 4 by 3 raster with distinct opaque colours, a transparent pixel and a half-transparent one.
Bitmap sampleBitmap() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Steps of 60 and 100 keep the channels within a byte, at most 180 and 200, and make
            // red depend on x and green on y, so swapped axes or rows show up.
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 100), 200, 255});
        }
    }
    rgba[3] = 0;                                                                            // (0, 0) transparent
    // Pixel (1, 1) is number 1 * 4 + 1 = 5 in row order, and a pixel takes four bytes.
    rgba[4 * 5 + 0] = 255, rgba[4 * 5 + 1] = 0, rgba[4 * 5 + 2] = 0, rgba[4 * 5 + 3] = 128; // (1, 1) red, half alpha
    // The last argument is the length of a row in bytes, 4 pixels of 4 bytes.
    return *Bitmap::fromRGBA(4, 3, rgba.data(), 16);
}

std::shared_ptr<Image> render(ui::Size size, double scale, const std::function<void(ui::GraphicsContext&)>& draw) {
    return ui::GraphicsImageRenderer(size, {.scale = scale}).image(draw);
}

} // namespace

TEST(ImageCoding, PngRoundTripKeepsEveryPixel) {
    auto image = Image::create(sampleBitmap());
    auto png = image->pngData();
    ASSERT_TRUE(png);
    auto decoded = Image::fromData(*png);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->bitmap().width(), 4);
    ASSERT_EQ(decoded->bitmap().height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(decoded->bitmap().pixel(x, y), image->bitmap().pixel(x, y)) << x << "," << y;
        }
    }
    // The fixed values catch a mistake that the source bitmap and the decoded one would share,
    // which the comparison in the loop cannot see. The last is 3 * 60 and 2 * 100.
    EXPECT_EQ(decoded->bitmap().pixel(1, 1), (Pixel{255, 0, 0, 128}));
    EXPECT_EQ(decoded->bitmap().pixel(0, 0).alpha, 0);
    EXPECT_EQ(decoded->bitmap().pixel(3, 2), (Pixel{180, 200, 200, 255}));
}

TEST(ImageCoding, JpegQualityChangesTheSizeAndDecodes) {
    // A noisy picture, so that quality matters.
    auto image = render({64, 64}, 1, [](ui::GraphicsContext& context) {
        for (int i = 0; i < 64; ++i) {
            // The multipliers 37, 11 and 13 have no factor in common with 64, so red, green and
            // the bar's position each run through 64 different values in scattered order.
            // Neighbouring bars differ sharply, which costs a high quality setting more bytes.
            context.setFillColor(Color::rgba((i * 37 % 64) / 64.0, (i * 11 % 64) / 64.0, (i % 7) / 7.0));
            context.fill(ui::Rect(i, (i * 13) % 64, 64 - i, 3));
        }
    });
    auto best = image->jpegData(1.0);
    auto worst = image->jpegData(0.0);
    ASSERT_TRUE(best && worst);
    EXPECT_GT(best->size(), worst->size());
    // The second argument is the scale: 64 pixels at scale 2 measure 32 points.
    auto decoded = Image::fromData(*best, 2.0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap().width(), 64);
    EXPECT_EQ(decoded->size(), (ui::Size{32, 32}));
    // JPEG stores no alpha, so the decoder has to fill in full opacity.
    EXPECT_TRUE(Image::fromData(*best)->bitmap().pixel(10, 10).alpha == 255);
}

TEST(ImageCoding, UnreadableDataGivesNoImage) {
    auto png = *Image::create(sampleBitmap())->pngData();
    // Half of the file still begins with the PNG signature, so this gets past a check of the first
    // bytes and fails further in.
    fnd::Data truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    auto jpeg = *Image::create(sampleBitmap())->jpegData(0.5);
    // Twenty bytes keep the JPEG start marker but leave no room for picture data.
    fnd::Data brokenJpeg(jpeg.begin(), jpeg.begin() + 20);
    for (const fnd::Data& data : {fnd::Data{}, fnd::dataFromString("not an image"), truncated, brokenJpeg}) {
        EXPECT_EQ(Image::fromData(data), nullptr);
    }
    EXPECT_EQ(Image::fromFile("/nonexistent/picture.png"), nullptr);
}

// A few header bytes asking for a huge picture give no image instead of gigabytes of pixels.
TEST(ImageCoding, HeadersAskingForHugePicturesGiveNoImage) {
    // Writes two big-endian numbers of the given byte count, width first and height right after
    // it. With four bytes the shifts are 24, 16, 8 and 0, so 30000 becomes 00 00 75 30. The data
    // comes in by value, which leaves the caller's copy intact for the decode that must succeed.
    auto setSize = [](fnd::Data data, std::size_t at, int bytes, std::uint32_t width, std::uint32_t height) {
        for (int i = 0; i < bytes; ++i) {
            int shift = 8 * (bytes - 1 - i);
            data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> shift);
            data[at + static_cast<std::size_t>(bytes + i)] = static_cast<std::uint8_t>(height >> shift);
        }
        return data;
    };
    auto png = *Image::create(sampleBitmap())->pngData();
    // In a PNG the width starts at byte 16, after the 8-byte signature and the length and type of
    // the first chunk, 4 bytes each. At four bytes a pixel this size would need 3.6 GB.
    EXPECT_FALSE(Image::fromData(setSize(png, 16, 4, 30000, 30000)));
    EXPECT_TRUE(Image::fromData(png));

    auto jpeg = *Image::create(sampleBitmap())->jpegData(0.5);
    // Looks for the baseline frame marker. The size follows 5 bytes on: 2 for the marker, 2 for
    // the segment length and 1 for the sample precision.
    auto frame = std::ranges::search(jpeg, std::array<std::uint8_t, 2>{0xff, 0xc0}).begin();
    ASSERT_NE(frame, jpeg.end());
    // The frame header holds the height, then the width, each in two bytes.
    auto at = static_cast<std::size_t>(frame - jpeg.begin()) + 5;
    // The helper writes the width first while JPEG puts the height first. That makes no difference
    // as long as both numbers are equal; a picture that is not square would need them swapped.
    EXPECT_FALSE(Image::fromData(setSize(jpeg, at, 2, 65000, 65000)));
    EXPECT_TRUE(Image::fromData(jpeg));
}

TEST(ImageCoding, HeifFilesDecode) {
    heif_encoder* encoder = nullptr;
    // The context is freed on every way out, including the skip below. The encoder and the image
    // are released by hand, before the first fatal assertion could leave the test.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        GTEST_SKIP() << "this libheif build cannot write a HEIF file to decode";
    }
    heif_image* image = nullptr;
    heif_image_create(32, 16, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 32, 16, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Rows may be padded, so a row's start is computed from the stride that libheif
            // reports and not from 32 * 3.
            std::uint8_t* p = plane + y * stride + x * 3;
            p[0] = 230, p[1] = 20, p[2] = 20;
        }
    }
    heif_encoder_set_lossy_quality(encoder, 90);
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler encoderKeepsMemory; // the encoder only makes the fixture; it never frees one block
#endif
    heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr);
    // The context holds the encoded picture by now, so the encoder and the source image can go
    // before the file is written.
    heif_encoder_release(encoder);
    heif_image_release(image);
    testsupport::TempDirectory dir;
    auto path = dir.path() / "photo.heic";
    ASSERT_EQ(heif_context_write_to_file(context.get(), path.c_str()).code, heif_error_Ok);

    auto decoded = Image::fromFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (ui::Size{32, 16}));
    Pixel centre = decoded->bitmap().pixel(16, 8);
    // The tolerance covers lossy coding and the conversion to luma and chroma and back. A flat
    // colour keeps the centre free of edge effects.
    EXPECT_NEAR(centre.red, 230, 12);
    EXPECT_NEAR(centre.green, 20, 12);
    // What the binaries loader does with HEIF photos: re-encode as JPEG.
    auto jpeg = decoded->jpegData(1.0);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(Image::fromData(*jpeg)->bitmap().width(), 32);
}

// A grid picture names the canvas its tiles are drawn on; libheif allocates it as named. The fuzzer's 508-byte file
// reads its grid past the end of the item data and asks for 14441 x 27759 pixels (2.7 GB while decoding). Its one
// 64 x 64 tile, in a grid that asks for that size, is drawn.
TEST(ImageCoding, HeifGridsAskingForHugeCanvasesGiveNoImage) {
    std::ifstream in(testsupport::sourcePath("tests/fuzz/corpus/code_reader/huge-picture-oom.bin"), std::ios::binary);
    fnd::Data found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as zero bytes, and empty data also gives no image.
    // Without this fatal check the next expectation would pass without testing the grid.
    ASSERT_EQ(found.size(), 508u);
    EXPECT_EQ(Image::fromData(found), nullptr);

    // Gives the offset of the first match. It takes a string_view because a pattern may contain
    // zero bytes, so its length has to be passed explicitly.
    auto at = [&](std::string_view bytes) {
        auto place = std::ranges::search(found, bytes);
        EXPECT_NE(place.begin(), found.end()) << bytes;
        return static_cast<std::size_t>(place.begin() - found.begin());
    };
    // The grid item's place: in the item data box, from offset 7. Moved to offset 0, the grid's own eight bytes.
    auto gridBase = at(std::string_view("\x00\x02\x00\x01\x00\x00\x00\x00\x00\x07", 10)) + 9;
    // Skips the four letters of the box type to reach the box's contents.
    auto gridData = at("idat") + 4;
    struct Case {
        std::array<std::uint8_t, 8> grid; // version, flags, rows - 1, columns - 1, width, height
        int drawnWidth;                   // 0: no image
    };
    // The sizes are big-endian pairs: 0, 64 is 64, and 0x7f, 0xff is 32767. The last case asks for
    // 8192 by 8193, one row more than a square of 8192.
    for (const Case& c : {Case{{0, 0, 0, 0, 0, 64, 0, 64}, 64}, Case{{0, 0, 0, 0, 0x7f, 0xff, 0x7f, 0xff}, 0},
                          Case{{0, 0, 0, 0, 0x20, 0x00, 0x20, 0x01}, 0}}) {
        auto patched = found;
        // This is the last byte of the pattern found above, the 7. Set to 0, it makes the grid be
        // read from the start of the box, where the case's eight bytes are put.
        patched[gridBase] = 0;
        std::ranges::copy(c.grid, patched.begin() + static_cast<std::ptrdiff_t>(gridData));
        auto image = Image::fromData(patched);
        // A null image counts as width 0, so one comparison serves both the drawn and the rejected
        // cases.
        EXPECT_EQ(image ? image->bitmap().width() : 0, c.drawnWidth) << int(c.grid[4]) << " " << int(c.grid[5]);
    }
}

TEST(Image, CroppingAtScaleTwoCountsPixels) {
    auto image = render({100, 50}, 2, [](ui::GraphicsContext& context) {
        context.setFillColor(Color::rgba(0, 0, 1));
        context.fill(ui::Rect(0, 0, 100, 50));
    });
    ASSERT_EQ(image->bitmap().width(), 200);
    // The rect counts pixels, not points: the raster is 200 by 100, so this takes its middle
    // square.
    auto cut = image->bitmap().cropped(ui::Rect(50, 0, 100, 100));
    ASSERT_TRUE(cut);
    // The scale has to be passed on from the source image. At 2 the 100 pixels measure 50 points;
    // at 1 they would measure 100.
    auto square = Image::create(*cut, image->scale(), image->orientation());
    EXPECT_EQ(square->bitmap().width(), 100);
    EXPECT_EQ(square->bitmap().height(), 100);
    EXPECT_EQ(square->size(), (ui::Size{50, 50}));
    // Cropping keeps what lies inside the raster, and nothing outside gives no bitmap.
    EXPECT_EQ(image->bitmap().cropped(ui::Rect(190, 90, 50, 50))->width(), 10);
    EXPECT_FALSE(image->bitmap().cropped(ui::Rect(300, 0, 10, 10)));
}

TEST(Image, OrientationTurnsSizeAndDrawing) {
    // Two pixels side by side: red, then blue.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto bitmap = *Bitmap::fromRGBA(2, 1, rgba, 8);
    auto right = Image::create(bitmap, 1, Image::Orientation::right);
    EXPECT_EQ(right->size(), (ui::Size{1, 2}));
    struct Case {
        Image::Orientation orientation;
        ui::Size size;
        Pixel first; // the pixel drawn at the top left
    };
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // A half turn and a mirroring both bring the right-hand pixel, blue, to the front. A quarter
    // turn clockwise puts the left-hand pixel, red, on top, and a counterclockwise one puts blue
    // there.
    for (Case c : {Case{Image::Orientation::up, {2, 1}, red}, Case{Image::Orientation::down, {2, 1}, blue},
                   Case{Image::Orientation::upMirrored, {2, 1}, blue}, Case{Image::Orientation::right, {1, 2}, red},
                   Case{Image::Orientation::left, {1, 2}, blue}}) {
        auto image = Image::create(bitmap, 1, c.orientation);
        // The canvas takes the image's own size, which already has width and height swapped for
        // the quarter turns.
        auto drawn = render(image->size(), 1, [&](ui::GraphicsContext& context) { image->draw(context, {0, 0}); });
        EXPECT_EQ(drawn->bitmap().pixel(0, 0), c.first) << static_cast<int>(c.orientation);
    }
}

TEST(Image, IdentityAnimationAndRenderingMode) {
    auto image = Image::create(sampleBitmap(), 2);
    // Asking for the mode an image already has returns the same object. Another mode gives a new
    // image that shares the pixel surface and leaves the first one's mode alone.
    EXPECT_EQ(image->withRenderingMode(Image::RenderingMode::automatic), image);
    auto templ = image->withRenderingMode(Image::RenderingMode::alwaysTemplate);
    EXPECT_NE(templ, image);
    EXPECT_EQ(templ->renderingMode(), Image::RenderingMode::alwaysTemplate);
    EXPECT_EQ(image->renderingMode(), Image::RenderingMode::automatic);
    EXPECT_EQ(templ->bitmap().surface(), image->bitmap().surface());

    auto animated = Image::animated({image, templ, image}, 1.5);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->images().size(), 3u);
    EXPECT_EQ(animated->duration(), 1.5);
    EXPECT_EQ(animated->size(), image->size());
    // Without frames there is no size to take, so the result is null.
    EXPECT_EQ(Image::animated({}, 1), nullptr);
}
