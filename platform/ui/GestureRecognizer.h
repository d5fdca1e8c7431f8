#pragma once

#include "dispatch/Timer.h"
#include "ui/Event.h"
#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed, recognized = ended };

// What a recogniser asks its delegate; every call is optional.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldReceive(GestureRecognizer& recognizer, const Touch& touch) {
        (void)recognizer;
        (void)touch;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                                GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
    virtual bool gestureRecognizerShouldRequireFailure(GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
    virtual bool gestureRecognizerShouldBeRequiredToFail(GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

namespace detail {
// The recognisers taking part in one touch sequence (and those still deciding from the one before).
struct GestureSession {
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
    // Cancels the touches the views of the sequence were given, once a recogniser takes them over.
    std::function<void()> cancelViewTouches;
};
} // namespace detail

// Turns touches into a gesture through a state machine: possible, then began/changed/ended (or cancelled) for a
// continuous gesture, or straight to recognized (ended) for a discrete one, or failed. Leaving the possible state
// asks the delegate and the view; a recogniser that requires others to fail waits, recognized but not yet
// announced, until they have; recognising fails the other possible recognisers of the touch unless a delegate lets
// them recognise simultaneously. Actions run on every announced state (began, changed, ended, cancelled). After
// the touches have gone and the gesture is over, it resets to possible. Subclasses override the touch calls and
// move the state with setState. Held by shared_ptr; its view owns it. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using State = GestureRecognizerState;
    using Handler = std::function<void(GestureRecognizer& recognizer)>;

    GestureRecognizer() = default;
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // --- Targets and actions (a target is held weakly; an action of a target that has gone is not run)
    void addTarget(const std::shared_ptr<void>& target, std::string action, Handler handler);
    void addAction(std::string action, Handler handler) { addTarget(nullptr, std::move(action), std::move(handler)); }
    // An empty name removes every action of the target; a null target, of every target.
    void removeTarget(const std::shared_ptr<void>& target, const std::string& action);
    // The names of the target's actions (a null target: those added without one).
    std::vector<std::string> actions(const std::shared_ptr<void>& target) const;

    State state() const { return state_; }
    // Moves the state machine; moves it does not allow (failed to began, anything from a final state) are ignored.
    void setState(State state);

    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    bool isEnabled() const { return enabled_; }
    // Disabling a recogniser in the middle of a gesture cancels it (fails it when it had not begun).
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // This recogniser waits, once recognised, until `other` has failed; it fails when `other` recognises.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other);
    // Failure requirements a subclass sets up on the fly, for any pair of recognisers of one touch.
    virtual bool shouldRequireFailure(GestureRecognizer& other) {
        (void)other;
        return false;
    }
    virtual bool shouldBeRequiredToFail(GestureRecognizer& other) {
        (void)other;
        return false;
    }

    // --- Where the gesture is: the centroid of its touches (where they last were once lifted)
    Point location(const std::shared_ptr<View>& view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    Point locationOfTouch(std::size_t index, const std::shared_ptr<View>& view) const;

    // --- Touches, given before the view gets them; the base ignores them
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to the possible state: subclasses clear what they tracked.
    virtual void reset() {}

protected:
    // The touches down at the moment, in the order they began.
    const TouchSet& trackedTouches() const { return touches_; }
    // The window (or root view) of the last touches, whose coordinates location(nullptr) uses.
    std::shared_ptr<View> touchWindow() const { return touchWindow_.lock(); }
    // Runs `work` on this recogniser after a delay on the dispatch clock, unless it has gone; a new call or a
    // reset drops the previous one.
    void scheduleAfter(double seconds, std::function<void(GestureRecognizer&)> work);
    void cancelScheduled();

private:
    friend class TouchDelivery;
    friend class View;

    struct Registration {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        std::string action;
        Handler handler;
    };

    bool shouldBegin();
    bool requiresFailureOf(GestureRecognizer& other);
    bool waitingForOthers();
    bool inSession(const GestureRecognizer& other) const;
    std::vector<std::shared_ptr<GestureRecognizer>> peers() const;
    void enter(State state);
    void settlePending();
    void sendActions();
    void resetNow();
    void updateCentroid();

    State state_ = State::possible;
    // Recognised while waiting for others to fail: the state to announce once they have.
    std::optional<State> pending_;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::vector<Registration> registrations_;
    std::vector<std::weak_ptr<GestureRecognizer>> failureRequirements_;
    TouchSet touches_;
    Point lastCentroid_;
    std::weak_ptr<View> touchWindow_;
    std::shared_ptr<detail::GestureSession> session_;
    std::shared_ptr<dispatch::Timer> timer_;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

} // namespace ui
