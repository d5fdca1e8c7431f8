/*
 * Keeps the process-wide current traits in one function-local static, guards it with a mutex, and
 * passes them in and out as whole copies.
 */
#include "ui/TraitCollection.h"

#include <mutex>

namespace ui {

namespace {
std::mutex currentMutex;
TraitCollection& currentTraits() {
    static TraitCollection traits;
    return traits;
}
} // namespace

TraitCollection TraitCollection::current() {
    std::lock_guard lock(currentMutex);
    return currentTraits();
}

void TraitCollection::setCurrent(const TraitCollection& traits) {
    std::lock_guard lock(currentMutex);
    currentTraits() = traits;
}

} // namespace ui
