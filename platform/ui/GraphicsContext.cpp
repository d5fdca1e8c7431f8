/*
 * Turns drawing calls into cairo calls. Colours, alpha and blend mode are kept in state_ and
 * handed to cairo at each draw, while line settings, transform and clip live in cairo's own state,
 * so saving and restoring must cover both. Masks and transparency layers are open cairo groups
 * recorded in groups_: drawing lands in the innermost one until closeGroup composites it onto what
 * lies below.
 */
#include "ui/GraphicsContext.h"

#include "ui/Image.h"

#include <array>

namespace ui {

namespace {

// How the displayed unit square maps onto the bitmap's unit square for each orientation: for x and then y, a
// constant and the factors of the displayed u and v.
struct OrientationMap {
    std::array<double, 3> x;
    std::array<double, 3> y;
};

// Each row gives a bitmap coordinate as constant + factor * u + factor * v. For right, x = v and y
// = 1 - u, so the displayed top-left corner (0, 0) reads the bitmap's bottom-left corner (0, 1).
OrientationMap orientationMap(Image::Orientation orientation) {
    switch (orientation) {
    case Image::Orientation::up:
        return {{0, 1, 0}, {0, 0, 1}};
    case Image::Orientation::down:
        return {{1, -1, 0}, {1, 0, -1}};
    case Image::Orientation::left:
        return {{1, 0, -1}, {0, 1, 0}};
    case Image::Orientation::right:
        return {{0, 0, 1}, {1, -1, 0}};
    case Image::Orientation::upMirrored:
        return {{1, -1, 0}, {0, 0, 1}};
    case Image::Orientation::downMirrored:
        return {{0, 1, 0}, {1, 0, -1}};
    case Image::Orientation::leftMirrored:
        return {{1, 0, -1}, {1, -1, 0}};
    case Image::Orientation::rightMirrored:
        return {{0, 0, 1}, {0, 1, 0}};
    }
    return {{0, 1, 0}, {0, 0, 1}};
}

cairo_line_cap_t cairoCap(LineCap cap) {
    switch (cap) {
    case LineCap::round:
        return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
        return CAIRO_LINE_CAP_SQUARE;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t cairoJoin(LineJoin join) {
    switch (join) {
    case LineJoin::round:
        return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

// A colour that yields no components becomes fully transparent black.
Color::RGBA resolvedComponents(const Color& color) {
    return color.getRGBA().value_or(Color::RGBA{0, 0, 0, 0});
}

} // namespace

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::sourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::clear:
        return CAIRO_OPERATOR_CLEAR;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

// Takes a reference of its own, which the destructor gives back, so the caller still has to
// release the one it holds.
GraphicsContext::GraphicsContext(cairo_t* cairo) : cairo_(cairo_reference(cairo)) {}

GraphicsContext::~GraphicsContext() {
    // Groups still open are composited innermost first; otherwise their drawing would never reach
    // the target.
    while (!groups_.empty()) {
        closeGroup();
    }
    cairo_destroy(cairo_);
}

void GraphicsContext::saveGState() {
    saved_.push_back(state_);
    cairo_save(cairo_);
}

void GraphicsContext::restoreGState() {
    if (saved_.empty()) {
        return;
    }
    // Masks opened since the last save carry a depth equal to the current number of saved states:
    // after one save, a mask records 1 and is closed here while saved_ still holds one entry. This
    // has to precede cairo_restore, because each cairo group nests a save of its own inside the
    // one being restored.
    while (!groups_.empty() && !groups_.back().isLayer && groups_.back().depth == saved_.size()) {
        closeGroup();
    }
    cairo_restore(cairo_);
    state_ = saved_.back();
    saved_.pop_back();
}

void GraphicsContext::setFillColor(const Color& color) {
    state_.fill = resolvedComponents(color);
}
void GraphicsContext::setStrokeColor(const Color& color) {
    state_.stroke = resolvedComponents(color);
}
void GraphicsContext::setAlpha(double alpha) {
    state_.alpha = alpha;
}
void GraphicsContext::setBlendMode(BlendMode mode) {
    state_.blend = mode;
}
void GraphicsContext::setLineWidth(double width) {
    cairo_set_line_width(cairo_, width);
}
void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cairo_, cairoCap(cap));
}
void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cairo_, cairoJoin(join));
}

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
    // An empty list turns dashing off.
    cairo_set_dash(cairo_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void GraphicsContext::translateBy(double tx, double ty) {
    cairo_translate(cairo_, tx, ty);
}
void GraphicsContext::scaleBy(double sx, double sy) {
    cairo_scale(cairo_, sx, sy);
}
void GraphicsContext::rotate(double radians) {
    cairo_rotate(cairo_, radians);
}

void GraphicsContext::concatenate(const AffineTransform& t) {
    cairo_matrix_t m;
    // The order a, b, c, d matches cairo's xx, yx, xy, yy, and currentTransform reads the fields
    // back in the same order.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cairo_, &m);
}

AffineTransform GraphicsContext::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(cairo_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void GraphicsContext::setSource(const Color::RGBA& c) {
    // The context's alpha is multiplied in at draw time, so setAlpha also affects a colour set
    // before it.
    cairo_set_source_rgba(cairo_, c.red, c.green, c.blue, c.alpha * state_.alpha);
}

void GraphicsContext::applyOperator() {
    cairo_set_operator(cairo_, cairoOperator(state_.blend));
}

// Replaces cairo's current path and sets its fill rule, which both filling and clipping then use.
void GraphicsContext::addPath(const BezierPath& path) {
    cairo_new_path(cairo_);
    for (const BezierPath::Element& e : path.elements()) {
        switch (e.type) {
        case BezierPath::Element::Type::moveTo:
            cairo_move_to(cairo_, e.points[0].x, e.points[0].y);
            break;
        case BezierPath::Element::Type::lineTo:
            cairo_line_to(cairo_, e.points[0].x, e.points[0].y);
            break;
        case BezierPath::Element::Type::quadCurveTo: {
            // Cairo has only cubic curves, so each control point is placed two thirds of the way
            // from an end towards the quadratic's control point. With start 0, control 3 and end
            // 6, the cubic's controls are 2 and 4. The end point stands in for the start when
            // there is no current point.
            double x0 = e.points[1].x, y0 = e.points[1].y;
            if (cairo_has_current_point(cairo_)) {
                cairo_get_current_point(cairo_, &x0, &y0);
            }
            const Point& c = e.points[0];
            const Point& end = e.points[1];
            cairo_curve_to(cairo_, x0 + 2.0 / 3.0 * (c.x - x0), y0 + 2.0 / 3.0 * (c.y - y0),
                           end.x + 2.0 / 3.0 * (c.x - end.x), end.y + 2.0 / 3.0 * (c.y - end.y), end.x, end.y);
            break;
        }
        case BezierPath::Element::Type::curveTo:
            cairo_curve_to(cairo_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case BezierPath::Element::Type::closeSubpath:
            cairo_close_path(cairo_);
            break;
        }
    }
    cairo_set_fill_rule(cairo_, path.usesEvenOddFillRule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void GraphicsContext::fill(const Rect& rect) {
    fill(*BezierPath::rect(rect));
}

void GraphicsContext::fill(const BezierPath& path) {
    addPath(path);
    setSource(state_.fill);
    applyOperator();
    cairo_fill(cairo_);
}

void GraphicsContext::stroke(const BezierPath& path) {
    // The path's own line settings apply only inside this save, leaving those set on the context
    // for strokePath.
    cairo_save(cairo_);
    cairo_set_line_width(cairo_, path.lineWidth);
    cairo_set_line_cap(cairo_, cairoCap(path.lineCapStyle));
    cairo_set_line_join(cairo_, cairoJoin(path.lineJoinStyle));
    cairo_set_miter_limit(cairo_, path.miterLimit);
    cairo_set_dash(cairo_, path.dashPattern.data(), static_cast<int>(path.dashPattern.size()), path.dashPhase);
    strokePath(path);
    cairo_restore(cairo_);
}

void GraphicsContext::strokePath(const BezierPath& path) {
    addPath(path);
    setSource(state_.stroke);
    applyOperator();
    cairo_stroke(cairo_);
}

void GraphicsContext::clear(const Rect& rect) {
    cairo_save(cairo_);
    cairo_rectangle(cairo_, rect.minX(), rect.minY(), rect.width(), rect.height());
    // Set directly on cairo, so the context's blend mode and alpha play no part, and undone by the
    // restore.
    cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cairo_);
    cairo_restore(cairo_);
}

void GraphicsContext::clip(const Rect& rect) {
    clip(*BezierPath::rect(rect));
}

void GraphicsContext::clip(const BezierPath& path) {
    addPath(path);
    // Cairo intersects with the existing clip, so the area can only shrink until an earlier state
    // is restored.
    cairo_clip(cairo_);
}

Rect GraphicsContext::clipBoundingBox() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask) {
    Group group;
    group.depth = saved_.size();
    // The transform is captured now because later changes to it must not move the mask. The mask
    // itself is applied only when the group closes; until then drawing is collected unmasked.
    cairo_get_matrix(cairo_, &group.maskMatrix);
    group.maskRect = rect;
    group.maskSurface =
        std::shared_ptr<cairo_surface_t>(cairo_surface_reference(mask.bitmap().surface()), cairo_surface_destroy);
    groups_.push_back(std::move(group));
    cairo_push_group(cairo_);
}

void GraphicsContext::beginTransparencyLayer() {
    Group group;
    group.isLayer = true;
    group.depth = saved_.size();
    // The copy keeps the alpha and blend mode for compositing the whole layer. Both are reset for
    // drawing inside it, or they would count twice: at alpha 0.5, an opaque fill would end up at
    // 0.25.
    group.layerState = state_;
    groups_.push_back(std::move(group));
    cairo_push_group(cairo_);
    state_.alpha = 1;
    state_.blend = BlendMode::normal;
}

void GraphicsContext::endTransparencyLayer() {
    // Masks opened inside the layer and still open must be composited into it before the layer
    // itself closes.
    while (!groups_.empty() && !groups_.back().isLayer) {
        closeGroup();
    }
    if (!groups_.empty()) {
        closeGroup();
    }
}

// Needs at least one open group. Popping makes the group's drawing the cairo source and brings
// back the cairo state from when the group was pushed.
void GraphicsContext::closeGroup() {
    Group group = std::move(groups_.back());
    groups_.pop_back();
    cairo_pop_group_to_source(cairo_);
    if (group.isLayer) {
        // Restores the whole state, so colours set inside the layer do not outlast it.
        state_ = group.layerState;
        cairo_set_operator(cairo_, cairoOperator(state_.blend));
        cairo_paint_with_alpha(cairo_, state_.alpha);
        return;
    }
    const Rect& r = group.maskRect;
    int pw = cairo_image_surface_get_width(group.maskSurface.get());
    int ph = cairo_image_surface_get_height(group.maskSurface.get());
    // Nothing is painted for an empty rectangle or mask, so everything drawn under it is dropped.
    if (r.isEmpty() || pw <= 0 || ph <= 0) {
        return;
    }
    cairo_save(cairo_);
    // The source was fixed to the transform in force when it was set, so changing the matrix here
    // places only the mask and does not shift the drawing.
    cairo_set_matrix(cairo_, &group.maskMatrix);
    cairo_set_operator(cairo_, CAIRO_OPERATOR_OVER);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(group.maskSurface.get());
    cairo_matrix_t m;
    // User space to mask pixels, bottom-up.
    cairo_matrix_init(&m, pw / r.width(), 0, 0, -ph / r.height(), -r.minX() * pw / r.width(),
                      r.maxY() * ph / r.height());
    // A pattern matrix leads from user space to pattern space. For a mask 40 pixels high over a
    // rectangle from y 0 to 20, y 0 maps to row 40 and y 20 to row 0.
    cairo_pattern_set_matrix(pattern, &m);
    cairo_mask(cairo_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cairo_);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    if (r.isEmpty()) {
        return;
    }
    const double w = image.bitmap().width();
    const double h = image.bitmap().height();
    OrientationMap map = orientationMap(image.orientation());
    cairo_matrix_t m;
    // Combines u = (x - minX) / width and v = (y - minY) / height with the orientation map, then
    // scales to pixels. An upright bitmap 100 pixels wide in a rectangle at x 10, 50 wide, gets
    // factor 2 and offset -20, so x 10 reads pixel 0 and x 60 reads pixel 100.
    cairo_matrix_init(&m, w * map.x[1] / r.width(), h * map.y[1] / r.width(), w * map.x[2] / r.height(),
                      h * map.y[2] / r.height(),
                      w * (map.x[0] - map.x[1] * r.minX() / r.width() - map.x[2] * r.minY() / r.height()),
                      h * (map.y[0] - map.y[1] * r.minX() / r.width() - map.y[2] * r.minY() / r.height()));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.bitmap().surface());
    cairo_pattern_set_matrix(pattern, &m);
    // Repeating the edge pixels keeps the filter from fading the borders into transparency. Since
    // the padding has no end, the clip below is what confines the image to the rectangle.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(cairo_);
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cairo_);
    cairo_set_source(cairo_, pattern);
    applyOperator();
    cairo_paint_with_alpha(cairo_, state_.alpha);
    cairo_restore(cairo_);
    cairo_pattern_destroy(pattern);
}

} // namespace ui
