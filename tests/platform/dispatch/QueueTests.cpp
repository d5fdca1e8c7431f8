/*
 * Tests the ordering, blocking and identity rules of the main, global and serial queues. Work
 * started on pool threads usually reports back through the main queue or an atomic, while the test
 * thread pumps the main queue with runMainUntil, drainMain or runMainLoop. Without that pumping,
 * blocks sent to the main queue would not run and pool threads waiting on them would stay blocked.
 * Plain containers are shared without a lock where a single queue is the one place that touches
 * them.
 */
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Upper limit for waits that normally end much sooner; it turns a hang into a failed assertion.
constexpr dispatch::Seconds patience = 10s;
}

TEST(MainQueue, RunsItemsInOrderOnTheMainThread) {
    std::vector<int> order;
    std::atomic<bool> allOnMain = true;
    // Queued from a pool thread, so the main queue is the only thing ordering them.
    dispatch::Queue::global().async([&] {
        for (int i = 0; i < 50; ++i) {
            // The index is copied because the loop moves on before the block runs. The vector
            // needs no lock, since both the appends and the size check in the wait happen on the
            // main thread.
            dispatch::Queue::main().async([&, i] {
                allOnMain = allOnMain && dispatch::isMainThread() && dispatch::currentQueueLabel() == "main";
                order.push_back(i);
            });
        }
    });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return order.size() == 50; }, patience));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(allOnMain);
}

// One drain runs just the items that were queued when it began. The first handles two and leaves
// the block queued by the first item for the second drain, which handles one; the third finds
// nothing.
TEST(MainQueue, WorkQueuedFromTheMainThreadRunsOnALaterTurn) {
    std::vector<std::string> log;
    dispatch::Queue::main().async([&] {
        log.push_back("first");
        dispatch::Queue::main().async([&] { log.push_back("queued by first"); });
        log.push_back("first done");
    });
    dispatch::Queue::main().async([&] { log.push_back("second"); });
    EXPECT_TRUE(log.empty()) << "async from the main thread never runs inline";

    EXPECT_EQ(dispatch::drainMain(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first done", "second"}));
    EXPECT_EQ(dispatch::drainMain(), 1u);
    EXPECT_EQ(log.back(), "queued by first");
    EXPECT_EQ(dispatch::drainMain(), 0u);
}

TEST(MainQueue, SyncRunsInlineOnTheMainThreadAndWaitsFromOthers) {
    // The main thread cannot wait for itself, so sync has to run the block in place here.
    int inline_ = dispatch::Queue::main().sync([] { return 7; });
    EXPECT_EQ(inline_, 7);

    std::atomic<bool> ranOnMain = false;
    std::atomic<bool> returned = false;
    dispatch::Queue::global().async([&] {
        // Blocks the pool thread until the main thread, busy in runMainUntil below, gets to the
        // block.
        dispatch::Queue::main().sync([&] { ranOnMain = dispatch::isMainThread(); });
        returned = true;
    });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return returned.load(); }, patience));
    EXPECT_TRUE(ranOnMain);
}

// Squares are computed on pool threads and collected on the main queue, where the third result
// stops the loop. Pool threads may finish in any order, so the results are sorted before being
// compared with 0, 1, 4.
TEST(MainLoop, RunsUntilStoppedFromQueuedWork) {
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) {
        dispatch::Queue::global(dispatch::QoS::utility).async([&results, i] {
            int square = i * i;
            dispatch::Queue::main().async([&results, square] {
                results.push_back(square);
                if (results.size() == 3) {
                    dispatch::stopMainLoop();
                }
            });
        });
    }
    dispatch::runMainLoop();
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4}));
}

// A stop requested while no loop is running is remembered: the next loop returns without taking
// the queued block. The block is not lost, and the following drain runs it.
TEST(MainLoop, StopRequestedBeforeTheLoopEndsItBeforeAnyWork) {
    bool ran = false;
    dispatch::stopMainLoop();
    dispatch::Queue::main().async([&] { ran = true; });
    dispatch::runMainLoop();
    EXPECT_FALSE(ran);
    EXPECT_EQ(dispatch::drainMain(), 1u);
    EXPECT_TRUE(ran);
}

// Eight threads send 200 items apiece, mixing sync and async, for 1600 in total. Two properties
// are checked: no two items overlap, and items from one thread run in the order they were sent.
// Nothing is required of the order between threads.
TEST(SerialQueue, KeepsFifoOrderAndExclusionUnderContention) {
    constexpr int threads = 8;
    constexpr int perThread = 200;
    dispatch::Queue queue("contended", dispatch::QoS::userInitiated);
    std::vector<std::pair<int, int>> seen; // touched only by the queue's work
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;

    auto body = [&](int thread, int seq) {
        // A nonzero count on entry means that another item is still between the increment and the
        // decrement.
        if (inside.fetch_add(1) != 0) {
            overlapped = true;
        }
        seen.emplace_back(thread, seq);
        inside.fetch_sub(1);
    };
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Every fourth item waits for its turn: it must keep its place among its thread's asyncs.
                if (i % 4 == 3) {
                    queue.sync([&] { body(t, i); });
                } else {
                    // Copies the thread and item numbers, because the block may run after the loop
                    // has moved on. The sync branch can use references, as it does not return
                    // before its block has run.
                    queue.async([&, t, i] { body(t, i); });
                }
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    // The senders are joined, so this sync is queued behind everything they sent: it waits for the
    // remaining items and then counts them.
    auto total = queue.sync([&] { return seen.size(); });

    EXPECT_EQ(total, static_cast<std::size_t>(threads * perThread));
    EXPECT_FALSE(overlapped);
    // Holds the sequence number expected next from each thread. After items 0 and 1 of thread 3,
    // for example, entry 3 is 2, and anything but 2 from that thread fails.
    std::vector<int> next(threads, 0);
    for (auto [thread, seq] : seen) {
        ASSERT_EQ(seq, next[thread]) << "thread " << thread;
        ++next[thread];
    }
}

TEST(SerialQueue, SyncFromManyPoolThreadsDoesNotDeadlock) {
    // More callers than pool cores, all blocked in sync at once: none may hold a pool thread the queue needs.
    dispatch::Queue queue("shared state");
    queue.async([] {});
    std::atomic<int> done = 0;
    int counter = 0;
    for (int i = 0; i < 64; ++i) {
        dispatch::Queue::global().async([&] {
            // The counter is a plain integer; the serial queue is what keeps the 64 increments
            // apart, and the final read goes through the queue too.
            queue.sync([&] { ++counter; });
            ++done;
        });
    }
    ASSERT_TRUE(dispatch::runMainUntil([&] { return done.load() == 64; }, patience));
    EXPECT_EQ(queue.sync([&] { return counter; }), 64);
}

TEST(SerialQueue, SyncFromAnotherQueueWaitsForEarlierWork) {
    dispatch::Queue first("first");
    dispatch::Queue second("second");
    std::vector<std::string> log; // only touched from `second`
    second.async([&] { log.push_back("earlier"); });
    // Nested sync calls on two queues: the inner block runs behind the item already queued on the
    // second queue, and the current label is that of the innermost queue.
    std::string label = first.sync([&] {
        return second.sync([&] {
            log.push_back("sync");
            return dispatch::currentQueueLabel();
        });
    });
    EXPECT_EQ(label, "second");
    EXPECT_EQ(second.sync([&] { return log; }), (std::vector<std::string>{"earlier", "sync"}));
}

TEST(Queue, LabelsAndCurrentLabel) {
    const struct {
        dispatch::Queue queue;
        std::string label;
    } cases[] = {
        {dispatch::Queue("brivant.worker", dispatch::QoS::background), "brivant.worker"},
        {dispatch::Queue::global(dispatch::QoS::userInteractive), "global.userInteractive"},
        {dispatch::Queue::global(), "global.default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.queue.label(), c.label);
        std::atomic<bool> done = false;
        std::string seen;
        std::optional<dispatch::Queue> current;
        c.queue.async([&] {
            seen = dispatch::currentQueueLabel();
            current = dispatch::Queue::current();
            // Set last, so the label and the queue stored above are complete when the waiting
            // thread sees the flag.
            done = true;
        });
        ASSERT_TRUE(dispatch::runMainUntil([&] { return done.load(); }, patience));
        EXPECT_EQ(seen, c.label);
        EXPECT_TRUE(current == c.queue);
    }
    EXPECT_TRUE(dispatch::Queue::current() == dispatch::Queue::main());
    std::optional<dispatch::Queue> elsewhere = dispatch::Queue::main();
    // A plain thread belongs to no queue, so current() returns nothing. The variable starts out
    // holding the main queue, so an empty result must come from the thread's assignment.
    std::thread([&] { elsewhere = dispatch::Queue::current(); }).join();
    EXPECT_FALSE(elsewhere.has_value());
    // Global queues of the same class compare equal, whereas two queues created with the same
    // label are distinct: equality does not follow the label.
    EXPECT_EQ(dispatch::Queue::global(dispatch::QoS::utility), dispatch::Queue::global(dispatch::QoS::utility));
    EXPECT_FALSE(dispatch::Queue("a") == dispatch::Queue("a"));
    EXPECT_EQ(dispatch::currentQueueLabel(), "main");
}
