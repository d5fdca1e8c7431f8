#pragma once

#include "ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class TouchDelivery;
class View;

enum class TouchPhase { began, moved, stationary, ended, cancelled };
// A finger on the glass, a stylus, or an indirect pointer.
enum class TouchType { direct, indirect, stylus };

// One finger (or stylus) from touch-down to lift: where it is, where it was, when, and how hard it presses. Its
// location is kept in the coordinates of the window (or root view) it touched and converted on request.
class Touch {
public:
    Touch(std::shared_ptr<View> window, Point locationInWindow, double timestamp, TouchType type = TouchType::direct,
          double force = 0, double maximumPossibleForce = 0);

    // In the view's coordinates; a missing view means the window's.
    Point location(const std::shared_ptr<View>& view) const;
    Point previousLocation(const std::shared_ptr<View>& view) const;
    // Seconds on the dispatch clock.
    double timestamp() const { return timestamp_; }
    TouchPhase phase() const { return phase_; }
    TouchType type() const { return type_; }
    int tapCount() const { return tapCount_; }
    // Zero on hardware without force sensing; 1 is an average touch.
    double force() const { return force_; }
    double maximumPossibleForce() const { return maximumPossibleForce_; }
    // The view hit when the touch began, and the window (or root) it is in.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<View> window() const { return window_.lock(); }
    // The recognisers that receive this touch.
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

private:
    friend class TouchDelivery;

    std::weak_ptr<View> window_;
    std::weak_ptr<View> view_;
    Point location_;
    Point previousLocation_;
    double timestamp_ = 0;
    TouchPhase phase_ = TouchPhase::began;
    TouchType type_ = TouchType::direct;
    int tapCount_ = 1;
    double force_ = 0;
    double maximumPossibleForce_ = 0;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

using TouchPtr = std::shared_ptr<Touch>;
// Touches of one delivery, in the order they went down.
using TouchSet = std::vector<TouchPtr>;

} // namespace ui
