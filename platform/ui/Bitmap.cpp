#include "ui/Bitmap.h"

#include <fontconfig/fontconfig.h>

#if defined(__SANITIZE_ADDRESS__)
#define BRIVANT_LEAK_CHECKED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIVANT_LEAK_CHECKED
#endif
#endif
#if defined(BRIVANT_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace ui {

namespace {

#if defined(BRIVANT_LEAK_CHECKED)
// Fontconfig loads its configuration once per process, for whoever asks first (a pango font map on a thread of its
// own, poppler), and its parser loses a few hundred bytes while loading. The leak-checking builds load it as the
// program starts, with the checker off for that one load: in a program that waives none of fontconfig's memory (the
// fuzz targets; the test programs waive its caches) what it allocates afterwards stays checked. Here because every
// program that draws, text or documents, links this file.
[[maybe_unused]] const bool fontConfigurationLoaded = [] {
    __lsan::ScopedDisabler configurationParserLeaks;
    return FcInit() == FcTrue;
}();
#endif

std::shared_ptr<cairo_surface_t> own(cairo_surface_t* surface) {
    return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}

std::uint8_t premultiply(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t value, std::uint8_t alpha) {
    return alpha == 0 ? 0 : static_cast<std::uint8_t>((value * 255 + alpha / 2) / alpha);
}

} // namespace

std::optional<Bitmap> Bitmap::fromRGBA(int width, int height, const std::uint8_t* rgba, std::size_t stride) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        return std::nullopt;
    }
    auto surface = own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int outStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rgba + static_cast<std::size_t>(y) * stride;
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * outStride);
        for (int x = 0; x < width; ++x, in += 4) {
            std::uint8_t a = in[3];
            out[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(in[0], a)} << 16) |
                     (std::uint32_t{premultiply(in[1], a)} << 8) | premultiply(in[2], a);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return Bitmap(surface);
}

std::optional<Bitmap> Bitmap::adopt(cairo_surface_t* surface) {
    auto owned = own(surface);
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return std::nullopt;
    }
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0) {
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    return Bitmap(owned);
}

int Bitmap::width() const {
    return cairo_image_surface_get_width(surface_.get());
}

int Bitmap::height() const {
    return cairo_image_surface_get_height(surface_.get());
}

bool Bitmap::isOpaque() const {
    return cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_RGB24;
}

Bitmap::Pixel Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return {};
    }
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    auto a = static_cast<std::uint8_t>(isOpaque() ? 255 : argb >> 24);
    return {unpremultiply(static_cast<std::uint8_t>(argb >> 16), a),
            unpremultiply(static_cast<std::uint8_t>(argb >> 8), a), unpremultiply(static_cast<std::uint8_t>(argb), a),
            a};
}

std::optional<Bitmap> Bitmap::cropped(const Rect& pixels) const {
    Rect cut = pixels.integral().intersection(Rect(0, 0, width(), height()));
    if (cut.isEmpty()) {
        return std::nullopt;
    }
    auto w = static_cast<int>(cut.width());
    auto h = static_cast<int>(cut.height());
    cairo_format_t format = cairo_image_surface_get_format(surface_.get());
    cairo_surface_t* target = cairo_image_surface_create(format, w, h);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface_.get(), -cut.minX(), -cut.minY());
    cairo_paint(cr);
    cairo_destroy(cr);
    return adopt(target);
}

} // namespace ui
