#pragma once

#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class Control;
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
// gets its touches cancelled and nothing more). A touch that lands on an enabled control (or a view inside one) is
// tracked by the control: highlighted while the finger is on it or near, and on lifting there it does what a tap
// does; the tap recognisers of the views around the control do not get it. Timestamps come from the dispatch clock, so
// a manual clock times long presses and velocities. Points are in the root's coordinates.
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

    // Down and up at one point. Answers whether the touch reached something that reacts: a control that tracked
    // it, or a recogniser that took it (one still waiting for another to fail counts).
    bool tap(Point point, const TouchOptions& options = {});
    const TouchSet& activeTouches() const { return active_; }

private:
    using Phase = TouchPhase;
    void deliver(Phase phase, const TouchSet& changed);
    void cancelViewTouches();
    void track(Phase phase, const TouchSet& changed);
    std::shared_ptr<Control> trackingControl(const TouchPtr& touch) const;

    std::shared_ptr<View> root_;
    TouchSet active_;
    // The touches whose views got their beginning and nothing final yet.
    TouchSet deliveredToViews_;
    // The touches controls track, with their controls.
    std::vector<std::pair<TouchPtr, std::weak_ptr<Control>>> tracked_;
    std::shared_ptr<detail::GestureSession> session_;
    // Whether a recogniser of the last ended touches had recognised or was waiting to.
    bool recognised_ = false;
    bool viewsCancelled_ = false;
    double lastTapTime_ = -1;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
};

// Seconds on the dispatch clock, the time base of touches and events.
double eventTimestamp();

} // namespace ui
