/*
 * Keeps one process-wide FIFO of work for the main queue and runs it on whichever thread pumps it.
 * postToMain() appends an item and wakes sleepers; runMainLoop(), drainMain() and runMainUntil()
 * first claim the calling thread as the main one, then take items through runOne(). The items and
 * the stop flag share one mutex, which is not held while an item runs.
 */
#include "dispatch/MainLoop.h"

#include "dispatch/QueueImpl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dispatch {

namespace {

// Initialised during static initialisation, which runs on the process's first thread.
std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

constexpr auto pollInterval = std::chrono::milliseconds(2);

struct MainLoopState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> items;
    bool stopRequested = false;
};

MainLoopState& state() {
    static MainLoopState* loop = new MainLoopState(); // outlives every thread that may post during exit
    return *loop;
}

void claimMainThread() {
    mainThread.store(std::this_thread::get_id());
}

// Runs the front item, if any; true when one ran.
bool runOne() {
    auto& loop = state();
    std::function<void()> work;
    {
        std::lock_guard lock(loop.mutex);
        if (loop.items.empty()) {
            return false;
        }
        // Moved out and popped under the lock but run after it is dropped: an item that posts to
        // the main queue or pumps it would otherwise lock a mutex its own thread already holds.
        work = std::move(loop.items.front());
        loop.items.pop_front();
    }
    work();
    return true;
}

} // namespace

namespace detail {
void postToMain(std::function<void()> work) {
    auto& loop = state();
    std::lock_guard lock(loop.mutex);
    loop.items.push_back(std::move(work));
    loop.changed.notify_all();
}
} // namespace detail

void runMainLoop() {
    claimMainThread();
    auto& loop = state();
    for (;;) {
        {
            std::unique_lock lock(loop.mutex);
            loop.changed.wait(lock, [&] { return loop.stopRequested || !loop.items.empty(); });
            // Stop is tested before the items, so work still queued stays for a later pump.
            // Clearing the flag lets several requests made before this point end just one loop.
            if (loop.stopRequested) {
                loop.stopRequested = false;
                return;
            }
        }
        runOne();
    }
}

void stopMainLoop() {
    auto& loop = state();
    std::lock_guard lock(loop.mutex);
    loop.stopRequested = true;
    loop.changed.notify_all();
}

std::size_t drainMain() {
    claimMainThread();
    auto& loop = state();
    std::size_t queued;
    {
        std::lock_guard lock(loop.mutex);
        queued = loop.items.size();
    }
    std::size_t ran = 0;
    // With three items queued, the first of which posts a fourth, this runs three and leaves one.
    // runOne() can return false early if an item pumped the queue itself.
    while (ran < queued && runOne()) {
        ++ran;
    }
    return ran;
}

bool runMainUntil(const std::function<bool()>& predicate, Seconds timeout) {
    claimMainThread();
    auto& loop = state();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    for (;;) {
        if (predicate()) {
            return true;
        }
        // Comes after the predicate, so a zero timeout still tests it once but runs no items.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (drainMain() == 0) {
            // The predicate may also change on other threads without posting here, so look again soon.
            const auto wake = std::min(deadline, std::chrono::steady_clock::now() + pollInterval);
            std::unique_lock lock(loop.mutex);
            loop.changed.wait_until(lock, wake, [&] { return !loop.items.empty(); });
        }
    }
}

bool isMainThread() {
    return mainThread.load() == std::this_thread::get_id();
}

} // namespace dispatch
