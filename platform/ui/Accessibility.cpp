/*
 * Keeps a log of posted notifications and two running flags in one shared state, and offers the
 * escape and magic tap gestures to a view and its ancestors. Each public function first calls
 * requireMainThread, which is why the state has no lock.
 */
#include "ui/Accessibility.h"

#include "ui/MainThread.h"
#include "ui/View.h"

namespace ui::accessibility {

namespace {

struct State {
    std::vector<AccessibilityPost> log;
    bool screenReader = false;
    bool switchControl = false;
};

State& state() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static State instance;
    return instance;
}

} // namespace

void post(AccessibilityNotification notification, const fnd::Id& element) {
    requireMainThread();
    state().log.push_back({notification, element, std::nullopt});
}

void post(AccessibilityNotification notification, std::string text) {
    requireMainThread();
    state().log.push_back({notification, {}, std::move(text)});
}

const std::vector<AccessibilityPost>& postedNotifications() {
    requireMainThread();
    // A reference to the live log: a later post or clear changes what the caller sees and can
    // invalidate its iterators.
    return state().log;
}

void clearPostedNotifications() {
    requireMainThread();
    state().log.clear();
}

bool performEscape(const std::shared_ptr<View>& element) {
    requireMainThread();
    // A null element skips the loop and gives false.
    for (auto view = element; view; view = view->superview()) {
        if (view->accessibilityPerformEscape()) {
            return true;
        }
    }
    return false;
}

bool performMagicTap(const std::shared_ptr<View>& element) {
    requireMainThread();
    for (auto view = element; view; view = view->superview()) {
        if (view->accessibilityPerformMagicTap()) {
            return true;
        }
    }
    return false;
}

bool isScreenReaderRunning() {
    requireMainThread();
    return state().screenReader;
}

void setScreenReaderRunning(bool running) {
    requireMainThread();
    state().screenReader = running;
}

bool isSwitchControlRunning() {
    requireMainThread();
    return state().switchControl;
}

void setSwitchControlRunning(bool running) {
    requireMainThread();
    state().switchControl = running;
}

} // namespace ui::accessibility
