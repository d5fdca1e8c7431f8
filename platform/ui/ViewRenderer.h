#pragma once

#include "foundation/Error.h"
#include "ui/Image.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace ui {

class GraphicsContext;
class Layer;
class View;

// Draws a layer and its sublayers in the layer's own bounds' coordinates: shadow, background with rounded
// corners, contents image, the layer's own drawing (a view's draw, a shape layer's path), sublayers by z position,
// clipped to the bounds when it masks, then the border; through its mask and at its opacity. Hidden layers are
// skipped; dynamic colours follow each view's trait collection. The model state is drawn, not animations.
void drawLayerTree(GraphicsContext& context, const Layer& layer);

// Lays the view's tree out, then draws the view (at its bounds, its own position and transform ignored) into an
// image of `scale` pixels per point.
std::shared_ptr<Image> renderToImage(View& view, double scale = 1);
std::expected<void, fnd::Error> renderToPNG(View& view, const std::filesystem::path& path, double scale = 1);

// One line per view, indented by depth: type, frame and the properties that differ from a plain view's
// (hidden, alpha, background, tag, identifier, whether constraints place it, the view's own details).
std::string describeTree(const View& view);

} // namespace ui
