/*
 * Exercises groups, semaphores, one-time initialisation and the count of blocked waits with real
 * threads. Groups and semaphores are captured by copy in the queued blocks, and the copies act on
 * the same underlying state as the test's own. Short timeouts are used where a wait must fail, and
 * long ones where it must succeed, so a slow machine does not turn success into failure.
 */
#include "dispatch/BackgroundWork.h"
#include "dispatch/Group.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Once.h"
#include "dispatch/Queue.h"
#include "dispatch/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Group, WaitTimesOutWhileEnteredAndReturnsOnceAllLeft) {
    dispatch::Group group;
    dispatch::Semaphore release;
    std::atomic<int> finished = 0;
    for (int i = 0; i < 3; ++i) {
        group.enter();
        dispatch::Queue::global().async([group, release, &finished] {
            release.wait();
            // Counted before leaving the group, so a wait that returns true also guarantees that
            // the count has reached three.
            ++finished;
            group.leave();
        });
    }
    // The three tasks are held at the semaphore, so the group cannot empty and this wait has to
    // run out.
    EXPECT_FALSE(group.wait(20ms));
    EXPECT_EQ(finished.load(), 0);

    for (int i = 0; i < 3; ++i) {
        release.signal();
    }
    EXPECT_TRUE(group.wait(10s));
    EXPECT_EQ(finished.load(), 3);
    EXPECT_TRUE(group.wait(0s)) << "an empty group does not block";
}

// A host tells work that waits for another's answer from work that is still running by this count.
TEST(BlockedWait, CountsThreadsWaitingOnGroupsAndSemaphores) {
    // Taken as a baseline, so the checks below depend on the two waits added here and not on an
    // absolute count.
    const auto before = dispatch::blockedWaitCount();
    dispatch::Group group;
    group.enter();
    dispatch::Semaphore semaphore;
    std::atomic<int> running = 0;
    dispatch::Queue::global().async([group, &running] {
        ++running;
        group.wait();
    });
    dispatch::Queue::global().async([semaphore, &running] {
        ++running;
        semaphore.wait();
    });
    // Each task increments running just before it waits, so once both waits are counted, running
    // must be 2.
    while (dispatch::blockedWaitCount() < before + 2) {
        std::this_thread::yield();
    }
    EXPECT_EQ(running.load(), 2);

    group.leave();
    semaphore.signal();
    // Waits until the two blocks have finished, because a signalled thread may take a moment to
    // return from its wait.
    while (dispatch::backgroundWorkCount() > 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(dispatch::blockedWaitCount(), before) << "a wait that returned no longer counts";
}

// With two enters, the first leave must not trigger the notification; the second, from a pool
// thread, does. On a group that is already empty the block is still queued and runs at the next
// drain.
TEST(Group, NotifyRunsOnItsQueueAfterTheLastLeave) {
    dispatch::Group group;
    std::vector<std::string> log;
    group.enter();
    group.enter();
    group.notify(dispatch::Queue::main(), [&] { log.push_back("notified"); });
    group.leave();
    dispatch::drainMain();
    EXPECT_TRUE(log.empty());

    dispatch::Queue::global().async([group] { group.leave(); });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !log.empty(); }, 10s));
    EXPECT_EQ(log, (std::vector<std::string>{"notified"}));

    group.notify(dispatch::Queue::main(), [&] { log.push_back("empty group"); });
    EXPECT_EQ(log.size(), 1u) << "queued, not run inline";
    dispatch::drainMain();
    EXPECT_EQ(log.back(), "empty group");
}

// The initial count of 1 pays for the first wait, and the second times out. Two signals then pay
// for exactly two more waits, and the last finds zero again.
TEST(Semaphore, CountsSignalsAndTimesOut) {
    dispatch::Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.wait(0s));
    EXPECT_FALSE(semaphore.wait(10ms));

    dispatch::Queue::global().async([semaphore] {
        semaphore.signal();
        semaphore.signal();
    });
    semaphore.wait();
    EXPECT_TRUE(semaphore.wait(10s));
    EXPECT_FALSE(semaphore.wait(0s));
}

TEST(Once, RacingCallersShareOneInitialisation) {
    dispatch::Lazy<std::vector<int>> lazy;
    dispatch::OnceToken token;
    std::atomic<int> made = 0;
    std::atomic<int> onceRan = 0;
    // Sized up front, so each thread writes its own slot and the vector needs no lock.
    std::vector<const std::vector<int>*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            seen[i] = &lazy.get([&] {
                ++made;
                return std::vector<int>{1, 2, 3};
            });
            dispatch::once(token, [&] { ++onceRan; });
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(onceRan.load(), 1);
    // A set of the returned addresses has one element only if the eight callers received the same
    // object, not equal copies.
    EXPECT_EQ(std::set<const std::vector<int>*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(*seen[0], (std::vector<int>{1, 2, 3}));
}
