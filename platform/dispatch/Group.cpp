/*
 * Counts pending tasks under one mutex and releases whoever waits for the count to reach zero. The
 * leave() that gets it there wakes the blocked waiters and takes the stored notifications. Those
 * go to their queues only after the mutex is released.
 */
#include "dispatch/Group.h"

#include "dispatch/BackgroundWork.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace dispatch {

struct Group::State {
    std::mutex mutex;
    std::condition_variable emptied;
    long count = 0;
    std::vector<std::pair<Queue, std::function<void()>>> notifications;
};

Group::Group() : state_(std::make_shared<State>()) {}

void Group::enter() const {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void Group::leave() const {
    std::vector<std::pair<Queue, std::function<void()>>> due;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count == 0) {
            std::fputs("dispatch::Group: leave() without a matching enter()\n", stderr);
            std::abort();
        }
        if (--state_->count > 0) {
            return;
        }
        // Emptying the list makes each notification fire once, even if the group fills again.
        due.swap(state_->notifications);
        state_->emptied.notify_all();
    }
    for (auto& [queue, work] : due) {
        queue.async(std::move(work));
    }
}

void Group::notify(const Queue& queue, std::function<void()> work) const {
    {
        std::lock_guard lock(state_->mutex);
        // Checked under the mutex, so the last leave() cannot fall between the check and the
        // append and strand the work.
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue.async(std::move(work));
}

bool Group::wait(Seconds timeout) const {
    BlockedWait blocked;
    std::unique_lock lock(state_->mutex);
    // The count is tested before sleeping too, so an empty group returns true at once.
    return state_->emptied.wait_for(lock, timeout, [&] { return state_->count == 0; });
}

void Group::wait() const {
    BlockedWait blocked;
    std::unique_lock lock(state_->mutex);
    state_->emptied.wait(lock, [&] { return state_->count == 0; });
}

} // namespace dispatch
