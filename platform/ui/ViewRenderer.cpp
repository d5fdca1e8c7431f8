/*
 * Paints a tree of layers through cairo, and on top of that makes images, PNG files and a text
 * listing of a view tree. One recursive call per layer sets up its coordinates, paints it from
 * back to front (blurred backdrop, shadow, background, contents, sublayers, border) and then
 * applies its mask and opacity to the result as a whole. A backdrop blur reads pixels already
 * drawn, so it depends on this painting order and on being taken before the layer opens a group of
 * its own. The image and PNG functions lay the view out first, while the listing reads the views
 * as they stand.
 */
#include "ui/ViewRenderer.h"

#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace ui {

struct LayerRendering {
    // With `root` set, the layer's position, transform and anchor point are ignored, so the corner
    // of its bounds lands on the context's current origin.
    static void draw(GraphicsContext& context, const Layer& layer, bool root);
    static void drawContents(GraphicsContext& context, const Layer& layer);
};

namespace {

std::shared_ptr<BezierPath> outline(const Layer& layer, const Rect& rect, double radius) {
    if (radius > 0) {
        return BezierPath::roundedRect(rect, layer.maskedCorners(), {radius, radius});
    }
    return BezierPath::rect(rect);
}

// Red, green, blue, alpha, two digits each. Components are clamped first, so one outside 0 to 1
// still gives two digits: 0.5 becomes 127.5, rounds to 128 and prints as 80. A color without RGBA
// values prints as the default ones.
std::string hex(const Color& color) {
    auto c = color.getRGBA().value_or(Color::RGBA{});
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// Three passes of a box blur come close to a Gaussian blur of the box's radius. Premultiplied pixels average as
// they are; the edges repeat their last pixel.
void boxBlur(std::uint8_t* data, int width, int height, int stride, int radius) {
    // Each pass writes over the pixels it averages, so it reads from a copy of the line. The
    // longer side sizes the buffer, which then serves rows and columns alike.
    std::vector<std::uint8_t> line(std::size_t(std::max(width, height)) * 4);
    const int window = 2 * radius + 1;
    auto pass = [&](std::uint8_t* start, int count, int step) {
        for (int i = 0; i < count; ++i) {
            std::memcpy(&line[std::size_t(i) * 4], start + std::ptrdiff_t(i) * step, 4);
        }
        auto at = [&](int i, int channel) { return int(line[std::size_t(std::clamp(i, 0, count - 1)) * 4 + channel]); };
        for (int channel = 0; channel < 4; ++channel) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                sum += at(k, channel);
            }
            // The sum slides along: the pixel entering the window is added and the one leaving
            // subtracted, so the cost per pixel does not grow with the radius. With radius 1 and
            // values 10, 20, 60, the sums are 40, 90 and 140, which round to 13, 30 and 47.
            for (int i = 0; i < count; ++i) {
                start[std::ptrdiff_t(i) * step + channel] = std::uint8_t((sum + window / 2) / window);
                sum += at(i + radius + 1, channel) - at(i - radius, channel);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) {
            pass(data + std::ptrdiff_t(y) * stride, width, 4);
        }
        for (int x = 0; x < width; ++x) {
            pass(data + std::ptrdiff_t(x) * 4, height, stride);
        }
    }
}

// A blurred copy of what was drawn under a rectangle, and where it goes in device space.
struct Backdrop {
    std::shared_ptr<cairo_surface_t> image;
    double x = 0, y = 0;
};

// Reads the surface drawn so far under the rectangle (in the current coordinates) and nothing beside it, so that
// what lies next to a blur does not bleed into it. Surfaces that are not pixels in memory (PDF) give none.
std::optional<Backdrop> blurredBackdrop(cairo_t* cairo, const Rect& rect, double radius) {
    // The innermost open group's surface, if there is one: inside a masked ancestor the blur sees
    // only what was drawn in that group.
    cairo_surface_t* target = cairo_get_group_target(cairo);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    // The radius in pixels follows the current transform: 10 at scale 2 becomes 20. Rounding up
    // keeps a small positive radius at one pixel at least.
    double rx = radius, ry = 0;
    cairo_user_to_device_distance(cairo, &rx, &ry);
    int pixels = int(std::ceil(std::hypot(rx, ry)));
    if (pixels < 1) {
        return std::nullopt;
    }
    // The upright box around all four transformed corners, since a rotated rectangle is no longer
    // upright on the surface. The clip in paintBackdrop cuts off the surplus.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (Point corner : {rect.origin, Point{rect.maxX(), rect.minY()}, Point{rect.minX(), rect.maxY()},
                         Point{rect.maxX(), rect.maxY()}}) {
        cairo_user_to_device(cairo, &corner.x, &corner.y);
        minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
    }
    // Pixels of the surface lie at device coordinates plus its offset (a group's surface starts where it is drawn).
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    // Rounded outwards to whole pixels, then kept within the surface: 10.4 to 20.2 reads pixels 10
    // up to 21, eleven in all. A rectangle wholly off the surface leaves nothing to read.
    int x0 = std::max(0, int(std::floor(minX + offsetX))), y0 = std::max(0, int(std::floor(minY + offsetY)));
    int x1 = std::min(width, int(std::ceil(maxX + offsetX))), y1 = std::min(height, int(std::ceil(maxY + offsetY)));
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    std::shared_ptr<cairo_surface_t> copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0),
                                          cairo_surface_destroy);
    if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    // Cairo must finish pending drawing before the bytes are read directly, and must be told below
    // that the copy's bytes were changed behind its back.
    cairo_surface_flush(target);
    const std::uint8_t* source = cairo_image_surface_get_data(target);
    std::uint8_t* data = cairo_image_surface_get_data(copy.get());
    int sourceStride = cairo_image_surface_get_stride(target), stride = cairo_image_surface_get_stride(copy.get());
    for (int y = y0; y < y1; ++y) {
        std::memcpy(data + std::ptrdiff_t(y - y0) * stride, source + std::ptrdiff_t(y) * sourceStride + x0 * 4,
                    std::size_t(x1 - x0) * 4);
    }
    boxBlur(data, x1 - x0, y1 - y0, stride, pixels);
    cairo_surface_mark_dirty(copy.get());
    return Backdrop{copy, x0 - offsetX, y0 - offsetY};
}

// In place of what lies under the shape: the backdrop replaces it rather than covering it, as partly transparent
// backdrop pixels would let the sharp drawing show through.
void paintBackdrop(GraphicsContext& context, const Backdrop& backdrop, const BezierPath& shape) {
    cairo_t* cairo = context.cairo();
    context.saveGState();
    context.clip(shape);
    // The clip was set under the layer's transform and stays where it is; the image is already in
    // device pixels, so it must not be transformed again.
    cairo_identity_matrix(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cairo, backdrop.image.get(), backdrop.x, backdrop.y);
    cairo_paint(cairo);
    context.restoreGState();
}

} // namespace

void LayerRendering::drawContents(GraphicsContext& context, const Layer& layer) {
    const auto& image = layer.contents();
    if (!image) {
        return;
    }
    Rect b = layer.bounds();
    Size is = image->size();
    if (is.width <= 0 || is.height <= 0) {
        return;
    }
    context.drawImage(*image, contentsRect(layer.contentsGravity(), is, b));
}

void LayerRendering::draw(GraphicsContext& context, const Layer& layer, bool root) {
    // Returns before the sublayers, so they vanish too. A hidden mask layer leaves its group
    // empty, and nothing of the masked layer shows.
    if (layer.isHidden() || layer.opacity() <= 0) {
        return;
    }
    View* view = layer.view();
    std::optional<ScopedTraitCollection> traits;
    if (view != nullptr) {
        // Held until this call returns, so it also covers the sublayers drawn below; a layer
        // without a view sets none of its own.
        traits.emplace(view->traitCollection());
        view->displayRequests_.clear();
    }
    const Rect b = layer.bounds();
    context.saveGState();
    // The position says where the anchor point goes, and the transform turns about that point
    // because it comes between the two moves. With bounds 100 by 40, anchor (0.5, 0.5) and
    // position (200, 100), the corner lands at (150, 80).
    if (!root) {
        context.translateBy(layer.position().x, layer.position().y);
        if (!layer.affineTransform().isIdentity()) {
            context.concatenate(layer.affineTransform());
        }
        context.translateBy(-layer.anchorPoint().x * b.width(), -layer.anchorPoint().y * b.height());
    }
    // Drawing from here on uses bounds coordinates: with a bounds origin of y = 30, content at 30
    // appears at the layer's top edge.
    context.translateBy(-b.minX(), -b.minY());
    auto shape = outline(layer, b, layer.cornerRadius());
    // Read before a layer of this one's own opens: what lies under it is in the surface drawn so far.
    std::optional<Backdrop> backdrop;
    if (layer.backdropBlurRadius() > 0) {
        backdrop = blurredBackdrop(context.cairo(), b, layer.backdropBlurRadius());
    }
    // The layer and its sublayers fade as one picture; fading each separately would let
    // overlapping parts show through one another.
    bool translucent = layer.opacity() < 1;
    if (translucent) {
        context.setAlpha(layer.opacity());
        context.beginTransparencyLayer();
    }
    cairo_t* cairo = context.cairo();
    if (layer.mask()) {
        cairo_push_group(cairo);
    }
    if (backdrop) {
        paintBackdrop(context, *backdrop, *shape);
    }
    if (layer.shadowOpacity() > 0 && (layer.backgroundColor() || layer.contents() || layer.shadowPath())) {
        // A copy, because apply moves the path: the layer's own must stay put, and the outline is
        // needed again for the background and the clip.
        auto shadow = layer.shadowPath() ? layer.shadowPath()->copy() : shape->copy();
        shadow->apply(AffineTransform::makeTranslation(layer.shadowOffset().width, layer.shadowOffset().height));
        auto c = layer.shadowColor().getRGBA().value_or(Color::RGBA{});
        context.saveGState();
        context.setFillColor(Color::rgba(c.red, c.green, c.blue, c.alpha * layer.shadowOpacity()));
        context.fill(*shadow);
        context.restoreGState();
    }
    if (layer.backgroundColor()) {
        context.saveGState();
        context.setFillColor(*layer.backgroundColor());
        context.fill(*shape);
        context.restoreGState();
    }
    // Clips the contents and sublayers only. The shadow is already painted and may fall outside
    // the shape, and the clip is lifted before the border.
    if (layer.masksToBounds()) {
        context.saveGState();
        context.clip(*shape);
    }
    drawContents(context, layer);
    layer.drawContent(context);
    std::vector<const Layer*> sublayers;
    for (const auto& sublayer : layer.sublayers()) {
        sublayers.push_back(sublayer.get());
    }
    // Sorts pointers, leaving the layer's own list alone; sublayers with equal zPosition keep
    // their order in it.
    std::stable_sort(sublayers.begin(), sublayers.end(),
                     [](const Layer* a, const Layer* c) { return a->zPosition() < c->zPosition(); });
    for (const Layer* sublayer : sublayers) {
        draw(context, *sublayer, false);
    }
    if (layer.masksToBounds()) {
        context.restoreGState();
    }
    if (layer.borderWidth() > 0) {
        double w = layer.borderWidth();
        // A stroke lies half on each side of its path, so the path moves in by half the width to
        // keep the border inside the bounds. A width of 4 with a corner radius of 10 strokes a
        // path inset by 2 with radius 8.
        auto border = outline(layer, b.insetBy(w / 2, w / 2), std::max(0.0, layer.cornerRadius() - w / 2));
        border->lineWidth = w;
        context.saveGState();
        context.setStrokeColor(layer.borderColor());
        context.stroke(*border);
        context.restoreGState();
    }

    // The finished content is painted through the alpha of the mask, which is drawn in this
    // layer's bounds coordinates. Popping a group hands over a pattern that must be destroyed
    // here.
    if (layer.mask()) {
        cairo_pattern_t* content = cairo_pop_group(cairo);
        cairo_push_group(cairo);
        draw(context, *layer.mask(), false);
        cairo_pattern_t* mask = cairo_pop_group(cairo);
        cairo_set_source(cairo, content);
        cairo_mask(cairo, mask);
        cairo_pattern_destroy(mask);
        cairo_pattern_destroy(content);
    }
    if (translucent) {
        context.endTransparencyLayer();
    }
    context.restoreGState();
}

void drawLayerTree(GraphicsContext& context, const Layer& layer) {
    LayerRendering::draw(context, layer, true);
}

std::shared_ptr<Image> renderToImage(View& view, double scale) {
    // Drawing takes the geometry as it finds it, so pending layout must be done first, before the
    // bounds give the image its size.
    view.layoutIfNeeded();
    GraphicsImageRendererFormat format;
    format.scale = scale;
    return GraphicsImageRenderer(view.bounds().size, format).image([&](GraphicsContext& context) {
        LayerRendering::draw(context, *view.layer(), true);
    });
}

std::expected<void, fnd::Error> renderToPNG(View& view, const std::filesystem::path& path, double scale) {
    auto image = renderToImage(view, scale);
    auto png = image ? image->pngData() : std::nullopt;
    if (!png) {
        return std::unexpected(fnd::CocoaError::make(512, "The view could not be encoded as PNG"));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Closed before the check, as buffered bytes may fail to be written only then. The same check
    // catches a file that did not open.
    out.close();
    if (!out) {
        return std::unexpected(fnd::CocoaError::make(512, "Could not write " + path.string()));
    }
    return {};
}

namespace {

// One line per view, a parent before its subviews, indented two spaces per level. Apart from the
// type and frame, only values that differ from the usual are added.
void describe(const View& view, int depth, std::string& out) {
    Rect f = view.frame();
    out += std::string(std::size_t(depth) * 2, ' ');
    out += fmt::format("{} frame=({:g} {:g}; {:g} {:g})", view.typeName(), f.minX(), f.minY(), f.width(), f.height());
    if (view.isHidden()) {
        out += " hidden";
    }
    if (view.alpha() != 1) {
        out += fmt::format(" alpha={:g}", view.alpha());
    }
    if (view.backgroundColor()) {
        // The color is resolved under the view's own traits, as it is when drawn.
        ScopedTraitCollection traits(view.traitCollection());
        out += " background=" + hex(*view.backgroundColor());
    }
    if (view.tag() != 0) {
        out += fmt::format(" tag={}", view.tag());
    }
    if (!view.accessibilityIdentifier().empty()) {
        out += " id=" + view.accessibilityIdentifier();
    }
    if (!view.translatesAutoresizingMaskIntoConstraints()) {
        out += " constraints";
    }
    if (std::string details = view.debugDetails(); !details.empty()) {
        out += " " + details;
    }
    out += '\n';
    for (const auto& subview : view.subviews()) {
        describe(*subview, depth + 1, out);
    }
}

} // namespace

std::string describeTree(const View& view) {
    std::string out;
    describe(view, 0, out);
    return out;
}

} // namespace ui
