#pragma once

#include "ui/Geometry.h"

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace ui {

// An immutable raster of pixels (a cairo image surface, premultiplied ARGB or opaque RGB). Copies share the pixels.
class Bitmap {
public:
    struct Pixel {
        std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        bool operator==(const Pixel&) const = default;
    };

    // From rows of straight (not premultiplied) RGBA bytes; none for an empty or oversized raster.
    static std::optional<Bitmap> fromRGBA(int width, int height, const std::uint8_t* rgba, std::size_t stride);
    // Takes over a finished cairo image surface; none when it is not a usable image surface.
    static std::optional<Bitmap> adopt(cairo_surface_t* surface);

    int width() const;
    int height() const;
    bool isOpaque() const;
    // The pixel at a position from the top left, not premultiplied; transparent outside the raster.
    Pixel pixel(int x, int y) const;
    // The part inside a rectangle in pixels (made integral, cut to the raster); none when nothing is left.
    std::optional<Bitmap> cropped(const Rect& pixels) const;

    cairo_surface_t* surface() const { return surface_.get(); }

private:
    explicit Bitmap(std::shared_ptr<cairo_surface_t> surface) : surface_(std::move(surface)) {}
    std::shared_ptr<cairo_surface_t> surface_;
};

} // namespace ui
