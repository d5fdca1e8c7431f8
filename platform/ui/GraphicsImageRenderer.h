#pragma once

#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/TraitCollection.h"

#include <functional>
#include <memory>

namespace ui {

struct GraphicsImageRendererFormat {
    // Pixels per point; the current display scale by default.
    double scale = TraitCollection::current().displayScale;
    // An opaque canvas has no alpha and starts black.
    bool opaque = false;
};

// Runs drawing code on a fresh canvas of a size in points and gives the result as an image of the format's scale.
class GraphicsImageRenderer {
public:
    explicit GraphicsImageRenderer(Size size, GraphicsImageRendererFormat format = {});

    Size size() const { return size_; }
    const GraphicsImageRendererFormat& format() const { return format_; }

    std::shared_ptr<Image> image(const std::function<void(GraphicsContext&)>& actions) const;

private:
    Size size_;
    GraphicsImageRendererFormat format_;
};

} // namespace ui
