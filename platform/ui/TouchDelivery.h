#pragma once

#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class Event;
class View;
namespace detail {
struct GestureSession;
}

// How a simulated finger or stylus touches.
struct TouchOptions {
    TouchType type = TouchType::direct;
    double force = 0;
    double maximumPossibleForce = 0;
};

// Delivers touch sequences to a window (or any root view) as the platform does, for tests and for hosts: each new
// touch is hit-tested to its view; the enabled recognisers of that view and of its ancestors that accept the touch
// get it first, then the view itself, until a recogniser that cancels touches in view recognises (the view then
// gets its touches cancelled and nothing more). Timestamps come from the dispatch clock, so a manual clock times
// long presses and velocities. Points are in the root's coordinates.
class TouchDelivery {
public:
    explicit TouchDelivery(std::shared_ptr<View> root);
    ~TouchDelivery();
    TouchDelivery(const TouchDelivery&) = delete;
    TouchDelivery& operator=(const TouchDelivery&) = delete;

    // A touch that hits nothing is still tracked but reaches no view.
    TouchPtr touchDown(Point point, const TouchOptions& options = {});
    TouchSet touchDown(const std::vector<Point>& points, const TouchOptions& options = {});
    // A force of none keeps the touch's force.
    void touchMove(const TouchPtr& touch, Point point, std::optional<double> force = std::nullopt);
    void touchMove(const std::vector<std::pair<TouchPtr, Point>>& moves);
    void touchUp(const TouchPtr& touch);
    void touchUp(const TouchSet& touches);
    void touchCancel(const TouchSet& touches);

    // Down and up at one point.
    void tap(Point point, const TouchOptions& options = {});
    const TouchSet& activeTouches() const { return active_; }

private:
    using Phase = TouchPhase;
    void deliver(Phase phase, const TouchSet& changed);
    void cancelViewTouches();

    std::shared_ptr<View> root_;
    TouchSet active_;
    // The touches whose views got their beginning and nothing final yet.
    TouchSet deliveredToViews_;
    std::shared_ptr<detail::GestureSession> session_;
    bool viewsCancelled_ = false;
    double lastTapTime_ = -1;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
};

// Seconds on the dispatch clock, the time base of touches and events.
double eventTimestamp();

} // namespace ui
