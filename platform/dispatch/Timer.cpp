#include "dispatch/Timer.h"

#include "dispatch/Queue.h"

#include <algorithm>

namespace dispatch {

namespace {
constexpr Seconds shortestInterval{0.0001};
}

std::shared_ptr<Timer> Timer::scheduledTimer(Seconds interval, bool repeats, std::function<void()> block) {
    auto timer = std::make_shared<Timer>(Private{}, interval, repeats, std::move(block));
    {
        std::lock_guard lock(timer->mutex_);
        timer->fireDate_ = clock().now();
    }
    timer->scheduleNext();
    return timer;
}

Timer::Timer(Private, Seconds interval, bool repeats, std::function<void()> block)
    : interval_(std::max(interval, shortestInterval)), repeats_(repeats), block_(std::move(block)) {}

// Repeats are timed from the previous fire date, not from when the block ran, so they do not drift; fire dates
// already missed are skipped rather than made up in a burst.
void Timer::scheduleNext() {
    const auto step = std::chrono::duration_cast<Clock::TimePoint::duration>(interval_);
    const auto now = clock().now();
    Clock::TimePoint date;
    {
        std::lock_guard lock(mutex_);
        fireDate_ += step;
        if (fireDate_ <= now) {
            fireDate_ += ((now - fireDate_) / step + 1) * step;
        }
        date = fireDate_;
    }
    clock().schedule(date, Queue::main(), [self = shared_from_this()] { self->fire(); });
}

void Timer::fire() {
    std::function<void()> block;
    {
        std::lock_guard lock(mutex_);
        if (!block_) {
            return;
        }
        if (repeats_) {
            block = block_;
        } else {
            block = std::move(block_);
            block_ = nullptr;
        }
    }
    if (repeats_) {
        scheduleNext();
    }
    block();
}

void Timer::invalidate() {
    std::function<void()> released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(block_);
        block_ = nullptr;
    }
    // `released` goes out of scope here, outside the lock: its captures may own objects that touch this timer.
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(block_);
}

} // namespace dispatch
