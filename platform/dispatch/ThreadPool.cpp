/*
 * Runs submitted work on detached worker threads, highest class first. submit() queues an item and
 * may add a worker; a worker alternates between popLocked(), running the item without the lock,
 * and a timed idle sleep. The pool's counters change under mutex_, while the number of blocked
 * waits is a separate atomic.
 */
#include "dispatch/ThreadPool.h"

#include "dispatch/BackgroundWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace dispatch {

namespace {
constexpr std::size_t maxThreads = 64;
constexpr auto idleLifetime = std::chrono::seconds(10);
} // namespace

ThreadPool& ThreadPool::shared() {
    // Never destroyed: workers may still be running when static destructors run.
    static ThreadPool* pool = new ThreadPool();
    return *pool;
}

// hardware_concurrency() may return 0 when the count is unknown, so four is the floor.
ThreadPool::ThreadPool() : coreThreads_(std::max(4u, std::thread::hardware_concurrency())) {}

void ThreadPool::submit(QoS qos, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_[static_cast<std::size_t>(qos)].push_back(std::move(work));
    ++pendingCount_;
    ++busy_;
    // One idle worker and two pending items give 2 > 1, so a worker is added. At maxThreads the
    // item waits until a worker is free.
    if (pendingCount_ > idle_ && threads_ < maxThreads) {
        spawnLocked();
    }
    wake_.notify_one();
}

std::size_t backgroundWorkCount() {
    return ThreadPool::shared().busyCount();
}

namespace {
std::atomic<std::size_t> blockedWaits{0};
} // namespace

std::size_t blockedWaitCount() {
    return blockedWaits.load();
}

BlockedWait::BlockedWait() {
    ++blockedWaits;
}

BlockedWait::~BlockedWait() {
    --blockedWaits;
}

std::size_t ThreadPool::busyCount() {
    std::lock_guard lock(mutex_);
    return busy_;
}

void ThreadPool::spawnLocked() {
    ++threads_;
    std::thread([this] { workerLoop(); }).detach();
}

bool ThreadPool::popLocked(std::function<void()>& work) {
    for (auto& queue : pending_) {
        if (!queue.empty()) {
            work = std::move(queue.front());
            queue.pop_front();
            --pendingCount_;
            return true;
        }
    }
    return false;
}

void ThreadPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::function<void()> work;
        if (popLocked(work)) {
            lock.unlock();
            work();
            work = nullptr; // release captures outside the lock
            lock.lock();
            // Lowered only after the work has returned, so an item that submits another raises
            // busy_ first and the count does not touch zero between the two.
            --busy_;
            continue;
        }
        ++idle_;
        bool woken = wake_.wait_for(lock, idleLifetime, [this] { return pendingCount_ > 0; });
        --idle_;
        // wait_for() returns the predicate's last result, so a worker leaves only when nothing is
        // pending; at or below the core count it goes back to sleep.
        if (!woken && threads_ > coreThreads_) {
            --threads_;
            return;
        }
    }
}

} // namespace dispatch
