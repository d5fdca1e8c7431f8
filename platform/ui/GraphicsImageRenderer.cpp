/*
 * Runs the caller's drawing on a new cairo image surface, sized in pixels but scaled so that it is
 * addressed in points, and wraps the surface as an image.
 */
#include "ui/GraphicsImageRenderer.h"

#include <algorithm>
#include <cmath>

namespace ui {

GraphicsImageRenderer::GraphicsImageRenderer(Size size, GraphicsImageRendererFormat format)
    : size_(size), format_(format) {
    // Written as a negation so that NaN falls back to 1 too.
    if (!(format_.scale > 0)) {
        format_.scale = 1;
    }
}

std::shared_ptr<Image> GraphicsImageRenderer::image(const std::function<void(GraphicsContext&)>& actions) const {
    // A canvas of no area still gives an image, of one pixel.
    auto pixels = [&](double points) {
        // The small subtraction absorbs rounding noise: 33.0000000001 gives 33 pixels, not 34.
        return std::max(1, static_cast<int>(std::ceil(std::max(points, 0.0) * format_.scale - 1e-9)));
    };
    cairo_surface_t* surface = cairo_image_surface_create(format_.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                          pixels(size_.width), pixels(size_.height));
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, format_.scale, format_.scale);
    {
        // The inner scope ends the context, compositing masks and layers left open, before the
        // surface is adopted.
        GraphicsContext context(cairo);
        if (actions) {
            actions(context);
        }
    }
    cairo_destroy(cairo);
    auto bitmap = Bitmap::adopt(surface);
    return bitmap ? Image::create(std::move(*bitmap), format_.scale) : nullptr;
}

} // namespace ui
