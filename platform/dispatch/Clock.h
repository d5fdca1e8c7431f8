#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace dispatch {

class Queue;

// Delays and intervals, in seconds; std::chrono literals convert to it (500ms, 2s).
using Seconds = std::chrono::duration<double>;

// The time source of everything delayed in the platform layer (timers, asyncAfter, debounce, animations),
// so that tests can replace real time with a clock they move by hand.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Hands `work` to `queue` once the clock reaches `deadline`.
    virtual void schedule(TimePoint deadline, Queue queue, std::function<void()> work) = 0;

    TimePoint after(Seconds delay) const;
};

// The clock in use: the real monotonic clock unless a ClockOverride is active.
Clock& clock();

// Real time; delayed work is handed to its queue by one timer thread.
Clock& monotonicClock();

// A clock that moves only when told to. advance() runs, on the calling thread and in time order, every main-queue
// item that falls due (items due on other queues are handed to them); items scheduled meanwhile that fall due inside
// the same advance run too. Pending items are dropped with the clock.
class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    TimePoint now() const override;
    void schedule(TimePoint deadline, Queue queue, std::function<void()> work) override;

    void advance(Seconds seconds);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Makes `clock` the current clock for its scope: `dispatch::ManualClock clock; dispatch::ClockOverride use(clock);`
// The clock must outlive the override.
class ClockOverride {
public:
    explicit ClockOverride(Clock& clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock* previous_;
};

} // namespace dispatch
