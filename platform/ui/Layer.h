#pragma once

#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/LayerAnimation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class GraphicsContext;
class Image;
class View;

// How a layer's contents image fills its bounds.
enum class ContentsGravity { resize, resizeAspect, resizeAspectFill, center, top, bottom, left, right };

// Where contents of the size are drawn inside the bounds for the gravity.
Rect contentsRect(ContentsGravity gravity, Size contentSize, const Rect& bounds);

// A rectangle of visual state the renderer draws: geometry (bounds, position of the anchor point, transform, z
// position), background, corner radius, border, shadow, a contents image, a mask, and sublayers in order. Every
// view is backed by one; its subviews' layers are among its sublayers, in the subviews' order.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create();
    virtual ~Layer();

    // --- Geometry
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchorPoint);
    const AffineTransform& affineTransform() const { return transform_; }
    void setAffineTransform(const AffineTransform& transform);
    // The bounding box of the transformed bounds in the superlayer's coordinates.
    Rect frame() const;
    void setFrame(const Rect& frame);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z) { zPosition_ = z; }

    // --- Tree
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // At an index of the sublayers (clamped to the end).
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
    void removeFromSuperlayer();
    // The view this layer backs, if any.
    View* view() const { return view_; }

    // --- Appearance
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    // Which corners the radius rounds (RectCorner bits).
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners) { maskedCorners_ = corners; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = std::move(color); }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color) { shadowColor_ = std::move(color); }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    // The shadow's shape; the rounded bounds when none.
    const std::shared_ptr<BezierPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::shared_ptr<BezierPath> path) { shadowPath_ = std::move(path); }

    // How far what lies under the layer (drawn before it) is blurred, in points, before the layer draws over it;
    // 0 for no blur.
    double backdropBlurRadius() const { return backdropBlurRadius_; }
    void setBackdropBlurRadius(double radius) { backdropBlurRadius_ = radius > 0 ? radius : 0; }

    const std::shared_ptr<Image>& contents() const { return contents_; }
    void setContents(std::shared_ptr<Image> image) { contents_ = std::move(image); }
    ContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(ContentsGravity gravity) { contentsGravity_ = gravity; }
    // Only where the mask layer (in this layer's coordinates) has alpha is this layer shown.
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- Key paths and animations
    // The animatable properties by key path; none (or false) for a key path the layer does not have.
    virtual std::optional<AnimationValue> value(const std::string& keyPath) const;
    virtual bool setValue(const AnimationValue& value, const std::string& keyPath);

    // Adds a copy, timed from now on the dispatch clock, replacing one under the same key; an empty key adds
    // it unnamed. Removed once it ends when it is removed on completion.
    void addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key);
    std::shared_ptr<LayerAnimation> animation(const std::string& key) const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // The keys of the animations present, in the order they were added.
    std::vector<std::string> animationKeys() const;

    // A copy of this layer's own state (no sublayers) with its animations applied at the clock's current time.
    std::shared_ptr<Layer> presentation() const;

    // Draws the layer's own content in its bounds' coordinates, after the background (shape layers draw their
    // path; a view's layer lets its view draw).
    virtual void drawContent(GraphicsContext& context) const;

protected:
    Layer() = default;
    Layer(const Layer& other);
    virtual std::shared_ptr<Layer> cloneState() const;

private:
    friend class View;

    struct Attached {
        std::string key;
        std::shared_ptr<LayerAnimation> animation;
        std::optional<AnimationValue> from;
    };

    void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);
    void geometryChanged(const Rect& oldBounds, const Rect& oldFrame);
    void animationEnded(const std::shared_ptr<LayerAnimation>& animation);
    // Takes animations off the layer; their delegates hear they stopped unfinished.
    void detachAnimations(const std::function<bool(const Attached&)>& which);

    Rect bounds_;
    Point position_;
    Point anchorPoint_{0.5, 0.5};
    AffineTransform transform_;
    double zPosition_ = 0;
    std::weak_ptr<Layer> superlayer_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    View* view_ = nullptr;

    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    unsigned maskedCorners_ = 15;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool masksToBounds_ = false;
    double opacity_ = 1;
    bool hidden_ = false;
    bool opaque_ = false;
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::shared_ptr<BezierPath> shadowPath_;
    double backdropBlurRadius_ = 0;
    std::shared_ptr<Image> contents_;
    ContentsGravity contentsGravity_ = ContentsGravity::resize;
    std::shared_ptr<Layer> mask_;
    std::string name_;

    std::vector<Attached> animations_;
};

// A layer that draws a path: filled, then stroked, with only the part of the stroke from strokeStart to strokeEnd
// (fractions of the path's length) drawn.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> create();

    const std::shared_ptr<BezierPath>& path() const { return path_; }
    // Keeps a copy.
    void setPath(const std::shared_ptr<BezierPath>& path) { path_ = path ? path->copy() : nullptr; }
    // None: no fill.
    const std::optional<Color>& fillColor() const { return fillColor_; }
    void setFillColor(std::optional<Color> color) { fillColor_ = std::move(color); }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool evenOdd) { evenOdd_ = evenOdd; }
    // None: no stroke.
    const std::optional<Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<Color> color) { strokeColor_ = std::move(color); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap cap) { lineCap_ = cap; }
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin join) { lineJoin_ = join; }
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double fraction) { strokeStart_ = fraction; }
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double fraction) { strokeEnd_ = fraction; }

    std::optional<AnimationValue> value(const std::string& keyPath) const override;
    bool setValue(const AnimationValue& value, const std::string& keyPath) override;
    void drawContent(GraphicsContext& context) const override;

protected:
    ShapeLayer() = default;
    ShapeLayer(const ShapeLayer&) = default;
    std::shared_ptr<Layer> cloneState() const override;

private:
    std::shared_ptr<BezierPath> path_;
    std::optional<Color> fillColor_ = Color::black();
    bool evenOdd_ = false;
    std::optional<Color> strokeColor_;
    double lineWidth_ = 1;
    LineCap lineCap_ = LineCap::butt;
    LineJoin lineJoin_ = LineJoin::miter;
    double strokeStart_ = 0;
    double strokeEnd_ = 1;
};

} // namespace ui
