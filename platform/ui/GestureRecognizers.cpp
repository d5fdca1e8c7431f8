/*
 * Recognises taps, long presses, swipes, pans and pinches by measuring touch positions and times
 * and reporting the outcome through setState. Positions are taken with a null view, which gives
 * window coordinates, so a view moving under the fingers does not disturb the measurement. The
 * code counts on trackedTouches already holding touches that have just begun and still holding
 * those that are lifting. Tap and swipe go straight to ended, while long press, pan and pinch
 * begin, change and end. Each reset prepares the stored measurements for the next gesture.
 */
#include "ui/GestureRecognizers.h"

#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

using State = GestureRecognizerState;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isActive(State state) {
    return state == State::began || state == State::changed;
}

// Three tracked and one leaving give 2. The minimum keeps the unsigned subtraction from wrapping
// when more touches leave than are tracked.
std::size_t remainingAfter(const TouchSet& tracked, const TouchSet& leaving) {
    return tracked.size() - std::min(tracked.size(), leaving.size());
}

// Also used as a timer callback, so it must do nothing once the gesture has moved on.
void failWhenPossible(GestureRecognizer& recognizer) {
    if (recognizer.state() == State::possible) {
        recognizer.setState(State::failed);
    }
}

// Ends an active gesture, or cancels it; one that never began fails.
void finish(GestureRecognizer& recognizer, State activeOutcome) {
    recognizer.setState(isActive(recognizer.state()) ? activeOutcome : State::failed);
}

} // namespace

// --- Tap

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    (void)event;
    // Stops the timer between taps, which would otherwise fail the gesture while this tap is still
    // down.
    cancelScheduled();
    // Both counters are zero only for the first finger of the first tap. Later fingers and later
    // taps are measured against that same point.
    if (taps_ == 0 && mostTouches_ == 0) {
        start_ = touches.front()->location(nullptr);
    }
    for (const auto& touch : touches) {
        if (distance(touch->location(nullptr), start_) > allowableMovement) {
            setState(State::failed);
            return;
        }
    }
    // Fingers may land one after another, so the peak is kept; too many fail at once, too few only
    // when the last one lifts.
    mostTouches_ = std::max(mostTouches_, trackedTouches().size());
    if (mostTouches_ > static_cast<std::size_t>(touchesRequired_)) {
        setState(State::failed);
    }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)event;
    for (const auto& touch : touches) {
        if (distance(touch->location(nullptr), start_) > allowableMovement) {
            setState(State::failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    if (remainingAfter(trackedTouches(), touches) > 0) {
        return;
    }
    if (mostTouches_ != static_cast<std::size_t>(touchesRequired_)) {
        setState(State::failed);
        return;
    }
    ++taps_;
    // The next tap counts its own fingers. For a double tap, the first lift makes taps_ 1 and
    // starts the timer, and the second makes it 2 and ends the gesture.
    mostTouches_ = 0;
    if (taps_ >= tapsRequired_) {
        setState(State::ended);
    } else {
        scheduleAfter(maximumTapInterval, failWhenPossible);
    }
}

void TapGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    setState(State::failed);
}

// The start point needs no clearing, since zero counters make the next touch set it again.
void TapGestureRecognizer::reset() {
    taps_ = 0;
    mostTouches_ = 0;
}

// --- Long press

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    auto count = trackedTouches().size();
    if (count > static_cast<std::size_t>(touchesRequired_)) {
        // An extra finger leaves a press that has already begun untouched.
        failWhenPossible(*this);
        return;
    }
    if (count == static_cast<std::size_t>(touchesRequired_) && state() == State::possible) {
        start_ = location(nullptr);
        auto required = static_cast<std::size_t>(touchesRequired_);
        scheduleAfter(minimumDuration_, [required](GestureRecognizer& self) {
            // Checked again when the timer fires, because the state or the number of fingers may
            // have changed during the wait.
            if (self.state() == State::possible && self.numberOfTouches() == required) {
                self.setState(State::began);
            }
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    // The movement limit applies only before the press begins; afterwards movement is reported as
    // a change, however far it goes.
    if (state() == State::possible) {
        if (distance(location(nullptr), start_) > allowableMovement_) {
            setState(State::failed);
        }
    } else if (isActive(state())) {
        setState(State::changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    // Lifting any finger finishes the press: it ends if it had begun, and fails if the timer had
    // not fired yet.
    finish(*this, State::ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    finish(*this, State::cancelled);
}

void LongPressGestureRecognizer::reset() {
    start_ = {};
}

// --- Swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    (void)touches;
    if (trackedTouches().size() > static_cast<std::size_t>(touchesRequired_)) {
        setState(State::failed);
        return;
    }
    // Restarts the origin and clock with each finger that joins, so the jump of the centroid is
    // not taken for movement.
    start_ = location(nullptr);
    startTime_ = event.timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)touches;
    if (event.timestamp() - startTime_ > maximumDuration) {
        setState(State::failed);
        return;
    }
    if (trackedTouches().size() != static_cast<std::size_t>(touchesRequired_)) {
        return;
    }
    Point now = location(nullptr);
    double dx = now.x - start_.x;
    double dy = now.y - start_.y;
    struct Axis {
        SwipeDirection direction;
        double along;
        double across;
    };
    // Window y grows downward, so moving up makes -dy positive.
    const Axis axes[] = {{SwipeDirection::right, dx, dy},
                         {SwipeDirection::left, -dx, dy},
                         {SwipeDirection::up, -dy, dx},
                         {SwipeDirection::down, dy, dx}};
    for (const auto& axis : axes) {
        // The sideways part may be at most half of the forward part: dx 60 and dy 20 pass for
        // right because 20 <= 30, but dy 40 does not. A diagonal matches no axis and leaves the
        // gesture possible.
        if (axis.along >= minimumDistance && std::abs(axis.across) <= axis.along / 2) {
            // A clear swipe in a direction that was not asked for fails at once instead of waiting
            // for a turn.
            setState(contains(direction_, axis.direction) ? State::ended : State::failed);
            return;
        }
    }
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    failWhenPossible(*this);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    failWhenPossible(*this);
}

void SwipeGestureRecognizer::reset() {
    start_ = {};
    startTime_ = 0;
}

// --- Pan

Point PanGestureRecognizer::centroid() const {
    return location(nullptr);
}

void PanGestureRecognizer::rebase() {
    // The centroid jumps when fingers join or leave; the translation must not.
    Point now = centroid();
    // Both points shift equally: with start 10, current 30 and a new centroid of 50, start becomes
    // 30 and the translation stays 20.
    start_.x += now.x - current_.x;
    start_.y += now.y - current_.y;
    current_ = now;
}

Point PanGestureRecognizer::vectorIn(Point windowVector, const std::shared_ptr<View>& view) const {
    auto window = touchWindow();
    if (!view || view == window) {
        return windowVector;
    }
    // Converting the zero point as well cancels the view's offset and leaves only scale and
    // rotation. If conversion subtracts 100 and halves, (10, 0) gives -45 - (-50) = 5 along x.
    Point origin = view->convertFrom(Point{0, 0}, window);
    Point end = view->convertFrom(windowVector, window);
    return {end.x - origin.x, end.y - origin.y};
}

Point PanGestureRecognizer::translation(const std::shared_ptr<View>& view) const {
    return vectorIn({current_.x - start_.x, current_.y - start_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const std::shared_ptr<View>& view) {
    Point inWindow = translation;
    auto window = touchWindow();
    if (view && view != window) {
        Point origin = view->convertTo(Point{0, 0}, window);
        Point end = view->convertTo(translation, window);
        inWindow = {end.x - origin.x, end.y - origin.y};
    }
    // The translation is not stored; the start point is moved so that the difference comes out
    // right. With current 50 and a translation of 0, start becomes 50 and later movement counts
    // from there.
    start_ = {current_.x - inWindow.x, current_.y - inWindow.y};
}

Point PanGestureRecognizer::velocity(const std::shared_ptr<View>& view) const {
    return vectorIn(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (trackedTouches().size() > static_cast<std::size_t>(maximumTouches_)) {
        failWhenPossible(*this);
        return;
    }
    // Equal counts mean all tracked fingers are new, so the measurement starts afresh; otherwise
    // fingers joined a pan under way.
    if (trackedTouches().size() == touches.size()) {
        start_ = current_ = centroid();
        velocity_ = {};
        lastTime_ = event.timestamp();
    } else {
        rebase();
    }
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)touches;
    Point now = centroid();
    double elapsed = event.timestamp() - lastTime_;
    // Two events with the same timestamp keep the earlier velocity instead of dividing by zero.
    if (elapsed > 0) {
        // Needs the old current_, so it comes before the update below: from 100 to 130 in 0.5
        // gives 60.
        velocity_ = {(now.x - current_.x) / elapsed, (now.y - current_.y) / elapsed};
        lastTime_ = event.timestamp();
    }
    current_ = now;
    if (state() == State::possible) {
        // start_ stays put when the pan begins, so the first translation includes the distance
        // covered to get past the threshold.
        if (trackedTouches().size() >= static_cast<std::size_t>(minimumTouches_) &&
            distance(current_, start_) > hysteresis) {
            setState(State::began);
        }
    } else if (isActive(state())) {
        setState(State::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    auto remaining = remainingAfter(trackedTouches(), touches);
    // The second test prevents a division by zero when minimumTouches_ is 0.
    if (remaining >= static_cast<std::size_t>(minimumTouches_) && remaining > 0) {
        // Carry on with the fingers left: their centroid becomes the reference.
        Point sum;
        for (const auto& touch : trackedTouches()) {
            // The lifting fingers are still tracked, so centroid() would include them; the average
            // is taken here without them.
            if (std::ranges::find(touches, touch) == touches.end()) {
                Point p = touch->location(nullptr);
                sum.x += p.x;
                sum.y += p.y;
            }
        }
        Point now{sum.x / static_cast<double>(remaining), sum.y / static_cast<double>(remaining)};
        start_.x += now.x - current_.x;
        start_.y += now.y - current_.y;
        current_ = now;
        return;
    }
    finish(*this, State::ended);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    finish(*this, State::cancelled);
}

void PanGestureRecognizer::reset() {
    start_ = current_ = velocity_ = {};
    lastTime_ = 0;
}

// --- Pinch

double PinchGestureRecognizer::spread() const {
    // Only the two earliest touches count; a third finger does not change the spread.
    const auto& touches = trackedTouches();
    return touches.size() < 2 ? 0 : distance(touches[0]->location(nullptr), touches[1]->location(nullptr));
}

void PinchGestureRecognizer::setScale(double scale) {
    scale_ = scale;
    // Later scales grow from this value and the present spread: set to 1 at a spread of 200,
    // widening to 300 gives 1 * 300 / 200 = 1.5.
    scaleBase_ = scale;
    initialSpread_ = spread();
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    // True only when the second finger arrives, alone or together with the first.
    if (trackedTouches().size() == 2 && trackedTouches().size() - touches.size() < 2) {
        initialSpread_ = spread();
        lastTime_ = event.timestamp();
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)touches;
    // A zero starting spread would make the division below meaningless, so such moves are ignored.
    if (trackedTouches().size() < 2 || initialSpread_ <= 0) {
        return;
    }
    double current = spread();
    double scale = scaleBase_ * current / initialSpread_;
    double elapsed = event.timestamp() - lastTime_;
    if (elapsed > 0) {
        // Change of scale over time, taken before scale_ is overwritten: 1.0 to 1.5 in 0.5 gives
        // 1.
        velocity_ = (scale - scale_) / elapsed;
        lastTime_ = event.timestamp();
    }
    scale_ = scale;
    if (state() == State::possible) {
        // The threshold is compared with the change in finger distance, not in scale, and works
        // for closing as well as opening.
        if (std::abs(current - initialSpread_) > hysteresis) {
            setState(State::began);
        }
    } else if (isActive(state())) {
        setState(State::changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    // Once begun, lifting any finger ends the pinch. Before that, going from three fingers to two
    // keeps it possible.
    if (isActive(state())) {
        setState(State::ended);
    } else if (remainingAfter(trackedTouches(), touches) < 2) {
        setState(State::failed);
    }
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    finish(*this, State::cancelled);
}

void PinchGestureRecognizer::reset() {
    initialSpread_ = 0;
    scale_ = scaleBase_ = 1;
    velocity_ = 0;
    lastTime_ = 0;
}

} // namespace ui
