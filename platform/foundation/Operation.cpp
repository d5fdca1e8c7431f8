/*
 * Carries an operation from waiting through executing to finished and announces each step with
 * key-value notices. start() drives the whole run on the calling thread, while cancel() and the
 * dependency methods affect when the operation counts as ready. A dependent observes "isFinished"
 * on each dependency and answers with an "isReady" notice of its own, which is how the end of one
 * operation reaches whatever waits for the next. Notices are sent with the dependency mutex
 * released, because their handlers may call isReady(), which locks it.
 */
#include "foundation/Operation.h"

#include "foundation/Exception.h"

#include <algorithm>

namespace fnd {

Operation::~Operation() = default;

// The names equal the keys used in the notices, so an observer that asks for old or new values
// gets them through key-value coding.
void Operation::describe(ClassBuilder<Operation>& builder) {
    builder.name("Operation")
        .readOnly("isReady", &Operation::isReady)
        .readOnly("isExecuting", &Operation::isExecuting)
        .readOnly("isFinished", &Operation::isFinished)
        .readOnly("isCancelled", &Operation::isCancelled)
        .readOnly("isAsynchronous", &Operation::isAsynchronous);
}

void Operation::start() {
    if (isExecuting() || isFinished()) {
        Exception::raise(ExceptionName::invalidArgument, "the operation is already executing or finished");
    }
    // A cancelled operation skips main() and the executing notices and sends only the finished
    // ones.
    if (!isCancelled()) {
        if (!isReady()) {
            Exception::raise(ExceptionName::invalidArgument, "the operation is not yet ready to execute");
        }
        willChangeValueForKey("isExecuting");
        executing_ = true;
        didChangeValueForKey("isExecuting");
        main();
    }
    // The new state is announced first and settles last.
    bool wasExecuting = executing_.load();
    willChangeValueForKey("isFinished");
    if (wasExecuting) {
        willChangeValueForKey("isExecuting");
    }
    // Both flags change before either did-change notice, so a handler of one key already sees the
    // settled value of the other.
    executing_ = false;
    finished_ = true;
    if (wasExecuting) {
        didChangeValueForKey("isExecuting");
    }
    didChangeValueForKey("isFinished");
}

// Only sets the flag and announces it; a main() already running goes on unless it checks
// isCancelled() itself.
void Operation::cancel() {
    if (isFinished() || isCancelled()) {
        return;
    }
    // Has to be worked out before the flag is set, since isReady() is true from then on. With no
    // unfinished dependency the operation was ready already, and no "isReady" notice is sent.
    bool becomesReady = !dependenciesFinished();
    willChangeValueForKey("isCancelled");
    if (becomesReady) {
        willChangeValueForKey("isReady");
    }
    cancelled_ = true;
    if (becomesReady) {
        didChangeValueForKey("isReady");
    }
    didChangeValueForKey("isCancelled");
}

// True for an empty list. isFinished() runs under the mutex here, so an override must not call
// this operation's dependency methods.
bool Operation::dependenciesFinished() const {
    std::lock_guard lock(dependenciesMutex_);
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const Dependency& d) { return d.operation->isFinished(); });
}

bool Operation::isReady() const {
    return isCancelled() || dependenciesFinished();
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation || operation.get() == this) {
        Exception::raise(ExceptionName::invalidArgument, "an operation cannot depend on itself or on nothing");
    }
    // A strong pointer would form a cycle: this operation owns the dependency, whose observer list
    // owns the handler.
    std::weak_ptr<Operation> weakSelf = std::static_pointer_cast<Operation>(self());
    auto observation = operation->observe("isFinished", ObservingOptions::none, [weakSelf](Object&, const auto&) {
        if (auto dependent = weakSelf.lock()) {
            // Readiness may have changed already, so the pair only prompts observers to call
            // isReady() again. With two dependencies, the first to finish sends a notice while
            // isReady() is still false.
            dependent->willChangeValueForKey("isReady");
            dependent->didChangeValueForKey("isReady");
        }
    });
    willChangeValueForKey("isReady");
    {
        std::lock_guard lock(dependenciesMutex_);
        dependencies_.push_back({operation, std::move(observation)});
    }
    didChangeValueForKey("isReady");
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation) {
    // Declared outside the locked block so that the removed entries end their observations, and
    // perhaps free their operations, after the mutex is released.
    std::vector<Dependency> removed;
    willChangeValueForKey("isReady");
    {
        std::lock_guard lock(dependenciesMutex_);
        std::vector<Dependency> kept;
        for (Dependency& dependency : dependencies_) {
            (dependency.operation == operation ? removed : kept).push_back(std::move(dependency));
        }
        dependencies_ = std::move(kept);
    }
    didChangeValueForKey("isReady");
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard lock(dependenciesMutex_);
    std::vector<std::shared_ptr<Operation>> operations;
    for (const auto& dependency : dependencies_) {
        operations.push_back(dependency.operation);
    }
    return operations;
}

} // namespace fnd
