/*
 * Turns elapsed time into animated values and keeps the stack of open transactions. A layer
 * animation's progress converts clock time into a fraction of its duration and bends it through
 * the timing curve; interpolate then applies such a fraction to a pair of values of the same kind.
 * Transaction's static methods share one stack of frames, main thread only, and read or change
 * just the innermost. Animation end times gather in that frame, and commit pops it, passes the
 * latest end outwards and schedules the completion for it.
 */
#include "ui/LayerAnimation.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/MainThread.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Does not clamp: a curve whose control points leave 0...1 vertically can give f = 1.2, and 10 to
// 20 then yields 22.
double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

Point lerp(Point a, Point b, double f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f)};
}

Size lerp(Size a, Size b, double f) {
    return {lerp(a.width, b.width, f), lerp(a.height, b.height, f)};
}

// Visitor over both variants at once. For two values of the same kind the non-template overload
// wins; mixed kinds fall to the template at the end.
struct Interpolator {
    double fraction;

    AnimationValue operator()(double a, double b) const { return lerp(a, b, fraction); }
    AnimationValue operator()(Point a, Point b) const { return lerp(a, b, fraction); }
    AnimationValue operator()(Size a, Size b) const { return lerp(a, b, fraction); }
    AnimationValue operator()(const Rect& a, const Rect& b) const {
        return Rect(lerp(a.origin, b.origin, fraction), lerp(a.size, b.size, fraction));
    }
    // Blends entry by entry, without separating rotation from scale: halfway from the identity to
    // a quarter turn the diagonal entries are 0.5, not 0.71.
    AnimationValue operator()(const AffineTransform& a, const AffineTransform& b) const {
        double f = fraction;
        return AffineTransform{lerp(a.a, b.a, f), lerp(a.b, b.b, f),   lerp(a.c, b.c, f),
                               lerp(a.d, b.d, f), lerp(a.tx, b.tx, f), lerp(a.ty, b.ty, f)};
    }
    // The result is built from RGBA components even at fractions 0 and 1; a colour that yields
    // none counts as a default RGBA.
    AnimationValue operator()(const Color& a, const Color& b) const {
        auto x = a.getRGBA().value_or(Color::RGBA{});
        auto y = b.getRGBA().value_or(Color::RGBA{});
        double f = fraction;
        return Color::rgba(lerp(x.red, y.red, f), lerp(x.green, y.green, f), lerp(x.blue, y.blue, f),
                           lerp(x.alpha, y.alpha, f));
    }
    AnimationValue operator()(const std::shared_ptr<const BezierPath>& a,
                              const std::shared_ptr<const BezierPath>& b) const {
        // Paths that cannot be paired element by element jump to the target at every fraction,
        // with no partial blend.
        if (!a || !b || a->elements().size() != b->elements().size()) {
            return b;
        }
        // Built afresh, since the two input paths are shared and must stay unchanged.
        auto path = BezierPath::create();
        for (std::size_t i = 0; i < a->elements().size(); ++i) {
            const auto& x = a->elements()[i];
            const auto& y = b->elements()[i];
            if (x.type != y.type) {
                // A mismatch found midway drops the elements built so far.
                return b;
            }
            std::array<Point, 3> p{};
            for (std::size_t k = 0; k < BezierPath::Element::pointCount(x.type); ++k) {
                p[k] = lerp(x.points[k], y.points[k], fraction);
            }
            switch (x.type) {
            case BezierPath::Element::Type::moveTo:
                path->moveTo(p[0]);
                break;
            case BezierPath::Element::Type::lineTo:
                path->addLineTo(p[0]);
                break;
            case BezierPath::Element::Type::quadCurveTo:
                // The builder calls take the last stored point first, then the others in stored
                // order.
                path->addQuadCurveTo(p[1], p[0]);
                break;
            case BezierPath::Element::Type::curveTo:
                path->addCurveTo(p[2], p[0], p[1]);
                break;
            case BezierPath::Element::Type::closeSubpath:
                path->close();
                break;
            }
        }
        return std::shared_ptr<const BezierPath>(std::move(path));
    }
    template <class A, class B> AnimationValue operator()(const A&, const B& b) const { return b; }
};

double seconds(LayerAnimation::TimePoint::duration d) {
    return std::chrono::duration<double>(d).count();
}

LayerAnimation::TimePoint::duration toDuration(double seconds) {
    return std::chrono::duration_cast<LayerAnimation::TimePoint::duration>(std::chrono::duration<double>(seconds));
}

struct TransactionFrame {
    double duration = 0.25;
    bool disableActions = false;
    std::function<void()> completion;
    std::optional<LayerAnimation::TimePoint> latestEnd;
};

// Unlocked, so every caller checks for the main thread first. References into the stack do not
// survive a push.
std::vector<TransactionFrame>& transactions() {
    static std::vector<TransactionFrame> stack;
    return stack;
}

} // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction) {
    return std::visit(Interpolator{fraction}, from, to);
}

TimingFunction::TimingFunction(Name name) {
    switch (name) {
    case Name::linear:
        *this = TimingFunction(0, 0, 1, 1);
        break;
    case Name::easeIn:
        *this = TimingFunction(0.42, 0, 1, 1);
        break;
    case Name::easeOut:
        *this = TimingFunction(0, 0, 0.58, 1);
        break;
    case Name::easeInEaseOut:
        *this = TimingFunction(0.42, 0, 0.58, 1);
        break;
    case Name::defaultTiming:
        *this = TimingFunction(0.25, 0.1, 0.25, 1);
        break;
    }
}

double TimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    auto bezier = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // x(t) is increasing for control points inside 0...1: bisection finds t.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(c1x_, c2x_, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return bezier(c1y_, c2y_, t);
}

LayerAnimation::TimePoint LayerAnimation::endTime() const {
    return start_ + toDuration(duration);
}

// Active from the start up to, but not including, the end: with a duration of 2 s, 0.5 s in
// evaluates the curve at 0.25, while at 2 s only a forwards or both fill still gives a value.
std::optional<double> LayerAnimation::progress(TimePoint now) const {
    double elapsed = seconds(now - start_);
    if (elapsed < 0) {
        if (fillMode == FillMode::backwards || fillMode == FillMode::both) {
            return timingFunction.evaluate(0);
        }
        return std::nullopt;
    }
    // A duration of zero or less counts as already over, which also keeps the division below from
    // dividing by zero.
    if (duration <= 0 || elapsed >= duration) {
        if (fillMode == FillMode::forwards || fillMode == FillMode::both) {
            return timingFunction.evaluate(1);
        }
        return std::nullopt;
    }
    return timingFunction.evaluate(elapsed / duration);
}

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
    auto animation = std::make_shared<BasicAnimation>();
    animation->keyPath = std::move(keyPath);
    return animation;
}

std::shared_ptr<TransitionAnimation> TransitionAnimation::create(Type type) {
    auto animation = std::make_shared<TransitionAnimation>();
    animation->type = type;
    return animation;
}

// A nested frame starts with the outer duration and action setting, but with its own empty
// completion and end time.
void Transaction::begin() {
    requireMainThread();
    TransactionFrame frame;
    if (!transactions().empty()) {
        frame.duration = transactions().back().duration;
        frame.disableActions = transactions().back().disableActions;
    }
    transactions().push_back(std::move(frame));
}

void Transaction::commit() {
    requireMainThread();
    if (transactions().empty()) {
        return;
    }
    TransactionFrame frame = std::move(transactions().back());
    transactions().pop_back();
    // An outer completion must also wait for nested animations, so the later end is kept: 3 s
    // outside and 2 s inside stay 3 s.
    if (!transactions().empty() && frame.latestEnd) {
        auto& outer = transactions().back().latestEnd;
        outer = outer ? std::max(*outer, *frame.latestEnd) : *frame.latestEnd;
    }
    if (frame.completion) {
        dispatch::Clock& clock = dispatch::clock();
        // Handed to the clock instead of being called here, so the frame is already off the stack
        // when the completion runs.
        clock.schedule(frame.latestEnd.value_or(clock.now()), dispatch::Queue::main(), std::move(frame.completion));
    }
}

double Transaction::animationDuration() {
    requireMainThread();
    // The fallback matches the default in TransactionFrame; change both together.
    return transactions().empty() ? 0.25 : transactions().back().duration;
}

// Like the other setters, does nothing when no transaction is open.
void Transaction::setAnimationDuration(double seconds) {
    requireMainThread();
    if (!transactions().empty()) {
        transactions().back().duration = seconds;
    }
}

bool Transaction::disableActions() {
    requireMainThread();
    return !transactions().empty() && transactions().back().disableActions;
}

void Transaction::setDisableActions(bool disable) {
    requireMainThread();
    if (!transactions().empty()) {
        transactions().back().disableActions = disable;
    }
}

// A second call in the same transaction replaces the first completion.
void Transaction::setCompletionBlock(std::function<void()> completion) {
    requireMainThread();
    if (!transactions().empty()) {
        transactions().back().completion = std::move(completion);
    }
}

// The end only ever moves later, so an animation removed early does not bring the completion
// forward.
void Transaction::noteAnimationEnd(LayerAnimation::TimePoint end) {
    requireMainThread();
    if (!transactions().empty()) {
        auto& latest = transactions().back().latestEnd;
        latest = latest ? std::max(*latest, end) : end;
    }
}

} // namespace ui
