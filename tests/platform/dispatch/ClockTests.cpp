/*
 * Checks delayed work and timers against a clock that moves when a test advances it, then once
 * against real time. The fixture installs the manual clock, and each fixture test schedules
 * blocks, advances by a chosen amount and looks at what ran. Work for the main queue runs inside
 * the advance itself, while work for another queue is handed over and has to be waited for. The
 * last test has no override, so it waits in the main loop and asserts no order between its two
 * blocks.
 */
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "dispatch/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ManualClockTest : public ::testing::Test {
protected:
    // Seconds on the manual clock since the fixture was built; read inside a block, it gives the
    // time that block sees.
    double elapsed() const { return std::chrono::duration<double>(clock.now() - start).count(); }

    dispatch::ManualClock clock;
    // Initialised from clock, so it has to be declared after it; members are destroyed in reverse,
    // which ends the override while the clock still exists.
    dispatch::ClockOverride useManualClock{clock};
    dispatch::Clock::TimePoint start = clock.now();
    std::vector<std::string> log;
};

} // namespace

// The advances reach 50 ms, 250 ms and 10.25 s. The second passes the items due at 100 and 200 ms
// but not the one at 300 ms, and the two items due together keep the order in which they were
// scheduled.
TEST_F(ManualClockTest, AsyncAfterRunsOnlyWhenAdvancedAndInTimeOrder) {
    auto main = dispatch::Queue::main();
    main.asyncAfter(300ms, [&] { log.push_back("c@" + std::to_string(elapsed())); });
    main.asyncAfter(100ms, [&] { log.push_back("a@" + std::to_string(elapsed())); });
    main.asyncAfter(200ms, [&] { log.push_back("b1"); });
    main.asyncAfter(200ms, [&] { log.push_back("b2"); });

    // Delayed items do not count as queued main work until the clock reaches them.
    EXPECT_EQ(dispatch::drainMain(), 0u);
    clock.advance(50ms);
    EXPECT_TRUE(log.empty());

    clock.advance(0.2s);
    EXPECT_EQ(log, (std::vector<std::string>{"a@" + std::to_string(0.1), "b1", "b2"}));
    clock.advance(10s);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "c@" + std::to_string(0.3)) << "each item sees the clock at its own due time";
    EXPECT_DOUBLE_EQ(elapsed(), 10.25);
}

// The inner item is scheduled at 1 s and falls due at 2 s, inside the 3 s advance and after the
// item at 1.5 s. The last one would be due at 6 s, so it stays pending.
TEST_F(ManualClockTest, WorkScheduledDuringAnAdvanceRunsInTheSameAdvanceWhenDue) {
    auto main = dispatch::Queue::main();
    main.asyncAfter(1s, [&] {
        log.push_back("outer");
        main.asyncAfter(1s, [&] { log.push_back("inner"); });
        main.asyncAfter(5s, [&] { log.push_back("too late"); });
    });
    main.asyncAfter(1.5s, [&] { log.push_back("between"); });
    clock.advance(3s);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "between", "inner"}));
}

TEST_F(ManualClockTest, DueWorkForOtherQueuesIsHandedToThem) {
    dispatch::Queue worker("worker");
    std::atomic<bool> ran = false;
    std::string label;
    worker.asyncAfter(1s, [&] {
        // Written before the atomic flag is set, so the main thread can read the plain string once
        // it has seen the flag.
        label = dispatch::currentQueueLabel();
        ran = true;
    });
    clock.advance(0.5s);
    // This sync queues behind anything already handed to the worker, so false means that the first
    // half second released nothing.
    EXPECT_FALSE(worker.sync([&] { return ran.load(); }));
    clock.advance(0.5s);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return ran.load(); }, 10s));
    EXPECT_EQ(label, "worker");
}

// Firings fall at 0.5, 1, 1.5 and 2 s, the end of the advance included, which makes four. The
// block at 0.75 s therefore sees one.
TEST_F(ManualClockTest, RepeatingTimerFiresEveryIntervalUntilInvalidated) {
    int fires = 0;
    auto timer = dispatch::Timer::scheduledTimer(0.5s, true, [&] { ++fires; });
    dispatch::Queue::main().asyncAfter(0.75s, [&] { log.push_back("after at " + std::to_string(fires)); });

    clock.advance(2s);
    EXPECT_EQ(fires, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"after at 1"})) << "timers and asyncAfter share one time order";

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    clock.advance(2s);
    EXPECT_EQ(fires, 4);
}

TEST_F(ManualClockTest, OneShotTimerFiresOnceAndInvalidationBeforeItPreventsIt) {
    int fired = 0;
    auto once = dispatch::Timer::scheduledTimer(2s, false, [&] { ++fired; });
    int cancelledFires = 0;
    auto cancelled = dispatch::Timer::scheduledTimer(2s, false, [&] { ++cancelledFires; });

    clock.advance(1.9s);
    EXPECT_EQ(fired, 0);
    cancelled->invalidate();
    clock.advance(0.1s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once->isValid());
    clock.advance(10s);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelledFires, 0);
}

TEST_F(ManualClockTest, TimerKeepsItsBlockAliveOnlyWhileValid) {
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    std::weak_ptr<dispatch::Timer> timerWatch;
    {
        auto timer = dispatch::Timer::scheduledTimer(0.5s, true, [owned] { ++*owned; });
        timerWatch = timer;
        // Leaves the copy captured by the timer's block as the sole owner, so the weak pointer
        // reports whether the block still exists.
        owned.reset();
    }
    clock.advance(1s);
    ASSERT_FALSE(watch.expired()) << "the pending firing keeps the timer running";
    EXPECT_EQ(*watch.lock(), 2);

    // Invalidating drops the block at once, without another advance, and the captured integer goes
    // with it.
    timerWatch.lock()->invalidate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ManualClockTest, TimerInvalidatedByItsOwnBlockStops) {
    std::shared_ptr<dispatch::Timer> timer;
    int fires = 0;
    // The block reads the timer variable by reference; it is already assigned by the first firing,
    // because nothing fires before the clock is advanced.
    timer = dispatch::Timer::scheduledTimer(1s, true, [&] {
        if (++fires == 2) {
            timer->invalidate();
        }
    });
    clock.advance(5s);
    EXPECT_EQ(fires, 2);
}

TEST(MonotonicClock, AsyncAfterAndTimersRunInRealTime) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> ran;
    dispatch::Queue::main().asyncAfter(20ms, [&] { ran.push_back("late"); });
    auto timer = dispatch::Timer::scheduledTimer(1ms, false, [&] { ran.push_back("timer"); });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return ran.size() == 2; }, 10s));
    // Just the lower bound is checked, since a busy machine may run the block later than 20 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    std::sort(ran.begin(), ran.end()); // real-time order depends on scheduling; the manual clock tests check order
    EXPECT_EQ(ran, (std::vector<std::string>{"late", "timer"}));
}
