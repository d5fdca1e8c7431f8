#pragma once

#include "dispatch/Clock.h"

#include <functional>
#include <memory>
#include <mutex>

namespace dispatch {

// A one-shot or repeating timer that fires on the main queue, timed by the current clock. While valid, the pending
// firing keeps the timer (and what its block holds) alive; invalidate() ends it and lets the block go.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    // An interval of zero or less becomes 0.1 ms, so a repeating timer always moves the clock on.
    static std::shared_ptr<Timer> scheduledTimer(Seconds interval, bool repeats, std::function<void()> block);

    void invalidate();
    bool isValid() const;
    Seconds interval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    struct Private {};

public:
    Timer(Private, Seconds interval, bool repeats, std::function<void()> block);

private:
    void scheduleNext();
    void fire();

    const Seconds interval_;
    const bool repeats_;
    mutable std::mutex mutex_;
    std::function<void()> block_;
    Clock::TimePoint fireDate_{};
};

} // namespace dispatch
