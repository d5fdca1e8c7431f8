#pragma once

#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ui {

// A value a layer property takes at a key path ("opacity", "position", "bounds", "transform", "strokeEnd", a shape
// layer's "path" …). A path value is never changed once made.
using AnimationValue =
    std::variant<double, Point, Size, Rect, AffineTransform, Color, std::shared_ptr<const BezierPath>>;

// The value a fraction of the way from one value to the other (colours in sRGB components; paths point by point
// when both have the same elements); `to` when the kinds differ.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction);

// Pacing of an animation: a cubic Bézier from (0, 0) to (1, 1) through two control points.
class TimingFunction {
public:
    enum class Name { linear, easeIn, easeOut, easeInEaseOut, defaultTiming };

    TimingFunction() : TimingFunction(Name::linear) {}
    explicit TimingFunction(Name name);
    TimingFunction(double c1x, double c1y, double c2x, double c2y) : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}

    // The paced fraction for a fraction of the duration (both 0...1).
    double evaluate(double fraction) const;
    bool operator==(const TimingFunction&) const = default;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

// What an animation leaves on screen outside its active time.
enum class FillMode { removed, forwards, backwards, both };

class Layer;
class LayerAnimation;

// Told when an animation added to a layer stops, on the main queue: finished when it ran to its end, not when it
// was removed (or replaced under its key) before.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStop(LayerAnimation& animation, bool finished) = 0;
};

// An animation added to a layer. Layers keep a copy; times come from the dispatch clock.
class LayerAnimation {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~LayerAnimation() = default;
    virtual std::shared_ptr<LayerAnimation> copy() const = 0;

    // Seconds; 0 takes the current transaction's duration when added.
    double duration = 0;
    // Seconds after being added that it starts.
    double beginTime = 0;
    TimingFunction timingFunction;
    FillMode fillMode = FillMode::removed;
    bool isRemovedOnCompletion = true;
    // Held strongly, as the animation's copies share it.
    std::shared_ptr<AnimationDelegate> delegate;

    // Set when added to a layer.
    TimePoint startTime() const { return start_; }
    TimePoint endTime() const;
    // The paced progress at a time: none while the animation shows nothing (outside its time, by the fill mode).
    std::optional<double> progress(TimePoint now) const;

private:
    friend class Layer;
    TimePoint start_{};
    bool stopped_ = false;
};

// Animates one key path from a value to a value. A missing start is the layer's value when added; a missing end is
// the layer's model value.
class BasicAnimation : public LayerAnimation {
public:
    static std::shared_ptr<BasicAnimation> create(std::string keyPath);
    std::shared_ptr<LayerAnimation> copy() const override { return std::make_shared<BasicAnimation>(*this); }

    std::string keyPath;
    std::optional<AnimationValue> fromValue;
    std::optional<AnimationValue> toValue;
};

// A transition of a layer's whole content (a cross-dissolve for the fade type); it animates no key path.
class TransitionAnimation : public LayerAnimation {
public:
    enum class Type { fade, moveIn, push, reveal };

    static std::shared_ptr<TransitionAnimation> create(Type type = Type::fade);
    std::shared_ptr<LayerAnimation> copy() const override { return std::make_shared<TransitionAnimation>(*this); }

    Type type = Type::fade;
};

// Groups layer changes: a default duration for animations added meanwhile, and a completion that runs on the main
// queue once every animation added in the transaction has ended (at once, on the next turn, when none was).
// Transactions nest; main thread only.
class Transaction {
public:
    static void begin();
    static void commit();

    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static bool disableActions();
    static void setDisableActions(bool disable);
    static void setCompletionBlock(std::function<void()> completion);

    // Used by layers: an animation added now ends at that time.
    static void noteAnimationEnd(LayerAnimation::TimePoint end);
};

} // namespace ui
