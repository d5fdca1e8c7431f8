/*
 * Keeps a tree of layers with their geometry and animates them without touching the model values.
 * Geometry setters note the old bounds and frame, write the new value and report to the attached
 * view. An animation is attached as a private copy with a start time and a timer for its end. What
 * shows at a given moment is computed on request by presentation, which applies the attached
 * animations to a throwaway clone through the string-keyed value and setValue. Shape layers extend
 * those two and the cloning, so their path and stroke animate the same way.
 */
#include "ui/Layer.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/GraphicsContext.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

Rect contentsRect(ContentsGravity gravity, Size size, const Rect& b) {
    Rect target = b;
    auto centred = [&](Size s) { return Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height); };
    switch (gravity) {
    case ContentsGravity::resize:
        break;
    case ContentsGravity::resizeAspect:
    case ContentsGravity::resizeAspectFill: {
        // Fitting takes the smaller ratio, filling the larger: a 200 by 100 image in a 100 by 100
        // box has ratios 0.5 and 1, so it becomes 100 by 50 placed 25 down, or stays 200 by 100
        // and overhangs by 50 on the left and right.
        double sx = b.width() / size.width, sy = b.height() / size.height;
        double s = gravity == ContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        target = centred({size.width * s, size.height * s});
        break;
    }
    case ContentsGravity::center:
        target = centred(size);
        break;
    case ContentsGravity::top:
        target = Rect(b.midX() - size.width / 2, b.minY(), size.width, size.height);
        break;
    case ContentsGravity::bottom:
        target = Rect(b.midX() - size.width / 2, b.maxY() - size.height, size.width, size.height);
        break;
    case ContentsGravity::left:
        target = Rect(b.minX(), b.midY() - size.height / 2, size.width, size.height);
        break;
    case ContentsGravity::right:
        target = Rect(b.maxX() - size.width, b.midY() - size.height / 2, size.width, size.height);
        break;
    }
    return target;
}

namespace {

template <class T> const T* as(const AnimationValue& value) {
    return std::get_if<T>(&value);
}

// The path as polylines (curves cut into short lines), each with its closing flag.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

std::vector<Polyline> flatten(const BezierPath& path) {
    constexpr int steps = 32;
    std::vector<Polyline> lines;
    Point current;
    auto ensure = [&] {
        if (lines.empty()) {
            lines.push_back({{current}, false});
        }
    };
    for (const BezierPath::Element& e : path.elements()) {
        switch (e.type) {
        case BezierPath::Element::Type::moveTo:
            current = e.points[0];
            lines.push_back({{current}, false});
            break;
        case BezierPath::Element::Type::lineTo:
            ensure();
            current = e.points[0];
            lines.back().points.push_back(current);
            break;
        case BezierPath::Element::Type::quadCurveTo: {
            ensure();
            Point p0 = current, c = e.points[0], p1 = e.points[1];
            // Starts at 1 because the pen's point is already in the line; at the last step t is
            // exactly 1, so the curve ends on its end point.
            for (int i = 1; i <= steps; ++i) {
                double t = double(i) / steps, u = 1 - t;
                lines.back().points.push_back(
                    {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y});
            }
            current = p1;
            break;
        }
        case BezierPath::Element::Type::curveTo: {
            ensure();
            Point p0 = current, c1 = e.points[0], c2 = e.points[1], p1 = e.points[2];
            for (int i = 1; i <= steps; ++i) {
                double t = double(i) / steps, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                lines.back().points.push_back(
                    {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y});
            }
            current = p1;
            break;
        }
        case BezierPath::Element::Type::closeSubpath:
            if (!lines.empty()) {
                lines.back().closed = true;
                current = lines.back().points.front();
                // The first point is repeated so that the closing edge counts in the path's length
                // and can be trimmed like the others.
                lines.back().points.push_back(current);
            }
            break;
        }
    }
    return lines;
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The part of the path between two fractions of its length, as lines.
std::shared_ptr<BezierPath> trimmed(const BezierPath& path, double start, double end) {
    // One pass adds up the length, a second walks it and keeps what lies between two marks. For
    // two 10-point lines end to end with fractions 0.25 and 0.75 the marks are 5 and 15: the first
    // line is kept from 5 to 10, the second from 10 to 15. Jumps between subpaths add no length.
    auto lines = flatten(path);
    double total = 0;
    for (const Polyline& line : lines) {
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            total += distance(line.points[i - 1], line.points[i]);
        }
    }
    auto result = BezierPath::create();
    double from = std::clamp(start, 0.0, 1.0) * total, to = std::clamp(end, 0.0, 1.0) * total;
    double walked = 0;
    for (const Polyline& line : lines) {
        bool open = false;
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            Point a = line.points[i - 1], b = line.points[i];
            double length = distance(a, b);
            double s = walked, e = walked + length;
            walked = e;
            // Zero-length pieces are left out because the interpolation below divides by the
            // length.
            if (e < from || s > to || length == 0) {
                open = false;
                continue;
            }
            auto at = [&](double d) {
                double f = (d - s) / length;
                return Point{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            };
            // A kept stretch needs its own moveTo after a gap; starting false for each polyline,
            // the flag also keeps separate subpaths from being joined.
            if (!open) {
                result->moveTo(at(std::max(s, from)));
                open = true;
            }
            result->addLineTo(at(std::min(e, to)));
        }
    }
    return result;
}

} // namespace

std::shared_ptr<Layer> Layer::create() {
    return std::shared_ptr<Layer>(new Layer());
}

Layer::Layer(const Layer& other) = default;

Layer::~Layer() = default;

// Overridden by ShapeLayer so that presentation gets a copy of the same kind, one that knows the
// extra key paths.
std::shared_ptr<Layer> Layer::cloneState() const {
    return std::shared_ptr<Layer>(new Layer(*this));
}

void Layer::setBounds(const Rect& bounds) {
    if (view_ != nullptr) {
        view_->boundsWillChange(bounds);
    }
    // frame() is derived from the bounds, so the old one has to be taken before they change; the
    // other geometry setters do the same.
    Rect oldBounds = bounds_, oldFrame = frame();
    bounds_ = bounds;
    geometryChanged(oldBounds, oldFrame);
}

void Layer::setPosition(Point position) {
    Rect oldBounds = bounds_, oldFrame = frame();
    position_ = position;
    geometryChanged(oldBounds, oldFrame);
}

void Layer::setAnchorPoint(Point anchorPoint) {
    Rect oldBounds = bounds_, oldFrame = frame();
    // The position stays put, so the frame moves: a 100 by 100 layer at position (50, 50) has its
    // frame at (0, 0) with anchor (0.5, 0.5) and at (50, 50) with anchor (0, 0).
    anchorPoint_ = anchorPoint;
    geometryChanged(oldBounds, oldFrame);
}

void Layer::setAffineTransform(const AffineTransform& transform) {
    Rect oldBounds = bounds_, oldFrame = frame();
    transform_ = transform;
    geometryChanged(oldBounds, oldFrame);
}

Rect Layer::frame() const {
    double w = bounds_.width(), h = bounds_.height();
    // Placed with the anchor point at the origin first, so that the transform turns and scales
    // about the anchor, and only then moved to the position.
    Rect local(-anchorPoint_.x * w, -anchorPoint_.y * h, w, h);
    if (!transform_.isIdentity()) {
        local = transform_.apply(local);
    }
    return local.offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& frame) {
    Rect oldBounds = bounds_, oldFrame = this->frame();
    Rect f = frame.standardized();
    bounds_.size = f.size;
    // The reverse of frame() under an identity transform: frame (10, 20, 100, 50) with anchor
    // (0.5, 0.5) gives position (60, 45). The bounds origin is left alone.
    position_ = {f.minX() + anchorPoint_.x * f.width(), f.minY() + anchorPoint_.y * f.height()};
    geometryChanged(oldBounds, oldFrame);
}

void Layer::geometryChanged(const Rect& oldBounds, const Rect& oldFrame) {
    if (view_ != nullptr) {
        view_->layerGeometryChanged(oldBounds, oldFrame);
    }
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertAt(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    insertAt(layer, index);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
    if (layer == sibling) {
        return;
    }
    if (layer) {
        // Taken out first, so that the sibling's index is already right for insertAt: moving A
        // below C in [A, B, C] leaves [B, C], finds C at 1 and gives [B, A, C].
        layer->removeFromSuperlayer();
    }
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertAt(layer, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
    if (layer == sibling) {
        return;
    }
    if (layer) {
        layer->removeFromSuperlayer();
    }
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertAt(layer, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

// The index refers to the list as the caller sees it, with the layer still in it. Moving A to
// index 2 in [A, B, C] removes it from 0, lowers the index to 1 and gives [B, A, C], so A lands
// before the layer that was at 2. An index past the end appends; a null layer, the layer itself or
// an ancestor is ignored.
void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) {
        return;
    }
    for (auto up = superlayer(); up; up = up->superlayer()) {
        if (up == layer) {
            return; // would make a cycle
        }
    }
    if (layer->superlayer().get() == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        auto current = std::size_t(it - sublayers_.begin());
        sublayers_.erase(it);
        if (current < index) {
            --index;
        }
    } else {
        layer->removeFromSuperlayer();
    }
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), layer);
    // Weak, since the parent already owns its children through the list; a strong link back would
    // keep both alive for ever.
    layer->superlayer_ = weak_from_this();
}

void Layer::removeFromSuperlayer() {
    auto super = superlayer();
    if (!super) {
        return;
    }
    std::erase(super->sublayers_, shared_from_this());
    superlayer_.reset();
}

// The type returned for a key path has to be the one setValue accepts for it, as presentation
// feeds interpolated values back. Unknown paths give nullopt, and animating one changes nothing.
std::optional<AnimationValue> Layer::value(const std::string& keyPath) const {
    if (keyPath == "opacity") {
        return opacity_;
    }
    if (keyPath == "position") {
        return position_;
    }
    if (keyPath == "position.x") {
        return position_.x;
    }
    if (keyPath == "position.y") {
        return position_.y;
    }
    if (keyPath == "bounds") {
        return bounds_;
    }
    if (keyPath == "bounds.origin") {
        return bounds_.origin;
    }
    if (keyPath == "bounds.size") {
        return bounds_.size;
    }
    if (keyPath == "bounds.size.width") {
        return bounds_.size.width;
    }
    if (keyPath == "bounds.size.height") {
        return bounds_.size.height;
    }
    if (keyPath == "anchorPoint") {
        return anchorPoint_;
    }
    if (keyPath == "transform") {
        return transform_;
    }
    if (keyPath == "zPosition") {
        return zPosition_;
    }
    if (keyPath == "backgroundColor") {
        // An unset colour reads as clear, so a fade from no background has a value to start from.
        return backgroundColor_.value_or(Color::clear());
    }
    if (keyPath == "cornerRadius") {
        return cornerRadius_;
    }
    if (keyPath == "borderWidth") {
        return borderWidth_;
    }
    if (keyPath == "borderColor") {
        return borderColor_;
    }
    if (keyPath == "shadowOpacity") {
        return shadowOpacity_;
    }
    if (keyPath == "shadowRadius") {
        return shadowRadius_;
    }
    if (keyPath == "shadowOffset") {
        return shadowOffset_;
    }
    if (keyPath == "shadowColor") {
        return shadowColor_;
    }
    return std::nullopt;
}

// The type is matched first, then the key path; a pair that does not fit returns false and changes
// nothing. Geometry goes through the setters so that an attached view hears of it, with the
// components not named taken from the current value.
bool Layer::setValue(const AnimationValue& value, const std::string& keyPath) {
    if (const double* d = as<double>(value)) {
        if (keyPath == "opacity") {
            setOpacity(*d);
        } else if (keyPath == "position.x") {
            setPosition({*d, position_.y});
        } else if (keyPath == "position.y") {
            setPosition({position_.x, *d});
        } else if (keyPath == "bounds.size.width") {
            setBounds(Rect(bounds_.origin, {*d, bounds_.size.height}));
        } else if (keyPath == "bounds.size.height") {
            setBounds(Rect(bounds_.origin, {bounds_.size.width, *d}));
        } else if (keyPath == "zPosition") {
            zPosition_ = *d;
        } else if (keyPath == "cornerRadius") {
            cornerRadius_ = *d;
        } else if (keyPath == "borderWidth") {
            borderWidth_ = *d;
        } else if (keyPath == "shadowOpacity") {
            shadowOpacity_ = *d;
        } else if (keyPath == "shadowRadius") {
            shadowRadius_ = *d;
        } else {
            return false;
        }
        return true;
    }
    if (const Point* p = as<Point>(value)) {
        if (keyPath == "position") {
            setPosition(*p);
        } else if (keyPath == "bounds.origin") {
            setBounds(Rect(*p, bounds_.size));
        } else if (keyPath == "anchorPoint") {
            setAnchorPoint(*p);
        } else {
            return false;
        }
        return true;
    }
    if (const Size* s = as<Size>(value)) {
        if (keyPath == "bounds.size") {
            setBounds(Rect(bounds_.origin, *s));
        } else if (keyPath == "shadowOffset") {
            shadowOffset_ = *s;
        } else {
            return false;
        }
        return true;
    }
    if (const Rect* r = as<Rect>(value); r && keyPath == "bounds") {
        setBounds(*r);
        return true;
    }
    if (const AffineTransform* t = as<AffineTransform>(value); t && keyPath == "transform") {
        setAffineTransform(*t);
        return true;
    }
    if (const Color* c = as<Color>(value)) {
        if (keyPath == "backgroundColor") {
            backgroundColor_ = *c;
        } else if (keyPath == "borderColor") {
            borderColor_ = *c;
        } else if (keyPath == "shadowColor") {
            shadowColor_ = *c;
        } else {
            return false;
        }
        return true;
    }
    return false;
}

void Layer::addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key) {
    if (!animation) {
        return;
    }
    // The copy lets the caller reuse or change its animation afterwards, and gives each attachment
    // its own stopped flag and start time.
    std::shared_ptr<LayerAnimation> copy = animation->copy();
    copy->stopped_ = false;
    if (copy->duration <= 0) {
        copy->duration = Transaction::animationDuration();
    }
    dispatch::Clock& clock = dispatch::clock();
    copy->start_ = clock.after(dispatch::Seconds(copy->beginTime));
    Attached attached{key, copy, std::nullopt};
    // Has to run before the detaching below, since presentation needs the animation being
    // replaced: an opacity fade from 1 to 0 interrupted at progress 0.5 hands over at 0.5 instead
    // of jumping.
    if (auto* basic = dynamic_cast<BasicAnimation*>(copy.get()); basic && !basic->fromValue) {
        // From what is on screen now, which may be the middle of an animation this one replaces.
        attached.from = presentation()->value(basic->keyPath);
    }
    if (!key.empty()) {
        detachAnimations([&](const Attached& a) { return a.key == key; });
    }
    animations_.push_back(std::move(attached));
    Transaction::noteAnimationEnd(copy->endTime());
    // The pending timer must not keep a discarded layer alive; the animation itself is held, so
    // animationEnded can find it by identity.
    std::weak_ptr<Layer> weakSelf = weak_from_this();
    clock.schedule(copy->endTime(), dispatch::Queue::main(), [weakSelf, copy] {
        if (auto self = weakSelf.lock()) {
            self->animationEnded(copy);
        }
    });
}

void Layer::animationEnded(const std::shared_ptr<LayerAnimation>& animation) {
    // detachAnimations does not cancel the timer, only sets this flag, so a removed animation ends
    // here without a second report to its delegate.
    if (animation->stopped_) {
        return;
    }
    animation->stopped_ = true;
    if (animation->isRemovedOnCompletion) {
        std::erase_if(animations_, [&](const Attached& a) { return a.animation == animation; });
    }
    if (animation->delegate) {
        animation->delegate->animationDidStop(*animation, true);
    }
}

// Collects while erasing and reports afterwards through the main queue, so no delegate is called
// while the list is being changed. An animation that already ended but was kept is dropped without
// a second report.
void Layer::detachAnimations(const std::function<bool(const Attached&)>& which) {
    std::vector<std::shared_ptr<LayerAnimation>> stopped;
    std::erase_if(animations_, [&](const Attached& a) {
        if (!which(a)) {
            return false;
        }
        if (!a.animation->stopped_) {
            a.animation->stopped_ = true;
            stopped.push_back(a.animation);
        }
        return true;
    });
    for (const auto& animation : stopped) {
        if (animation->delegate) {
            dispatch::Queue::main().async([animation] { animation->delegate->animationDidStop(*animation, false); });
        }
    }
}

std::shared_ptr<LayerAnimation> Layer::animation(const std::string& key) const {
    if (key.empty()) {
        return nullptr;
    }
    for (const Attached& a : animations_) {
        if (a.key == key) {
            return a.animation;
        }
    }
    return nullptr;
}

void Layer::removeAnimation(const std::string& key) {
    // Without the empty check, an empty key would match and remove every keyless animation.
    detachAnimations([&](const Attached& a) { return !key.empty() && a.key == key; });
}

void Layer::removeAllAnimations() {
    detachAnimations([](const Attached&) { return true; });
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const Attached& a : animations_) {
        if (!a.key.empty()) {
            keys.push_back(a.key);
        }
    }
    return keys;
}

std::shared_ptr<Layer> Layer::presentation() const {
    // Emptying the clone makes it independent: with its view cleared, the setters used below
    // cannot report animated geometry to the real view.
    std::shared_ptr<Layer> shown = cloneState();
    shown->sublayers_.clear();
    shown->superlayer_.reset();
    shown->view_ = nullptr;
    shown->animations_.clear();
    auto now = dispatch::clock().now();
    for (const Attached& a : animations_) {
        auto* basic = dynamic_cast<const BasicAnimation*>(a.animation.get());
        if (!basic) {
            continue;
        }
        std::optional<double> progress = basic->progress(now);
        if (!progress) {
            continue;
        }
        // The start is the animation's own value, else what was on screen when it was added, else
        // the model. The end falls back to the model too: with opacity already set to 1, a
        // fromValue of 0 and no toValue, progress 0.25 shows 0.25. Later animations in the list
        // overwrite earlier ones on the same key path.
        std::optional<AnimationValue> model = value(basic->keyPath);
        std::optional<AnimationValue> from = basic->fromValue ? basic->fromValue : a.from ? a.from : model;
        std::optional<AnimationValue> to = basic->toValue ? basic->toValue : model;
        if (from && to) {
            shown->setValue(interpolate(*from, *to, *progress), basic->keyPath);
        }
    }
    return shown;
}

void Layer::drawContent(GraphicsContext& context) const {
    if (view_ != nullptr) {
        // Asked for the part that can show: a view taller than its scroll view draws what is on screen, not all.
        Rect visible = bounds_.intersection(context.clipBoundingBox());
        // A null intersection is replaced by an empty rectangle, so the view is still called but
        // with no area to draw.
        view_->draw(context, visible.isNull() ? Rect(bounds_.origin, Size{}) : visible);
    }
}

std::shared_ptr<ShapeLayer> ShapeLayer::create() {
    return std::shared_ptr<ShapeLayer>(new ShapeLayer());
}

std::shared_ptr<Layer> ShapeLayer::cloneState() const {
    return std::shared_ptr<ShapeLayer>(new ShapeLayer(*this));
}

std::optional<AnimationValue> ShapeLayer::value(const std::string& keyPath) const {
    if (keyPath == "strokeStart") {
        return strokeStart_;
    }
    if (keyPath == "strokeEnd") {
        return strokeEnd_;
    }
    if (keyPath == "lineWidth") {
        return lineWidth_;
    }
    if (keyPath == "fillColor") {
        return fillColor_.value_or(Color::clear());
    }
    if (keyPath == "strokeColor") {
        return strokeColor_.value_or(Color::clear());
    }
    if (keyPath == "path") {
        // A copy, so that a start value taken by addAnimation keeps its shape when the path is
        // edited later.
        return std::shared_ptr<const BezierPath>(path_ ? path_->copy() : nullptr);
    }
    return Layer::value(keyPath);
}

bool ShapeLayer::setValue(const AnimationValue& value, const std::string& keyPath) {
    if (const double* d = as<double>(value)) {
        if (keyPath == "strokeStart") {
            strokeStart_ = *d;
            return true;
        }
        if (keyPath == "strokeEnd") {
            strokeEnd_ = *d;
            return true;
        }
        if (keyPath == "lineWidth") {
            lineWidth_ = *d;
            return true;
        }
    }
    if (const Color* c = as<Color>(value)) {
        if (keyPath == "fillColor") {
            fillColor_ = *c;
            return true;
        }
        if (keyPath == "strokeColor") {
            strokeColor_ = *c;
            return true;
        }
    }
    if (const auto* path = as<std::shared_ptr<const BezierPath>>(value); path && keyPath == "path") {
        setPath(*path ? (*path)->copy() : nullptr);
        return true;
    }
    return Layer::setValue(value, keyPath);
}

void ShapeLayer::drawContent(GraphicsContext& context) const {
    if (!path_) {
        return;
    }
    if (fillColor_) {
        // The fill rule is set on a copy because drawing must leave the layer's path as it is.
        BezierPath fill = *path_;
        fill.usesEvenOddFillRule = evenOdd_;
        context.saveGState();
        context.setFillColor(*fillColor_);
        context.fill(fill);
        context.restoreGState();
    }
    // Trimming is skipped for the full range because it turns curves into short lines and closed
    // outlines into open ones. An end not past the start draws no stroke.
    if (strokeColor_ && lineWidth_ > 0 && strokeEnd_ > strokeStart_) {
        std::shared_ptr<BezierPath> stroke =
            strokeStart_ <= 0 && strokeEnd_ >= 1 ? path_->copy() : trimmed(*path_, strokeStart_, strokeEnd_);
        stroke->lineWidth = lineWidth_;
        stroke->lineCapStyle = lineCap_;
        stroke->lineJoinStyle = lineJoin_;
        context.saveGState();
        context.setStrokeColor(*strokeColor_);
        context.stroke(*stroke);
        context.restoreGState();
    }
}

} // namespace ui
