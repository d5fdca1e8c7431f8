#pragma once

#include "ui/GestureRecognizer.h"
#include "ui/OptionSet.h"

#include <limits>
#include <memory>

namespace ui {

// Discrete: recognised when the required number of fingers has lifted the required number of times, each tap
// following the last within a short interval and no finger wandering off.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double maximumTapInterval = 0.35;
    static constexpr double allowableMovement = 45;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    std::size_t mostTouches_ = 0;
    Point start_;
};

// Continuous: begins once the required fingers have stayed down, without wandering off, for the minimum duration
// on the dispatch clock; then changes as they move and ends when they lift. Lifting earlier fails it.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    double minimumPressDuration() const { return minimumDuration_; }
    void setMinimumPressDuration(double seconds) { minimumDuration_ = seconds; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double minimumDuration_ = 0.5;
    int touchesRequired_ = 1;
    double allowableMovement_ = 10;
    Point start_;
};

enum class SwipeDirection : unsigned { right = 1u << 0, left = 1u << 1, up = 1u << 2, down = 1u << 3 };
template <> struct IsOptionSet<SwipeDirection> : std::true_type {};

// Discrete: recognised when the fingers travel far enough, quickly enough, in one of the allowed directions.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double minimumDistance = 50;
    static constexpr double maximumDuration = 0.5;

    SwipeDirection direction() const { return direction_; }
    void setDirection(SwipeDirection direction) { direction_ = direction; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    SwipeDirection direction_ = SwipeDirection::right;
    int touchesRequired_ = 1;
    Point start_;
    double startTime_ = 0;
};

// Continuous: begins once the fingers' centroid has moved past a small distance; the translation is measured
// from where it was when the fingers went down, the velocity from the last two moves.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double hysteresis = 10;

    int minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(int touches) { minimumTouches_ = touches < 1 ? 1 : touches; }
    int maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(int touches) { maximumTouches_ = touches; }

    // In the view's coordinate system (the window's for none).
    Point translation(const std::shared_ptr<View>& view) const;
    void setTranslation(Point translation, const std::shared_ptr<View>& view);
    // Points per second.
    Point velocity(const std::shared_ptr<View>& view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    Point centroid() const;
    Point vectorIn(Point windowVector, const std::shared_ptr<View>& view) const;
    void rebase();

    int minimumTouches_ = 1;
    int maximumTouches_ = std::numeric_limits<int>::max();
    // In window coordinates: the centroid's start (moved when fingers join or leave) and its last position.
    Point start_;
    Point current_;
    Point velocity_;
    double lastTime_ = 0;
};

// Continuous, two fingers: the scale is their distance over the distance when they went down.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double hysteresis = 8;

    double scale() const { return scale_; }
    void setScale(double scale);
    // Scale per second.
    double velocity() const { return velocity_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double spread() const;

    double initialSpread_ = 0;
    double scale_ = 1;
    double scaleBase_ = 1;
    double velocity_ = 0;
    double lastTime_ = 0;
};

} // namespace ui
