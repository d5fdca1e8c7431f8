#pragma once

#include "dispatch/Queue.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace dispatch {

// The worker threads behind the global and serial queues. It grows when work waits and no worker is idle (so work
// that blocks on other queued work still progresses), and idle workers beyond the core count leave after a while.
class ThreadPool {
public:
    static ThreadPool& shared();

    void submit(QoS qos, std::function<void()> work);
    // Work submitted and not yet returned: what a host waits for before it calls the app idle.
    std::size_t busyCount();

private:
    ThreadPool();
    void spawnLocked();
    void workerLoop();
    bool popLocked(std::function<void()>& work);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::array<std::deque<std::function<void()>>, 5> pending_; // by QoS, highest first
    std::size_t pendingCount_ = 0;
    std::size_t busy_ = 0; // pending plus running
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t coreThreads_;
};

} // namespace dispatch
