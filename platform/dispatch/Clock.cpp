/*
 * Holds work back until a deadline and then passes it to its queue, in real time or in time moved
 * by hand. Both clocks keep a heap of entries guarded by a mutex, which is released before a queue
 * is called. The real clock drains its heap on one detached thread, the manual one inside
 * advance() on the caller's thread. Which clock clock() returns depends on one atomic pointer that
 * an override swaps in and later puts back.
 */
#include "dispatch/Clock.h"

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

namespace dispatch {

namespace {

struct Entry {
    Clock::TimePoint deadline;
    std::uint64_t order; // keeps items with equal deadlines in the order they were scheduled
    Queue queue;
    std::function<void()> work;
};

// std::priority_queue keeps its greatest element on top, so the comparison is reversed: of
// deadlines 5 and 3, the entry due at 3 comes out first.
struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
        return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
    }
};

using Agenda = std::priority_queue<Entry, std::vector<Entry>, Later>;

class MonotonicClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    void schedule(TimePoint deadline, Queue queue, std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        agenda_.push(Entry{deadline, nextOrder_++, std::move(queue), std::move(work)});
        if (!started_) {
            started_ = true;
            // run() first needs the mutex held here, so the new thread finds the item already
            // pushed.
            std::thread([this] { run(); }).detach();
        }
        // The new item may be due before the one the thread is sleeping for, so the thread must
        // look at the top again.
        changed_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (agenda_.empty()) {
                changed_.wait(lock);
                continue;
            }
            if (const auto deadline = agenda_.top().deadline; deadline > now()) {
                // A copy: wait_until reads it again after waking, when the agenda may have been reallocated.
                changed_.wait_until(lock, deadline);
                continue;
            }
            // top() is const, hence the cast. Moving the entry leaves its deadline and order
            // intact, and the heap compares nothing else.
            Entry entry = std::move(const_cast<Entry&>(agenda_.top()));
            agenda_.pop();
            lock.unlock();
            entry.queue.async(std::move(entry.work));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Agenda agenda_;
    std::uint64_t nextOrder_ = 0;
    bool started_ = false;
};

std::atomic<Clock*> current{nullptr};

} // namespace

Clock::TimePoint Clock::after(Seconds delay) const {
    if (delay < Seconds::zero()) {
        delay = Seconds::zero();
    }
    return now() + std::chrono::duration_cast<TimePoint::duration>(delay);
}

Clock& monotonicClock() {
    // Never deleted, so the detached thread cannot outlive the object it uses.
    static MonotonicClock* clock = new MonotonicClock(); // its thread runs until the process ends
    return *clock;
}

Clock& clock() {
    Clock* overridden = current.load();
    return overridden != nullptr ? *overridden : monotonicClock();
}

ClockOverride::ClockOverride(Clock& clock) : previous_(current.exchange(&clock)) {}

// Nested overrides must end in reverse order, since each puts back the clock it found.
ClockOverride::~ClockOverride() {
    current.store(previous_);
}

struct ManualClock::State {
    mutable std::mutex mutex;
    TimePoint now{};
    Agenda agenda;
    std::uint64_t nextOrder = 0;
};

ManualClock::ManualClock() : state_(std::make_unique<State>()) {}

ManualClock::~ManualClock() = default;

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

void ManualClock::schedule(TimePoint deadline, Queue queue, std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
    state_->agenda.push(Entry{deadline, state_->nextOrder++, std::move(queue), std::move(work)});
}

void ManualClock::advance(Seconds seconds) {
    TimePoint target;
    {
        std::lock_guard lock(state_->mutex);
        target = state_->now + std::chrono::duration_cast<TimePoint::duration>(std::max(seconds, Seconds::zero()));
    }
    for (;;) {
        std::optional<Entry> entry;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->agenda.empty() || state_->agenda.top().deadline > target) {
                state_->now = target;
                return;
            }
            entry.emplace(std::move(const_cast<Entry&>(state_->agenda.top())));
            state_->agenda.pop();
            // Time stops at each deadline, so work run inline sees its own due time: in
            // advance(3s) from 0, an item at 1 that schedules after(1s) lands at 2 and still runs.
            // The max keeps an overdue item from turning time back.
            state_->now = std::max(state_->now, entry->deadline);
        }
        if (entry->queue.isMain() && isMainThread()) {
            entry->queue.sync(entry->work); // inline: the caller is the main thread
        } else {
            entry->queue.async(std::move(entry->work));
        }
    }
}

} // namespace dispatch
