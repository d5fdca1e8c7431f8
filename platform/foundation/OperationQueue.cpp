/*
 * Runs operations on worker threads that are created on demand and share one state block. Adding
 * an operation, or a notice that it became ready or finished, leads to a reconcile pass, which
 * retires finished items, frees their slots and hands ready ones to the workers. A worker calls
 * start() with the mutex released, since the notices sent from there come back into reconcile on
 * the same thread. The queue and its workers own the state, while the notice handlers hold it
 * weakly.
 */
#include "foundation/OperationQueue.h"

#include "foundation/DiagnosticsLog.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace fnd {

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    struct Item {
        std::shared_ptr<Operation> operation;
        KeyValueObservation finished;
        KeyValueObservation ready;
        bool started = false;
    };

    // A maximum of 0 is raised to 1, as otherwise no operation would ever start.
    explicit State(std::size_t max) : maxRunning(std::max<std::size_t>(1, max)) {}

    // Drops finished operations and hands ready ones to the workers; called with the mutex held.
    void reconcile() {
        if (stopping) {
            return;
        }
        for (auto it = items.begin(); it != items.end();) {
            if (it->operation->isFinished()) {
                // An item can finish without having been started by this queue, for example when
                // someone called start() directly; it took no slot, so it gives none back.
                running -= it->started ? 1 : 0;
                retired.push_back(std::move(*it)); // observations end outside the lock
                it = items.erase(it);
            } else {
                ++it;
            }
        }
        // Items are tried in the order they were added, but one that is not ready does not hold up
        // the rest. With two slots and A not ready, B and C start and D waits; if A is ready when
        // B finishes, A gets the slot before D.
        for (auto& item : items) {
            if (running >= maxRunning) {
                break;
            }
            if (!item.started && item.operation->isReady()) {
                item.started = true;
                ++running;
                toStart.push_back(item.operation);
                if (idleWorkers == 0 && workers.size() < maxRunning) {
                    // The new thread blocks on the mutex until this pass is over, then finds the
                    // operation in toStart. Its shared pointer keeps the state alive while it
                    // runs.
                    workers.emplace_back([self = shared_from_this()] { self->work(); });
                } else {
                    workAvailable.notify_one();
                }
            }
        }
        if (items.empty()) {
            changed.notify_all();
        }
    }

    // Takes the mutex itself, so the caller must not hold it. The retired items are destroyed at
    // the end, after unlocking, because that ends their observations and may run an operation's
    // destructor.
    void reconcileLocked() {
        std::vector<Item> done;
        {
            std::lock_guard lock(mutex);
            reconcile();
            done.swap(retired);
        }
    }

    void work() {
        std::unique_lock lock(mutex);
        while (true) {
            ++idleWorkers;
            // The condition is tested before sleeping, so work queued before this thread got here
            // is not missed.
            workAvailable.wait(lock, [&] { return stopping || !toStart.empty(); });
            --idleWorkers;
            if (stopping) {
                return;
            }
            auto operation = std::move(toStart.front());
            toStart.pop_front();
            lock.unlock();
            try {
                operation->start();
            } catch (const Exception& exception) {
                // An exception from start() is logged here so that it does not end the thread, and
                // the worker goes on to the next operation.
                DiagnosticsLog::error("operation {} failed to start: {}", operation->description(), exception.reason());
            }
            lock.lock();
        }
    }

    const std::size_t maxRunning;
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable changed;
    std::vector<Item> items;
    std::vector<Item> retired;
    std::deque<std::shared_ptr<Operation>> toStart;
    std::vector<std::thread> workers;
    // Counts items from the moment they are handed over, including those still waiting in toStart.
    std::size_t running = 0;
    std::size_t idleWorkers = 0;
    bool stopping = false;
};

OperationQueue::OperationQueue(std::size_t maxConcurrentOperationCount)
    : state_(std::make_shared<State>(maxConcurrentOperationCount)) {}

OperationQueue::~OperationQueue() {
    std::vector<State::Item> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->items);
        // The threads are taken out so that they can be joined without the mutex, which each
        // worker needs to wake up and see the stop flag.
        workers.swap(state_->workers);
        state_->toStart.clear();
    }
    state_->workAvailable.notify_all();
    for (auto& worker : workers) {
        worker.join();
    }
}

std::size_t OperationQueue::defaultMaxConcurrentOperationCount() {
    // hardware_concurrency() may return 0 when the count is unknown; 0 or 1 gives 2, and 8 gives
    // 8.
    return std::max(2u, std::thread::hardware_concurrency());
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation || operation->isFinished()) {
        Exception::raise(ExceptionName::invalidArgument, "a finished operation cannot be added to a queue");
    }
    // A strong pointer in the handler would form a cycle, from the state through its item and the
    // operation's observers back to the state.
    std::weak_ptr<State> weakState = state_;
    auto onChange = [weakState](Object&, const KeyValueChange&) {
        if (auto state = weakState.lock()) {
            state->reconcileLocked();
        }
    };
    State::Item item{operation, operation->observe("isFinished", ObservingOptions::none, onChange),
                     operation->observe("isReady", ObservingOptions::none, onChange)};
    {
        std::lock_guard lock(state_->mutex);
        state_->items.push_back(std::move(item));
    }
    // An operation that is ready from the start sends no notice, so this pass is what starts it.
    // It also catches changes made between observing and adding the item.
    state_->reconcileLocked();
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::cancelAllOperations() {
    // Walks a copy, because cancel() can send notices that lock the mutex on this thread.
    // Operations not yet started stay in the queue until a worker runs start(), which finishes
    // them without main().
    for (const auto& operation : operations()) {
        operation->cancel();
    }
}

// Returns at once for an empty queue. It must not be called from an operation of this same queue,
// whose own item would keep the list from becoming empty.
void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->items.empty(); });
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> operations;
    for (const auto& item : state_->items) {
        operations.push_back(item.operation);
    }
    return operations;
}

} // namespace fnd
