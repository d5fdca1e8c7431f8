/*
 * Tests how operations announce their state and how a queue orders, holds back and cancels them.
 * One helper logs key-value notices in the order they arrive; the other is an operation that stays
 * executing until the test calls finish(). As the test decides when that operation ends, it can
 * check what the queue holds back meanwhile without sleeping. The queue tests share one path: add
 * operations, wait until the held one has started, inspect or cancel, finish it, then wait for the
 * queue to drain.
 */
#include "foundation/OperationQueue.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using fnd::Operation;
using fnd::OperationQueue;

namespace {

// Records every notice of the four state keys, the will-change ones marked "will".
class NoticeLog {
public:
    void watch(fnd::Object& object) {
        for (const char* key : {"isReady", "isExecuting", "isFinished", "isCancelled"}) {
            // The prior option makes one change arrive as two notices, before and after it, which
            // lets the tests check how changes nest.
            observations_.push_back(object.observe(
                key, fnd::ObservingOptions::prior, [this](fnd::Object&, const fnd::KeyValueChange& change) {
                    std::lock_guard lock(mutex_);
                    notices_.push_back((change.isPrior ? "will " : "did ") + std::string(change.key));
                }));
        }
    }
    std::vector<std::string> notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> notices_;
    // Declared last and so destroyed first: the callbacks capture this, so the log and its mutex
    // have to outlive the observations.
    std::vector<fnd::KeyValueObservation> observations_;
};

// Work that ends later, when the test says so; keeps its own state as asynchronous operations do.
class LaterOperation : public fnd::Subclass<LaterOperation, Operation> {
public:
    static void describe(fnd::ClassBuilder<LaterOperation>& c) { c.name("TestLaterOperation"); }

    void start() override {
        willChangeValueForKey("isExecuting");
        state_ = 1;
        didChangeValueForKey("isExecuting");
        // Taking the mutex after the state change means a waiter that has just read 0 is already
        // asleep when the notice comes; without it the wake-up could be lost.
        std::lock_guard lock(mutex_);
        started_.notify_all();
    }
    // Nests the isExecuting change inside the isFinished one, and a single store switches both
    // getters. Call it after start(), which would otherwise set the state back to 1.
    void finish() {
        willChangeValueForKey("isFinished");
        willChangeValueForKey("isExecuting");
        state_ = 2;
        didChangeValueForKey("isExecuting");
        didChangeValueForKey("isFinished");
    }
    void waitUntilStarted() {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return state_ >= 1; });
    }
    bool isExecuting() const override { return state_ == 1; }
    bool isFinished() const override { return state_ == 2; }
    bool isAsynchronous() const override { return true; }

private:
    std::atomic<int> state_{0};
    std::mutex mutex_;
    std::condition_variable started_;
};

} // namespace

TEST(Operation, StartAnnouncesExecutingThenFinishedInOrder) {
    bool ran = false;
    auto operation = std::make_shared<fnd::BlockOperation>([&] { ran = true; });
    NoticeLog log;
    log.watch(*operation);
    operation->start();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_EQ(log.notices(), (std::vector<std::string>{"will isExecuting", "did isExecuting", "will isFinished",
                                                       "will isExecuting", "did isExecuting", "did isFinished"}));
    EXPECT_THROW(operation->start(), fnd::Exception);
}

TEST(Operation, CancelledBeforeStartFinishesWithoutWorking) {
    bool ran = false;
    auto blocker = std::make_shared<LaterOperation>();
    auto operation = std::make_shared<fnd::BlockOperation>([&] { ran = true; });
    // The blocker is never started, so nothing but the cancel can make the operation ready.
    operation->addDependency(blocker);
    EXPECT_FALSE(operation->isReady());
    NoticeLog log;
    log.watch(*operation);
    operation->cancel();
    operation->cancel(); // no second notice
    EXPECT_TRUE(operation->isReady());
    operation->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(operation->isFinished());
    // No isExecuting notice appears, as the cancelled operation goes straight to finished.
    // Readiness changes inside the cancellation, because cancelling lifts the wait for the
    // dependency.
    EXPECT_EQ(log.notices(), (std::vector<std::string>{"will isCancelled", "will isReady", "did isReady",
                                                       "did isCancelled", "will isFinished", "did isFinished"}));
}

TEST(OperationQueue, DependenciesAndSerialOrder) {
    std::mutex mutex;
    std::vector<std::string> order;
    auto record = [&](std::string name) {
        // The name is copied because the block runs after record() has returned; the mutex and the
        // list are shared by reference.
        return std::make_shared<fnd::BlockOperation>([&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        });
    };
    OperationQueue queue(4);
    auto first = std::make_shared<LaterOperation>();
    auto second = record("second");
    auto third = record("third");
    second->addDependency(first);
    third->addDependency(second);
    // Added in reverse and with four slots, so neither insertion order nor a lack of slots can
    // explain the expected order.
    queue.addOperation(third);
    queue.addOperation(second);
    queue.addOperation(first);
    first->waitUntilStarted();
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(order.empty()); // nothing runs before its dependency finishes
    }
    first->finish();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, AsynchronousOperationKeepsItsSlotUntilItFinishes) {
    OperationQueue queue(1);
    auto later = std::make_shared<LaterOperation>();
    std::atomic<bool> ran{false};
    queue.addOperation(later);
    queue.addOperationWithBlock([&] { ran = true; });
    later->waitUntilStarted();
    EXPECT_EQ(queue.operationCount(), 2u);
    EXPECT_FALSE(ran.load()); // start() has returned, but the only slot is still taken

    later->finish();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran.load());
}

TEST(OperationQueue, CancelAllLetsPendingOperationsFinishUnrun) {
    OperationQueue queue(1);
    auto later = std::make_shared<LaterOperation>();
    std::atomic<int> runs{0};
    queue.addOperation(later);
    for (int i = 0; i < 3; ++i) {
        queue.addOperationWithBlock([&] { ++runs; });
    }
    // Needed before finish(): a start() arriving later would set the state back to 1, and the wait
    // below would not end.
    later->waitUntilStarted();
    queue.cancelAllOperations();
    // Cancelling does not end this operation, whose state depends on start() and finish() alone.
    later->finish();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(later->isCancelled());
}
