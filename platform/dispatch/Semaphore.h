#pragma once

#include "dispatch/Clock.h"

#include <memory>

namespace dispatch {

// A counting semaphore. A cheap handle: copies name the same semaphore.
class Semaphore {
public:
    explicit Semaphore(long value = 0);

    void signal() const;
    void wait() const;
    // Waits at most `timeout` of real time; true when it took a unit.
    bool wait(Seconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace dispatch
