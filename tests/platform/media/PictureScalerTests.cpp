/*
 * Converts between planar YUV 4:2:0 frames and packed 32-bit pictures, in both directions, over a
 * table of awkward sizes. One scaler serves a whole loop while each size gets a fresh frame and
 * picture, so whatever the scaler keeps from one size must not spoil the next. The pictures carry
 * guard bytes before and after their pixels, which turns a write outside the rows into a changed
 * byte. A last test passes arguments that must be refused with a false result and no write into
 * the guards.
 */
#include "media/PictureScaler.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using media::PictureScaler;

namespace {

struct FrameDeleter {
    // av_frame_free also nulls the pointer it is given; here that is only the parameter's copy,
    // which is enough because unique_ptr drops its own.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

Frame yuvFrame(int width, int height, std::uint8_t luma) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // Format and size have to be set before this call, because the planes are allocated from them.
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma rows round up, so a height of 5 has 3 of them and a height of 1 still has 1.
        const int rows = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            // Fills the whole line including its padding; chroma 128 is neutral, so the picture is
            // grey.
            std::memset(frame->data[plane] + y * frame->linesize[plane], plane == 0 ? luma : 128,
                        std::size_t(frame->linesize[plane]));
        }
    }
    return frame;
}

// A tightly packed 32-bit picture, as a cairo surface lays one out, between guard bytes on both sides.
struct GuardedPicture {
    static constexpr std::size_t guard = 256;
    static constexpr std::uint8_t mark = 0xA5;
    int width, height;
    std::vector<std::uint8_t> bytes;

    // All bytes start as the mark, then the pixels take the fill. With the default fill an
    // unwritten pixel stays 165, far outside the 130 ± 3 the first test accepts.
    GuardedPicture(int width, int height, std::uint8_t fill = mark)
        : width(width), height(height), bytes(guard + std::size_t(width) * 4 * height + guard, mark) {
        std::memset(pixels(), fill, std::size_t(width) * 4 * height);
    }
    std::uint8_t* pixels() { return bytes.data() + guard; }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(width) * 4; }

    bool guardsIntact() const {
        const auto intact = [](auto first, auto last) {
            return std::all_of(first, last, [](std::uint8_t byte) { return byte == mark; });
        };
        return intact(bytes.begin(), bytes.begin() + guard) && intact(bytes.end() - guard, bytes.end());
    }
};

struct Size {
    int width, height;
};

// Odd sizes, tiny ones, a tall portrait and widths that are no multiple of the library's vector widths.
const Size awkwardSizes[] = {{1, 1},    {2, 2},    {3, 5},     {7, 3},       {17, 9},
                             {33, 7},   {65, 3},   {120, 240}, {121, 241},   {100, 8},
                             {200, 10}, {1000, 3}, {90, 1600}, {1080, 1920}, {1079, 1919}};

} // namespace

TEST(PictureScaler, DecodedFramesBecomeRowsWithoutTouchingPastThem) {
    PictureScaler scaler;
    for (const auto [width, height] : awkwardSizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        auto frame = yuvFrame(width, height, 128);
        GuardedPicture picture(width, height);
        ASSERT_TRUE(scaler.toBGRX(*frame, picture.pixels(), picture.stride()));
        EXPECT_TRUE(picture.guardsIntact());
        // Mid grey in video range is about 130 in full range, in every channel of every pixel.
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
            const std::uint8_t* pixel = picture.pixels() + i * 4;
            for (int channel = 0; channel < 3; ++channel) {
                // (128 - 16) * 255 / 219 is 130.4. The fourth byte of a pixel is not checked.
                ASSERT_NEAR(pixel[channel], 130, 3) << "pixel " << i << " channel " << channel;
            }
        }
    }
}

TEST(PictureScaler, PicturesBecomeFramesOfTheEncodersSize) {
    PictureScaler scaler;
    for (const auto [width, height] : awkwardSizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        GuardedPicture picture(width, height, 130);
        // The encoder takes even sizes.
        auto frame = yuvFrame(std::max(2, width & ~1), std::max(2, height & ~1), 0);
        // A 17 x 9 picture goes into a 16 x 8 frame and 1 x 1 into 2 x 2, so this scales as well
        // as converts. Full-range 130 becomes 130 * 219 / 255 + 16, about 128, while luma left
        // unwritten would still be 0.
        ASSERT_TRUE(scaler.fromBGRA(picture.pixels(), width, height, picture.stride(), *frame));
        for (int y = 0; y < frame->height; ++y) {
            for (int x = 0; x < frame->width; ++x) {
                ASSERT_NEAR(frame->data[0][y * frame->linesize[0] + x], 128, 3) << x << ", " << y;
            }
        }
    }
}

TEST(PictureScaler, RefusesWhatItCannotConvert) {
    PictureScaler scaler;
    auto frame = yuvFrame(8, 8, 128);
    GuardedPicture picture(8, 8);
    // A row of 8 pixels needs 32 bytes, and this stride offers 28.
    EXPECT_FALSE(scaler.toBGRX(*frame, picture.pixels(), picture.stride() - 4));
    EXPECT_FALSE(scaler.toBGRX(*frame, nullptr, picture.stride()));
    EXPECT_FALSE(scaler.fromBGRA(picture.pixels(), 0, 8, picture.stride(), *frame));
    EXPECT_TRUE(picture.guardsIntact());
}
