/*
 * Drives the state machine that settles which recogniser of a touch sequence wins. A request comes
 * in through setState, which checks the move, asks permission to leave the possible state, and
 * either parks the result in pending_ or hands it to enter. From there competing peers are failed,
 * actions run, waiting recognisers are woken, and a finished gesture without touches is reset.
 * Recognisers are peers when they share one session_ pointer. One recogniser's enter can call
 * another's, so the order of steps inside it matters.
 */
#include "ui/GestureRecognizer.h"

#include "ui/MainThread.h"
#include "ui/View.h"

#include <algorithm>

namespace ui {

namespace {

bool isFinal(GestureRecognizerState state) {
    using S = GestureRecognizerState;
    return state == S::ended || state == S::cancelled || state == S::failed;
}

// A final state allows no move at all; only resetNow leads back to possible. Changed cannot follow
// possible directly, so a continuous gesture has to begin first.
bool allowed(GestureRecognizerState from, GestureRecognizerState to) {
    using S = GestureRecognizerState;
    switch (from) {
    case S::possible:
        return to == S::began || to == S::ended || to == S::failed || to == S::cancelled;
    case S::began:
    case S::changed:
        return to == S::changed || to == S::ended || to == S::cancelled;
    default:
        return false;
    }
}

} // namespace

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const std::shared_ptr<void>& target, std::string action, Handler handler) {
    requireMainThread();
    // Whether a target was given is stored separately, because an expired weak pointer locks to
    // null just like one that never had a target.
    registrations_.push_back({target, target != nullptr, std::move(action), std::move(handler)});
}

void GestureRecognizer::removeTarget(const std::shared_ptr<void>& target, const std::string& action) {
    requireMainThread();
    std::erase_if(registrations_, [&](const Registration& r) {
        bool sameTarget = !target || (r.hasTarget && r.target.lock() == target);
        return sameTarget && (action.empty() || r.action == action);
    });
}

std::vector<std::string> GestureRecognizer::actions(const std::shared_ptr<void>& target) const {
    requireMainThread();
    std::vector<std::string> names;
    for (const auto& r : registrations_) {
        if (target ? (r.hasTarget && r.target.lock() == target) : !r.hasTarget) {
            names.push_back(r.action);
        }
    }
    return names;
}

void GestureRecognizer::setEnabled(bool enabled) {
    requireMainThread();
    enabled_ = enabled;
    if (!enabled) {
        // A waiting recogniser is still in the possible state, so once its parked result is
        // dropped it takes the failing branch below.
        pending_.reset();
        if (state_ == State::began || state_ == State::changed) {
            setState(State::cancelled);
        } else if (state_ == State::possible) {
            setState(State::failed);
        }
    }
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
    requireMainThread();
    if (other && other.get() != this) {
        failureRequirements_.push_back(other);
    }
}

void GestureRecognizer::setState(State next) {
    requireMainThread();
    if (pending_) {
        // Still waiting for others: only the end of the gesture or its failure changes what will be announced.
        if (next == State::ended) {
            // A parked began is replaced here, so a gesture that finishes while waiting is later
            // announced by a single ended, without a began.
            pending_ = next;
        } else if (next == State::failed || next == State::cancelled) {
            pending_.reset();
            enter(State::failed);
        }
        return;
    }
    if (!allowed(state_, next)) {
        return;
    }
    // Permission is asked before waiting, so a refused gesture fails at once and never holds a
    // pending state.
    if (state_ == State::possible && (next == State::began || next == State::ended)) {
        if (!shouldBegin()) {
            next = State::failed;
        } else if (waitingForOthers()) {
            pending_ = next;
            return;
        }
    }
    // Nothing was announced yet, so this becomes a failure, which runs no actions.
    if (state_ == State::possible && next == State::cancelled) {
        next = State::failed;
    }
    enter(next);
}

bool GestureRecognizer::shouldBegin() {
    requireMainThread();
    if (!enabled_) {
        return false;
    }
    // The delegate can veto before the view is asked; without a delegate or a view, that check
    // passes.
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
        return false;
    }
    auto v = view();
    return !v || v->gestureRecognizerShouldBegin(*this);
}

// A requirement can come from four places: the stored list, the subclass hooks of either
// recogniser, and either delegate. The first yes decides.
bool GestureRecognizer::requiresFailureOf(GestureRecognizer& other) {
    requireMainThread();
    for (const auto& weak : failureRequirements_) {
        if (weak.lock().get() == &other) {
            return true;
        }
    }
    if (shouldRequireFailure(other) || other.shouldBeRequiredToFail(*this)) {
        return true;
    }
    auto mine = delegate();
    auto theirs = other.delegate();
    return (mine && mine->gestureRecognizerShouldRequireFailure(*this, other)) ||
           (theirs && theirs->gestureRecognizerShouldBeRequiredToFail(other, *this));
}

bool GestureRecognizer::inSession(const GestureRecognizer& other) const {
    requireMainThread();
    return session_ && other.session_ == session_;
}

std::vector<std::shared_ptr<GestureRecognizer>> GestureRecognizer::peers() const {
    requireMainThread();
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    if (!session_) {
        return result;
    }
    for (const auto& weak : session_->recognizers) {
        auto peer = weak.lock();
        // The list may still name a recogniser that was reset or has joined another session, so
        // its own session_ is compared too.
        if (peer && peer.get() != this && inSession(*peer)) {
            result.push_back(peer);
        }
    }
    return result;
}

// A peer that is itself waiting is still possible, so it blocks this one as well.
bool GestureRecognizer::waitingForOthers() {
    requireMainThread();
    return std::ranges::any_of(
        peers(), [this](const auto& peer) { return peer->state_ == State::possible && requiresFailureOf(*peer); });
}

void GestureRecognizer::enter(State next) {
    requireMainThread();
    // The new state is stored before peers are touched, so any of them that checks again no longer
    // finds this recogniser possible.
    State previous = state_;
    state_ = next;
    bool recognizedNow = previous == State::possible && (next == State::began || next == State::ended);
    auto self = shared_from_this(); // actions may drop the last other owner
    // Collected now, because an action may lead to a reset that clears session_, and the peers are
    // needed again after the actions.
    auto others = peers();
    if (recognizedNow) {
        for (const auto& peer : others) {
            if (peer->state_ != State::possible) {
                continue;
            }
            auto mine = delegate();
            auto theirs = peer->delegate();
            bool together = (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(*this, *peer)) ||
                            (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(*peer, *this));
            // A peer that requires this one to fail loses even when a delegate lets both recognise
            // together.
            if (!together || peer->requiresFailureOf(*this)) {
                // Without this the failed peer could still announce its parked result later.
                peer->pending_.reset();
                peer->enter(State::failed);
            }
        }
        if (cancelsTouchesInView_ && session_ && session_->cancelViewTouches) {
            session_->cancelViewTouches();
        }
    }
    if (next != State::failed) {
        sendActions();
    }
    if (next == State::failed) {
        // Those waiting for this one to fail may now announce themselves.
        for (const auto& peer : others) {
            // Another requirement may still be open, so settlePending checks them all again before
            // announcing.
            if (peer->pending_ && peer->requiresFailureOf(*this)) {
                peer->settlePending();
            }
        }
    }
    // Reads state_ rather than next, as an action may have moved it on. While touches remain the
    // final state is kept, and further setState calls are ignored.
    if (isFinal(state_) && touches_.empty()) {
        resetNow();
    }
}

void GestureRecognizer::settlePending() {
    requireMainThread();
    if (!pending_ || waitingForOthers()) {
        return;
    }
    // Goes straight to enter: permission was already given before the result was parked.
    State next = *pending_;
    pending_.reset();
    enter(next);
}

void GestureRecognizer::sendActions() {
    requireMainThread();
    // Iterates over a copy so that a handler can add or remove targets; such changes take effect
    // from the next announcement.
    auto registrations = registrations_;
    for (const auto& r : registrations) {
        if (r.hasTarget && r.target.expired()) {
            continue;
        }
        if (r.handler) {
            r.handler(*this);
        }
    }
}

void GestureRecognizer::resetNow() {
    requireMainThread();
    if (state_ == State::possible && !pending_ && !session_) {
        return;
    }
    // The state and tracked data are cleared before the subclass hook, so reset() sees the
    // recogniser already possible and without touches.
    state_ = State::possible;
    pending_.reset();
    touches_.clear();
    session_.reset();
    cancelScheduled();
    reset();
}

void GestureRecognizer::scheduleAfter(double seconds, std::function<void(GestureRecognizer&)> work) {
    requireMainThread();
    cancelScheduled();
    // The timer holds only a weak pointer, so a scheduled call does not keep the recogniser alive.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(seconds), false, [weak, work = std::move(work)] {
        if (auto self = weak.lock()) {
            // Cleared before the work runs, so that work can schedule a new timer without having
            // it dropped afterwards.
            self->timer_.reset();
            work(*self);
        }
    });
}

void GestureRecognizer::cancelScheduled() {
    requireMainThread();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void GestureRecognizer::updateCentroid() {
    requireMainThread();
    // With no touches left, the last centroid and window stay readable, and no division by zero
    // occurs.
    if (touches_.empty()) {
        return;
    }
    Point sum;
    for (const auto& touch : touches_) {
        Point p = touch->location(nullptr);
        sum.x += p.x;
        sum.y += p.y;
    }
    auto n = static_cast<double>(touches_.size());
    // Touches at (10, 20) and (30, 40) give (20, 30).
    lastCentroid_ = {sum.x / n, sum.y / n};
    touchWindow_ = touches_.front()->window();
}

Point GestureRecognizer::location(const std::shared_ptr<View>& view) const {
    requireMainThread();
    if (!view) {
        return lastCentroid_;
    }
    return view->convertFrom(lastCentroid_, touchWindow_.lock());
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const std::shared_ptr<View>& view) const {
    requireMainThread();
    // An index past the tracked touches gives the zero point.
    return index < touches_.size() ? touches_[index]->location(view) : Point{};
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    requireMainThread();
    (void)touches;
    (void)event;
}

void GestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
    requireMainThread();
    (void)touches;
    (void)event;
}

void GestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    requireMainThread();
    (void)touches;
    (void)event;
}

void GestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
    requireMainThread();
    (void)touches;
    (void)event;
}

} // namespace ui
