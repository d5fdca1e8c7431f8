#pragma once

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"

#include <functional>
#include <memory>

namespace dispatch {

// Tracks a set of pending tasks: enter() before each, leave() after. A cheap handle: copies name the same group.
class Group {
public:
    Group();

    void enter() const;
    // More leaves than enters is a programming error and aborts, as on the platform.
    void leave() const;

    // Queues `work` on `queue` once the group is empty (at once if it is empty now).
    void notify(const Queue& queue, std::function<void()> work) const;

    // Blocks until the group is empty or `timeout` of real time has passed; true when it emptied.
    bool wait(Seconds timeout) const;
    void wait() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace dispatch
