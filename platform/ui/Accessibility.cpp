#include "ui/Accessibility.h"

#include "ui/View.h"

namespace ui::accessibility {

namespace {

struct State {
    std::vector<AccessibilityPost> log;
    bool screenReader = false;
    bool switchControl = false;
};

State& state() {
    static State instance;
    return instance;
}

} // namespace

void post(AccessibilityNotification notification, const fnd::Id& element) {
    state().log.push_back({notification, element, std::nullopt});
}

void post(AccessibilityNotification notification, std::string text) {
    state().log.push_back({notification, {}, std::move(text)});
}

const std::vector<AccessibilityPost>& postedNotifications() {
    return state().log;
}

void clearPostedNotifications() {
    state().log.clear();
}

bool performEscape(const std::shared_ptr<View>& element) {
    for (auto view = element; view; view = view->superview()) {
        if (view->accessibilityPerformEscape()) {
            return true;
        }
    }
    return false;
}

bool performMagicTap(const std::shared_ptr<View>& element) {
    for (auto view = element; view; view = view->superview()) {
        if (view->accessibilityPerformMagicTap()) {
            return true;
        }
    }
    return false;
}

bool isScreenReaderRunning() {
    return state().screenReader;
}

void setScreenReaderRunning(bool running) {
    state().screenReader = running;
}

bool isSwitchControlRunning() {
    return state().switchControl;
}

void setSwitchControlRunning(bool running) {
    state().switchControl = running;
}

} // namespace ui::accessibility
