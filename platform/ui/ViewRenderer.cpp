#include "ui/ViewRenderer.h"

#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <fmt/format.h>
#include <fstream>
#include <optional>

namespace ui {

struct LayerRendering {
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

std::string hex(const Color& color) {
    auto c = color.getRGBA().value_or(Color::RGBA{});
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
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
    if (layer.isHidden() || layer.opacity() <= 0) {
        return;
    }
    View* view = layer.view();
    std::optional<ScopedTraitCollection> traits;
    if (view != nullptr) {
        traits.emplace(view->traitCollection());
        view->displayRequests_.clear();
    }
    const Rect b = layer.bounds();
    context.saveGState();
    if (!root) {
        context.translateBy(layer.position().x, layer.position().y);
        if (!layer.affineTransform().isIdentity()) {
            context.concatenate(layer.affineTransform());
        }
        context.translateBy(-layer.anchorPoint().x * b.width(), -layer.anchorPoint().y * b.height());
    }
    context.translateBy(-b.minX(), -b.minY());
    bool translucent = layer.opacity() < 1;
    if (translucent) {
        context.setAlpha(layer.opacity());
        context.beginTransparencyLayer();
    }
    cairo_t* cairo = context.cairo();
    if (layer.mask()) {
        cairo_push_group(cairo);
    }

    auto shape = outline(layer, b, layer.cornerRadius());
    if (layer.shadowOpacity() > 0 && (layer.backgroundColor() || layer.contents() || layer.shadowPath())) {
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
        auto border = outline(layer, b.insetBy(w / 2, w / 2), std::max(0.0, layer.cornerRadius() - w / 2));
        border->lineWidth = w;
        context.saveGState();
        context.setStrokeColor(layer.borderColor());
        context.stroke(*border);
        context.restoreGState();
    }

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
    out.close();
    if (!out) {
        return std::unexpected(fnd::CocoaError::make(512, "Could not write " + path.string()));
    }
    return {};
}

namespace {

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
