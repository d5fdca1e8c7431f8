/*
 * Runs a block as an operation and sends change notices around each move between its states.
 * start, finish and doTimeout end in setState, which alone changes the state and drops moves that
 * allowed refuses; cancel records only an error and the base class's flag. They share one
 * replaceable lock, and its recursion matters: start holds it while the block runs, and the block
 * may call finish on the same thread.
 */
#include "Pollaris/Common/Model/PLQOperation.h"

#include "foundation/DiagnosticsLog.h"

#include <fmt/format.h>

#include <mutex>

namespace pollaris {
namespace {

std::string_view stateKey(int state) {
    switch (state) {
    case PLQOperation::ready:
        return "isReady";
    case PLQOperation::executing:
        return "isExecuting";
    case PLQOperation::finished:
        return "isFinished";
    default:
        return "state";
    }
}

// Finished falls to the default and so is final. A request for the current state is refused too,
// so a repeated finish sends no second pair of notices.
bool allowed(int from, int to, bool cancelled) {
    switch (from) {
    case PLQOperation::ready:
        return to == PLQOperation::executing || (to == PLQOperation::finished && cancelled);
    case PLQOperation::executing:
        return to == PLQOperation::finished;
    default:
        return false;
    }
}

} // namespace

fnd::Error PLQOperationCancelledError() {
    return fnd::Error(std::string(PLQErrorDomain), PLQErrorCodeCancelled);
}

PLQOperation::PLQOperation() : lock_(std::make_shared<fnd::RecursiveLock>("PLQOperation.lock")) {}

void PLQOperation::setStartBlock(StartBlock block) {
    std::lock_guard guard(*currentLock());
    startBlock_ = std::move(block);
}

std::shared_ptr<fnd::RecursiveLock> PLQOperation::currentLock() const {
    std::lock_guard guard(lockSlotMutex_);
    return lock_;
}

std::shared_ptr<fnd::RecursiveLock> PLQOperation::lock() const {
    return currentLock();
}

void PLQOperation::setLock(std::shared_ptr<fnd::RecursiveLock> lock) {
    // Ignoring null keeps currentLock from returning null, which its callers dereference
    // unchecked.
    if (!lock) {
        return;
    }
    std::lock_guard guard(lockSlotMutex_);
    lock_ = std::move(lock);
}

std::optional<fnd::Error> PLQOperation::error() const {
    // Declared before the guard and so destroyed after it: the mutex outlives its unlock even if
    // setLock replaces it meanwhile.
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    return error_;
}

void PLQOperation::setError(std::optional<fnd::Error> error) {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    error_ = std::move(error);
}

void PLQOperation::setState(int newState) {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    int oldState = state_.load();
    if (!allowed(oldState, newState, isCancelled())) {
        return;
    }
    // The notices nest: a cancelled ready operation announces isFinished, then isReady, changes,
    // and settles isReady, then isFinished.
    willChangeValueForKey(stateKey(newState));
    willChangeValueForKey(stateKey(oldState));
    state_ = newState;
    didChangeValueForKey(stateKey(oldState));
    didChangeValueForKey(stateKey(newState));
}

bool PLQOperation::isReady() const {
    return state() == ready && fnd::Operation::isReady();
}

void PLQOperation::start() {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    // Tested before readiness, so a cancelled operation can finish even while the base class does
    // not yet report it ready.
    if (isCancelled()) {
        finish();
        return;
    }
    if (!isReady()) {
        return;
    }
    setState(executing);
    fnd::DiagnosticsLog::debug("{} start", description());
    if (startBlock_) {
        // A copy: the block may replace itself while it runs.
        StartBlock block = startBlock_;
        block(*this);
    }
}

void PLQOperation::finish() {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    fnd::DiagnosticsLog::debug("{} finish: {}", description(),
                               error_ ? error_->localizedDescription() : std::string("OK"));
    setState(finished);
}

void PLQOperation::safeFinish() {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    if (state() == executing) {
        finish();
    }
}

void PLQOperation::cancel() {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    if (isFinished() || isCancelled()) {
        return;
    }
    // Set before the base class announces the cancellation, so its observers can already read the
    // error. The state stays as it is: an executing operation still has to finish.
    if (!error_) {
        error_ = PLQOperationCancelledError();
    }
    // The base class announces "isCancelled" around the change.
    fnd::Operation::cancel();
}

void PLQOperation::doTimeout() {
    auto lock = currentLock();
    std::lock_guard guard(*lock);
    // A time-out that comes after the finish must not replace the error of the completed work.
    if (state() != executing) {
        return;
    }
    error_ = PLQOperationCancelledError();
    finish();
}

std::string PLQOperation::description() const {
    return fmt::format("<PLQOperation: {}>", static_cast<const void*>(this));
}

} // namespace pollaris
