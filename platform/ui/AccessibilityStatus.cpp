/*
 * Holds two independent flags, both false at start; being atomic, they can be read and set from
 * different threads without a lock.
 */
#include "ui/AccessibilityStatus.h"

#include <atomic>

namespace ui::accessibility {

namespace {
std::atomic<bool> voiceOver{false};
std::atomic<bool> switchControl{false};
} // namespace

bool isVoiceOverRunning() {
    return voiceOver.load();
}
bool isSwitchControlRunning() {
    return switchControl.load();
}
void setVoiceOverRunning(bool running) {
    voiceOver.store(running);
}
void setSwitchControlRunning(bool running) {
    switchControl.store(running);
}

} // namespace ui::accessibility
