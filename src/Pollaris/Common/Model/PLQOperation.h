#pragma once

#include "foundation/Error.h"
#include "foundation/Operation.h"
#include "foundation/RecursiveLock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace pollaris {

inline constexpr std::string_view PLQErrorDomain = "PLQErrorDomain";
// Cancellation and time-out.
inline constexpr long PLQErrorCodeCancelled = 3;

// An asynchronous operation whose work is a block: the block starts the work and the work calls finish (or
// safeFinish) when it is done, from any thread. Every state change is made under a recursive lock, so the block
// may finish while start still holds it.
class PLQOperation : public fnd::Subclass<PLQOperation, fnd::Operation> {
public:
    enum State : int { ready = 0, executing = 1, finished = 2 };
    using StartBlock = std::function<void(PLQOperation&)>;

    PLQOperation();

    // Must be set before the operation starts.
    void setStartBlock(StartBlock block);

    std::shared_ptr<fnd::RecursiveLock> lock() const;
    void setLock(std::shared_ptr<fnd::RecursiveLock> lock);

    int state() const { return state_.load(); }
    // Moves along ready → executing, ready → finished (only when cancelled) and executing → finished; any other
    // request is ignored. The new state's notice goes out first and settles last.
    void setState(int state);

    std::optional<fnd::Error> error() const;
    void setError(std::optional<fnd::Error> error);

    bool isReady() const override;
    bool isExecuting() const override { return state() == executing; }
    bool isFinished() const override { return state() == finished; }
    bool isAsynchronous() const override { return true; }
    bool isConcurrent() const { return true; }

    // A cancelled operation finishes without running its block; one that is not ready does nothing.
    void start() override;
    void finish();
    // Finishes only an executing operation.
    void safeFinish();
    // Keeps an error set before; the first cancellation sets the cancellation error.
    void cancel() override;
    // Finishes an executing operation with the cancellation error, replacing any other.
    void doTimeout();

    std::string description() const override;

    static void describe(fnd::ClassBuilder<PLQOperation>& builder) { builder.name("PLQOperation"); }

private:
    // The lock to hold for one change; a copy, so replacing the lock meanwhile cannot free it.
    std::shared_ptr<fnd::RecursiveLock> currentLock() const;

    mutable std::mutex lockSlotMutex_;
    std::shared_ptr<fnd::RecursiveLock> lock_;
    std::atomic<int> state_{ready};
    std::optional<fnd::Error> error_;
    StartBlock startBlock_;
};

// The error of a cancelled or timed-out operation.
fnd::Error PLQOperationCancelledError();

} // namespace pollaris
