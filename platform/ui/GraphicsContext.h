#pragma once

#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cairo.h>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Image;

enum class BlendMode {
    normal,
    // Draws only where the destination already has paint, keeping the destination's alpha.
    sourceAtop,
    // Erases where it draws.
    clear,
};

// A drawing context over a cairo context, with the platform's drawing state: fill and stroke colours, alpha, blend
// mode, line settings, clipping (to paths and image masks), transforms and transparency layers. Coordinates are in
// points with the origin at the top left. Colours are resolved against the current trait collection when set.
class GraphicsContext {
public:
    // Shares the cairo context; every open clip mask or layer is closed when this object ends.
    explicit GraphicsContext(cairo_t* cairo);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return cairo_; }

    void saveGState();
    void restoreGState();

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setLineDash(double phase, const std::vector<double>& lengths);

    void translateBy(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concatenate(const AffineTransform& transform);
    AffineTransform currentTransform() const;

    void fill(const Rect& rect);
    // The platform path's own drawing: its fill rule, or its line width, caps, joins and dashes.
    void fill(const BezierPath& path);
    void stroke(const BezierPath& path);
    // Context-level path drawing: the path with this context's line settings.
    void strokePath(const BezierPath& path);
    void clear(const Rect& rect);

    void clip(const Rect& rect);
    void clip(const BezierPath& path);
    // The smallest rectangle, in current coordinates, that holds everything drawing can still reach.
    Rect clipBoundingBox() const;
    // Limits later drawing to the image's alpha stretched over the rectangle. As on the platform, the mask is laid
    // out bottom-up (its first row at the rectangle's maximum y), so callers flip the context to see it upright.
    // Ends with the restoreGState matching the last saveGState.
    void clipToMask(const Rect& rect, const Image& mask);

    // Drawing until the matching end is composited as one layer, with the alpha and blend mode in effect at begin.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // Draws the image upright in the rectangle (the platform image's draw(in:)).
    void drawImage(const Image& image, const Rect& rect);

private:
    struct State {
        Color::RGBA fill{0, 0, 0, 1};
        Color::RGBA stroke{0, 0, 0, 1};
        double alpha = 1;
        BlendMode blend = BlendMode::normal;
    };
    struct Group {
        bool isLayer = false;
        std::size_t depth = 0;       // the number of saved states when the group opened
        State layerState;            // layers: the state to composite with
        cairo_matrix_t maskMatrix{}; // masks: where the mask is laid out
        Rect maskRect;
        std::shared_ptr<cairo_surface_t> maskSurface;
    };

    void setSource(const Color::RGBA& color);
    void applyOperator();
    void addPath(const BezierPath& path);
    void closeGroup();

    cairo_t* cairo_;
    State state_;
    std::vector<State> saved_;
    std::vector<Group> groups_;
};

cairo_operator_t cairoOperator(BlendMode mode);

} // namespace ui
