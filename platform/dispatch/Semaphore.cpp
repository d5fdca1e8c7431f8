/*
 * Counts units under a mutex: signal() adds one and wakes one waiter, and both forms of wait()
 * take one only while the count is above zero.
 */
#include "dispatch/Semaphore.h"

#include "dispatch/BackgroundWork.h"

#include <condition_variable>
#include <mutex>

namespace dispatch {

struct Semaphore::State {
    std::mutex mutex;
    std::condition_variable signalled;
    long value;
};

Semaphore::Semaphore(long value) : state_(std::make_shared<State>()) {
    state_->value = value;
}

void Semaphore::signal() const {
    std::lock_guard lock(state_->mutex);
    ++state_->value;
    state_->signalled.notify_one();
}

void Semaphore::wait() const {
    // Covers the whole call, even when a unit is ready at once. Declared before the lock, so it
    // ends after the mutex is released.
    BlockedWait blocked;
    std::unique_lock lock(state_->mutex);
    state_->signalled.wait(lock, [&] { return state_->value > 0; });
    --state_->value;
}

bool Semaphore::wait(Seconds timeout) const {
    BlockedWait blocked;
    std::unique_lock lock(state_->mutex);
    if (!state_->signalled.wait_for(lock, timeout, [&] { return state_->value > 0; })) {
        return false;
    }
    --state_->value;
    return true;
}

} // namespace dispatch
