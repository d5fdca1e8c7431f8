#pragma once

#include <cstddef>

namespace dispatch {

// Work of the global and serial queues queued or running, not yet returned: what a host waits for before it calls
// the app idle.
std::size_t backgroundWorkCount();

// Threads blocked in a group's or a semaphore's wait: work that waits for another's answer, not its own.
std::size_t blockedWaitCount();

// Counts the calling thread as blocked for its lifetime.
class BlockedWait {
public:
    BlockedWait();
    ~BlockedWait();
    BlockedWait(const BlockedWait&) = delete;
    BlockedWait& operator=(const BlockedWait&) = delete;
};

} // namespace dispatch
