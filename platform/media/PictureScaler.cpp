/*
 * Converts between AVFrames and rows of 32-bit BGR pixels with libswscale. The 32-bit side passes
 * through an aligned, padded scratch buffer, so the library works there and not on the caller's
 * pixels, whose stride may be any that holds a row. Context and buffer are kept between calls, so
 * one scaler serves one conversion at a time.
 */
#include "media/PictureScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace media {

namespace {

// Row alignment for the widest vector unit the library uses (AVX-512), and what it may touch past the last row.
constexpr std::ptrdiff_t rowAlignment = 64;
constexpr std::size_t tailPadding = 64;

// Rounds the row's bytes up to a multiple of 64: 100 pixels take 400 bytes and get a stride of
// 448, while 16 pixels fit 64 exactly.
std::ptrdiff_t alignedStride(int width) {
    const std::ptrdiff_t bytes = std::ptrdiff_t(width) * 4;
    return (bytes + rowAlignment - 1) / rowAlignment * rowAlignment;
}

} // namespace

PictureScaler::~PictureScaler() {
    sws_freeContext(context_);
    av_free(scratch_);
}

// Makes the scratch buffer large enough and returns its stride, or 0 if allocation failed. It only
// grows, and growing discards the old contents, so it must run before the buffer is filled. A
// picture of 100 by 10 needs 448 * 11 + 64 = 4992 bytes.
std::ptrdiff_t PictureScaler::reserve(int width, int height) {
    const std::ptrdiff_t stride = alignedStride(width);
    // One spare row besides the tail: a block written from the last row's end stays inside.
    const std::size_t needed = std::size_t(stride) * (std::size_t(height) + 1) + tailPadding;
    if (needed > capacity_) {
        av_free(scratch_);
        scratch_ = static_cast<std::uint8_t*>(av_mallocz(needed));
        // A capacity of 0 after a failure makes the next call try again.
        capacity_ = scratch_ != nullptr ? needed : 0;
    }
    return scratch_ != nullptr ? stride : 0;
}

// Converts at the frame's own size, without scaling.
bool PictureScaler::toBGRX(const AVFrame& source, std::uint8_t* destination, std::ptrdiff_t stride) {
    const int width = source.width, height = source.height;
    if (width <= 0 || height <= 0 || destination == nullptr || stride < std::ptrdiff_t(width) * 4) {
        return false;
    }
    // Keeps the context if nothing changed, otherwise frees it and returns a new one, so the
    // result must replace the old pointer.
    context_ = sws_getCachedContext(context_, width, height, AVPixelFormat(source.format), width, height,
                                    AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::ptrdiff_t scratchStride = reserve(width, height);
    if (context_ == nullptr || scratchStride == 0) {
        return false;
    }
    std::uint8_t* planes[4] = {scratch_, nullptr, nullptr, nullptr};
    const int strides[4] = {int(scratchStride), 0, 0, 0};
    if (sws_scale(context_, source.data, source.linesize, 0, height, planes, strides) != height) {
        return false;
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Row by row, because the strides differ; bytes past the picture's width in the destination
    // stay untouched.
    for (int y = 0; y < height; ++y) {
        std::memcpy(destination + y * stride, scratch_ + y * scratchStride, rowBytes);
    }
    return true;
}

// Scales to the size and pixel format already set in `destination`, whose buffers must be
// allocated and writable.
bool PictureScaler::fromBGRA(const std::uint8_t* source, int width, int height, std::ptrdiff_t stride,
                             AVFrame& destination) {
    if (width <= 0 || height <= 0 || source == nullptr || stride < std::ptrdiff_t(width) * 4) {
        return false;
    }
    context_ = sws_getCachedContext(context_, width, height, AV_PIX_FMT_BGRA, destination.width, destination.height,
                                    AVPixelFormat(destination.format), SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::ptrdiff_t scratchStride = reserve(width, height);
    if (context_ == nullptr || scratchStride == 0) {
        return false;
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(scratch_ + y * scratchStride, source + y * stride, rowBytes);
    }
    const std::uint8_t* planes[4] = {scratch_, nullptr, nullptr, nullptr};
    const int strides[4] = {int(scratchStride), 0, 0, 0};
    // The library returns the number of rows it produced, so this compares with the destination's
    // height, not the source's.
    return sws_scale(context_, planes, strides, 0, height, destination.data, destination.linesize) ==
           destination.height;
}

} // namespace media
