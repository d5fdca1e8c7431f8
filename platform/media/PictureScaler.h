#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace media {

// Converts pictures with swscale, always between buffers laid out as the library asks: rows aligned and padded, and
// room past the last row. Its vector code reads and writes whole blocks, past a row's end (a 1-pixel-wide row is
// written as 8 pixels), which a cairo surface or any tightly packed buffer has no room for. The caller's rows are
// copied in or out, so nothing outside their `width` × 4 bytes is touched.
class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // A decoded frame into 32-bit B, G, R, unused rows (cairo's RGB24 on a little-endian machine), of its own size.
    bool toBGRX(const AVFrame& source, std::uint8_t* destination, std::ptrdiff_t stride);

    // 32-bit B, G, R, A rows (cairo's ARGB32) into a frame from `av_frame_get_buffer`, scaled to that frame's size
    // and format.
    bool fromBGRA(const std::uint8_t* source, int width, int height, std::ptrdiff_t stride, AVFrame& destination);

private:
    // A packed 32-bit picture of the given size in the scratch buffer; its stride.
    std::ptrdiff_t reserve(int width, int height);

    SwsContext* context_ = nullptr;
    std::uint8_t* scratch_ = nullptr;
    std::size_t capacity_ = 0;
};

} // namespace media
