#pragma once

#include "foundation/Operation.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace fnd {

// Starts operations on its own worker threads, in the order they were added, as soon as each is ready and
// fewer than the maximum are running. An operation counts as running from its start until it announces that
// it finished, so asynchronous operations keep their slot after start() returns.
class OperationQueue {
public:
    explicit OperationQueue(std::size_t maxConcurrentOperationCount = defaultMaxConcurrentOperationCount());
    // Waits for the start() calls in progress; operations not yet started are dropped.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    static std::size_t defaultMaxConcurrentOperationCount();

    // Raises NSInvalidArgumentException for a finished operation.
    void addOperation(std::shared_ptr<Operation> operation);
    void addOperationWithBlock(std::function<void()> block);
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    // The operations not yet finished, in order.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const { return operations().size(); }

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace fnd
