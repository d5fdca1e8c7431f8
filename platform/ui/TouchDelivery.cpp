/*
 * Turns finger downs, moves, lifts and cancels into calls on gesture recognisers, controls and
 * views. touchDown hit-tests each finger and collects its recognisers and control; every later
 * change must name a touch still in active_. All changes pass through deliver, which serves
 * recognisers first and then controls and views. Recognisers of one touch sequence share a
 * session, through whose callback the views' touches can be cancelled; the views then get nothing
 * more until a new sequence begins.
 */
#include "ui/TouchDelivery.h"

#include "dispatch/Clock.h"
#include "ui/Control.h"
#include "ui/Event.h"
#include "ui/GestureRecognizer.h"
#include "ui/GestureRecognizers.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// In seconds, counted from the last lift to the next touch-down.
constexpr double multiTapInterval = 0.35;
constexpr double multiTapDistance = 40;

// Recognisers and responders take touches through the same four calls.
template <class Target> void send(Target& target, TouchPhase phase, const TouchSet& touches, const Event& event) {
    switch (phase) {
    case TouchPhase::began:
        target.touchesBegan(touches, event);
        break;
    case TouchPhase::moved:
    // There is no separate call for a resting touch, so it would arrive as a move.
    case TouchPhase::stationary:
        target.touchesMoved(touches, event);
        break;
    case TouchPhase::ended:
        target.touchesEnded(touches, event);
        break;
    case TouchPhase::cancelled:
        target.touchesCancelled(touches, event);
        break;
    }
}

bool holds(const TouchSet& set, const TouchPtr& touch) {
    return std::ranges::find(set, touch) != set.end();
}

// How far outside its bounds a finger still counts as on the control it tracks.
constexpr double trackingSlack = 70;

bool nearControl(const std::shared_ptr<Control>& control, const TouchPtr& touch) {
    // Measured in the control's own coordinates with the edges included: bounds of 100 by 44 at
    // the origin accept x from -70 to 170 and y from -70 to 114.
    Point p = touch->location(control);
    Rect b = control->bounds();
    return p.x >= b.minX() - trackingSlack && p.x <= b.maxX() + trackingSlack && p.y >= b.minY() - trackingSlack &&
           p.y <= b.maxY() + trackingSlack;
}

} // namespace

double eventTimestamp() {
    return std::chrono::duration<double>(dispatch::clock().now().time_since_epoch()).count();
}

TouchDelivery::TouchDelivery(std::shared_ptr<View> root) : root_(std::move(root)) {}

TouchDelivery::~TouchDelivery() {
    if (session_) {
        // The callback captures a raw pointer to this object, and recognisers sharing the session
        // can keep it alive longer.
        session_->cancelViewTouches = nullptr;
    }
}

TouchPtr TouchDelivery::touchDown(Point point, const TouchOptions& options) {
    return touchDown(std::vector<Point>{point}, options).front();
}

TouchSet TouchDelivery::touchDown(const std::vector<Point>& points, const TouchOptions& options) {
    // Pending layout is done before the next event arrives, so a finger finds views where they are drawn.
    root_->layoutIfNeeded();
    double now = eventTimestamp();
    // A finger that lands while others are down joins the running session; a new one starts only
    // when no touch is active.
    if (active_.empty()) {
        // A new sequence: recognisers still deciding from the last one stay in it.
        auto session = std::make_shared<detail::GestureSession>();
        if (session_) {
            for (const auto& weak : session_->recognizers) {
                // A recogniser may have left the old session since it was listed, so its own
                // session_ decides whether it moves along.
                if (auto r = weak.lock(); r && r->session_ == session_) {
                    r->session_ = session;
                    session->recognizers.push_back(r);
                }
            }
        }
        session->cancelViewTouches = [this] { cancelViewTouches(); };
        session_ = session;
        viewsCancelled_ = false;
    }
    TouchSet began;
    for (Point point : points) {
        auto touch =
            std::make_shared<Touch>(root_, point, now, options.type, options.force, options.maximumPossibleForce);
        // A negative lastTapTime_ means there is no earlier tap. After a single tap lifted at 10.0
        // s, a finger landing nearby at 10.3 s gets tap count 2, while one at 10.4 s starts again
        // at 1.
        bool repeat = lastTapTime_ >= 0 && now - lastTapTime_ <= multiTapInterval &&
                      std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= multiTapDistance;
        touch->tapCount_ = repeat ? lastTapCount_ + 1 : 1;
        // When nothing is hit the view stays null and the walk below does not run, yet the touch
        // still becomes active and can be moved and lifted.
        touch->view_ = root_->hitTest(point);
        std::shared_ptr<Control> control;
        // Walks from the hit view up to the root. A view's recognisers are looked at before the
        // view is considered as the control, so a tap recogniser attached to the control itself
        // still gets the touch, and only those on its ancestors are passed over. A disabled
        // control does not claim the touch, so the search goes on above it.
        for (auto view = touch->view(); view; view = view->superview()) {
            for (const auto& recognizer : view->gestureRecognizers()) {
                // A tap on a control is the control's, not a tap recogniser's around it.
                if (control && std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer)) {
                    continue;
                }
                // A recogniser that is pending or bound to another session cannot take new
                // touches.
                if (!recognizer->isEnabled() || recognizer->pending_ ||
                    (recognizer->session_ && recognizer->session_ != session_)) {
                    continue;
                }
                // The delegate is asked last, once the recogniser could otherwise receive the
                // touch.
                if (auto d = recognizer->delegate(); d && !d->gestureRecognizerShouldReceive(*recognizer, *touch)) {
                    continue;
                }
                touch->recognizers_.push_back(recognizer);
                // A second finger on the same recogniser finds session_ set, which keeps it from
                // being listed twice and called twice per delivery.
                if (!recognizer->session_) {
                    recognizer->session_ = session_;
                    session_->recognizers.push_back(recognizer);
                }
            }
            if (!control) {
                if (auto found = std::dynamic_pointer_cast<Control>(view); found && found->isEnabled()) {
                    control = found;
                    tracked_.emplace_back(touch, found);
                }
            }
            // The root may have a superview of its own; views above it take no part.
            if (view == root_) {
                break;
            }
        }
        active_.push_back(touch);
        began.push_back(touch);
    }
    // All fingers of one call arrive together, after every one of them is active, so a recogniser
    // sees a two-finger touch as one began call.
    deliver(Phase::began, began);
    return began;
}

void TouchDelivery::touchMove(const TouchPtr& touch, Point point, std::optional<double> force) {
    // The force is stored before the move is delivered, so receivers read the new value.
    if (force && touch) {
        touch->force_ = *force;
    }
    touchMove({{touch, point}});
}

void TouchDelivery::touchMove(const std::vector<std::pair<TouchPtr, Point>>& moves) {
    double now = eventTimestamp();
    TouchSet moved;
    for (const auto& [touch, point] : moves) {
        // Touches that are null or already lifted are ignored; if none remain, deliver does
        // nothing.
        if (!touch || !holds(active_, touch)) {
            continue;
        }
        // The old location must be saved before it is overwritten, or the movement would read as
        // zero.
        touch->previousLocation_ = touch->location_;
        touch->location_ = point;
        touch->timestamp_ = now;
        moved.push_back(touch);
    }
    deliver(Phase::moved, moved);
}

void TouchDelivery::touchUp(const TouchPtr& touch) {
    touchUp(TouchSet{touch});
}

void TouchDelivery::touchUp(const TouchSet& touches) {
    double now = eventTimestamp();
    TouchSet ended;
    for (const auto& touch : touches) {
        if (touch && holds(active_, touch)) {
            touch->timestamp_ = now;
            ended.push_back(touch);
            // Remembered for the tap count of the next touch-down. With several fingers the last
            // one in the list counts; a cancelled touch leaves the record unchanged.
            lastTapTime_ = now;
            lastTapPoint_ = touch->location_;
            lastTapCount_ = touch->tapCount_;
        }
    }
    deliver(Phase::ended, ended);
}

void TouchDelivery::touchCancel(const TouchSet& touches) {
    double now = eventTimestamp();
    TouchSet cancelled;
    for (const auto& touch : touches) {
        if (touch && holds(active_, touch)) {
            touch->timestamp_ = now;
            cancelled.push_back(touch);
        }
    }
    deliver(Phase::cancelled, cancelled);
}

bool TouchDelivery::tap(Point point, const TouchOptions& options) {
    auto touch = touchDown(point, options);
    // Must be read before the lift, because delivering the end removes the touch from tracked_.
    bool tracked = trackingControl(touch) != nullptr;
    touchUp(touch);
    return tracked || recognised_;
}

std::shared_ptr<Control> TouchDelivery::trackingControl(const TouchPtr& touch) const {
    auto it = std::ranges::find(tracked_, touch, &std::pair<TouchPtr, std::weak_ptr<Control>>::first);
    // Null both for a touch without a control and for one whose control has since been destroyed.
    return it == tracked_.end() ? nullptr : it->second.lock();
}

void TouchDelivery::track(Phase phase, const TouchSet& changed) {
    for (const auto& touch : changed) {
        auto control = trackingControl(touch);
        if (!control) {
            continue;
        }
        // The highlight goes off when the finger strays beyond the slack and comes back when it
        // returns; the same test at the lift chooses between a tap and touchUpOutside.
        bool near = nearControl(control, touch);
        switch (phase) {
        case Phase::began:
        case Phase::moved:
        case Phase::stationary:
            control->setHighlighted(near);
            break;
        case Phase::ended:
            control->setHighlighted(false);
            if (near) {
                control->handleTap(touch->location(control));
            } else {
                control->sendActions(ControlEvents::touchUpOutside);
            }
            break;
        case Phase::cancelled:
            control->setHighlighted(false);
            control->sendActions(ControlEvents::touchCancel);
            break;
        }
    }
}

void TouchDelivery::deliver(Phase phase, const TouchSet& changed) {
    if (changed.empty()) {
        return;
    }
    // Phases are set on all active touches before anyone is called, so each receiver sees the same
    // picture, with fingers that did not change marked stationary.
    for (const auto& touch : active_) {
        bool isChanged = holds(changed, touch);
        touch->phase_ = isChanged ? phase : TouchPhase::stationary;
    }
    // Lifted touches are still in active_ here, so the event includes them; they are removed at
    // the end.
    Event event(EventType::touches, changed.front()->timestamp(), EventSubtype::none, active_);
    auto session = session_;

    // Recognisers first, each with the changed touches it receives.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    // Copied into strong references, because the calls below may change the session's list or
    // release a recogniser.
    for (const auto& weak : session->recognizers) {
        if (auto r = weak.lock(); r && r->session_ == session) {
            recognizers.push_back(r);
        }
    }
    for (const auto& recognizer : recognizers) {
        TouchSet mine;
        for (const auto& touch : changed) {
            auto list = touch->gestureRecognizers();
            if (std::ranges::find(list, recognizer) != list.end()) {
                mine.push_back(touch);
            }
        }
        // Checked again because an earlier recogniser's handlers may have taken this one out of
        // the session.
        if (mine.empty() || recognizer->session_ != session) {
            continue;
        }
        auto state = recognizer->state();
        // A recogniser that is pending or has already finished gets no calls, but its touch list
        // and centroid are still kept current.
        bool listening = !recognizer->pending_ &&
                         (state == GestureRecognizerState::possible || state == GestureRecognizerState::began ||
                          state == GestureRecognizerState::changed);
        // New touches are added before the centroid is computed, and lifted ones are removed only
        // after the call, so the recogniser can still use the lifting finger's position.
        if (phase == Phase::began) {
            for (const auto& touch : mine) {
                recognizer->touches_.push_back(touch);
            }
        }
        recognizer->updateCentroid();
        if (listening) {
            send(*recognizer, phase, mine, event);
        }
        if (phase == Phase::ended || phase == Phase::cancelled) {
            for (const auto& touch : mine) {
                std::erase(recognizer->touches_, touch);
            }
        }
    }

    // Then the views, unless a recogniser took the touches over: a control tracks its touches, the others go to the
    // views they hit.
    if (!viewsCancelled_) {
        track(phase, changed);
        // Each hit view is listed once, so two fingers on it arrive in one call.
        std::vector<std::shared_ptr<View>> views;
        for (const auto& touch : changed) {
            if (auto view = touch->view(); view && std::ranges::find(views, view) == views.end()) {
                views.push_back(view);
            }
        }
        for (const auto& view : views) {
            TouchSet theirs;
            for (const auto& touch : changed) {
                // After the began phase a view hears only of touches whose beginning it received.
                // A touch whose control was destroyed midway therefore does not suddenly turn up
                // at the view.
                if (touch->view() == view && !trackingControl(touch) &&
                    (phase == Phase::began || holds(deliveredToViews_, touch))) {
                    theirs.push_back(touch);
                }
            }
            if (theirs.empty()) {
                continue;
            }
            // Recorded before the call, so a cancellation made from inside the view's handler
            // covers these touches too.
            if (phase == Phase::began) {
                deliveredToViews_.insert(deliveredToViews_.end(), theirs.begin(), theirs.end());
            }
            send(*view, phase, theirs, event);
        }
    }

    if (phase == Phase::ended || phase == Phase::cancelled) {
        // Read before the resets below, which would wipe the states. Pending counts as recognised,
        // and so does any state other than possible or failed; tap returns this result.
        recognised_ = std::ranges::any_of(changed, [](const TouchPtr& touch) {
            return std::ranges::any_of(touch->gestureRecognizers(), [](const auto& recognizer) {
                auto state = recognizer->state();
                return recognizer->pending_ ||
                       (state != GestureRecognizerState::possible && state != GestureRecognizerState::failed);
            });
        });
        for (const auto& touch : changed) {
            std::erase(active_, touch);
            std::erase(deliveredToViews_, touch);
            std::erase_if(tracked_, [&](const auto& entry) { return entry.first == touch; });
        }
        if (active_.empty()) {
            // The sequence is over: finished recognisers start afresh.
            for (const auto& recognizer : recognizers) {
                auto state = recognizer->state();
                // Recognisers that are still possible, began or changed are left as they are, and
                // the next touchDown carries them into its new session.
                if (recognizer->session_ == session && state != GestureRecognizerState::possible &&
                    state != GestureRecognizerState::began && state != GestureRecognizerState::changed) {
                    recognizer->resetNow();
                }
            }
        }
    }
}

void TouchDelivery::cancelViewTouches() {
    if (viewsCancelled_) {
        return;
    }
    // Set before any handler runs, so a nested call returns at once. It stays set for the rest of
    // the sequence, which also keeps fingers added later from the views.
    viewsCancelled_ = true;
    // The list is emptied before the actions are sent, so handlers find these touches no longer
    // tracked.
    auto tracked = std::exchange(tracked_, {});
    for (const auto& [touch, weak] : tracked) {
        if (auto control = weak.lock()) {
            control->setHighlighted(false);
            control->sendActions(ControlEvents::touchCancel);
        }
    }
    // Works on a copy for the same reason: the shared list is already clear when the views are
    // told.
    auto delivered = deliveredToViews_;
    deliveredToViews_.clear();
    Event event(EventType::touches, eventTimestamp(), EventSubtype::none, active_);
    std::vector<std::shared_ptr<View>> views;
    for (const auto& touch : delivered) {
        if (auto view = touch->view(); view && std::ranges::find(views, view) == views.end()) {
            views.push_back(view);
        }
    }
    for (const auto& view : views) {
        TouchSet theirs;
        std::ranges::copy_if(delivered, std::back_inserter(theirs),
                             [&](const TouchPtr& touch) { return touch->view() == view; });
        view->touchesCancelled(theirs, event);
    }
}

} // namespace ui
