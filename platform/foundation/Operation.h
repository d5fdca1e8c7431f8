#pragma once

#include "foundation/ClassBuilder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

// A unit of work for an OperationQueue. Its state is announced with key-value notices for "isReady",
// "isExecuting", "isFinished" and "isCancelled", which the queue observes; subclasses that keep their own
// state (asynchronous operations) override the readers and send the notices themselves. Readers take no lock.
class Operation : public Subclass<Operation, Object> {
public:
    Operation() = default;
    ~Operation() override;

    // Runs main() between the executing and finished notices; a cancelled operation finishes at once.
    // Raises NSInvalidArgumentException when the operation is not ready, already executing or finished.
    virtual void start();
    virtual void main() {}
    // Marks the operation cancelled (it becomes ready, so a queue lets it finish); no effect once finished.
    virtual void cancel();

    // Every dependency has finished, or the operation is cancelled.
    virtual bool isReady() const;
    virtual bool isExecuting() const { return executing_.load(); }
    virtual bool isFinished() const { return finished_.load(); }
    bool isCancelled() const { return cancelled_.load(); }
    virtual bool isAsynchronous() const { return false; }

    // The operation is not ready until the dependency has finished.
    void addDependency(const std::shared_ptr<Operation>& operation);
    void removeDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    static void describe(ClassBuilder<Operation>& builder);

private:
    bool dependenciesFinished() const;

    struct Dependency {
        std::shared_ptr<Operation> operation;
        KeyValueObservation finished;
    };
    mutable std::mutex dependenciesMutex_;
    std::vector<Dependency> dependencies_;
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
};

// An operation whose work is a function.
class BlockOperation : public Subclass<BlockOperation, Operation> {
public:
    BlockOperation() = default;
    explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}

    void main() override {
        if (block_) {
            block_();
        }
    }

    static void describe(ClassBuilder<BlockOperation>& builder) { builder.name("BlockOperation"); }

private:
    std::function<void()> block_;
};

} // namespace fnd
