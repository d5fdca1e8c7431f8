/*
 * Drives an asynchronous operation through its life: start runs the block, and the operation stays
 * executing until the work calls a finish, a timeout or a cancel ends it. The order of state
 * notices is checked by attaching a recorder before the first transition and comparing its list at
 * the end. Other tests check which error survives, and that a queue holds back a dependent
 * operation until the first one finishes.
 */
#include "Pollaris/Common/Model/PLQOperation.h"

#include "dispatch/Queue.h"
#include "foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pollaris::PLQOperation;

namespace {

// Records "will:key" / "did:key" for every state key, in the order the notices arrive.
class NoticeRecorder {
public:
    // The callback captures this, so a recorder must stay at one address while it observes. With
    // the prior option a change is reported twice, before and after it happens.
    explicit NoticeRecorder(PLQOperation& operation) {
        for (const char* key : {"isReady", "isExecuting", "isFinished", "isCancelled"}) {
            observations_.push_back(operation.observe(
                key, fnd::ObservingOptions::prior, [this](fnd::Object&, const fnd::KeyValueChange& change) {
                    notices.push_back((change.isPrior ? "will:" : "did:") + std::string(change.key));
                }));
        }
    }
    std::vector<std::string> notices;

private:
    // Declared after notices, so the observations are destroyed first, while the list they append
    // to still exists.
    std::vector<fnd::KeyValueObservation> observations_;
};

// Cancel and timeout are both expected to leave this domain and code.
bool isCancellationError(const std::optional<fnd::Error>& error) {
    return error && error->domain() == "PLQErrorDomain" && error->code() == 3;
}

} // namespace

TEST(PLQOperation, StartRunsTheBlockAndTheWorkFinishesIt) {
    auto operation = std::make_shared<PLQOperation>();
    int runs = 0;
    operation->setStartBlock([&](PLQOperation& op) {
        ++runs;
        EXPECT_TRUE(op.isExecuting());
    });
    NoticeRecorder recorder(*operation);
    EXPECT_TRUE(operation->isAsynchronous());

    operation->start();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(operation->isExecuting());
    operation->finish();
    operation->finish(); // a second finish announces nothing
    operation->safeFinish();

    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->error().has_value());
    // Notices nest: isReady changes inside the isExecuting change, and on finishing, isExecuting
    // changes inside isFinished.
    std::vector<std::string> expected{"will:isExecuting", "will:isReady",     "did:isReady",     "did:isExecuting",
                                      "will:isFinished",  "will:isExecuting", "did:isExecuting", "did:isFinished"};
    EXPECT_EQ(recorder.notices, expected);
}

TEST(PLQOperation, CancelledBeforeStartFinishesWithoutRunningTheBlock) {
    auto operation = std::make_shared<PLQOperation>();
    bool ran = false;
    operation->setStartBlock([&](PLQOperation&) { ran = true; });
    NoticeRecorder recorder(*operation);

    operation->cancel();
    auto firstError = operation->error();
    // A foreign error is planted so that a second cancel overwriting it would show. The first
    // error is put back before start for the last check.
    operation->setError(fnd::Error("Other", 1));
    operation->cancel(); // a second cancel changes nothing
    EXPECT_EQ(operation->error()->domain(), "Other");
    operation->setError(firstError);
    operation->start();

    EXPECT_FALSE(ran);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(isCancellationError(operation->error()));
    // There is no isExecuting entry, because a cancelled operation goes straight from ready to
    // finished.
    std::vector<std::string> expected{"will:isCancelled", "did:isCancelled", "will:isFinished",
                                      "will:isReady",     "did:isReady",     "did:isFinished"};
    EXPECT_EQ(recorder.notices, expected);
}

TEST(PLQOperation, FinishOrTimeoutBeforeStartChangesNothing) {
    auto operation = std::make_shared<PLQOperation>();
    operation->finish();
    operation->safeFinish();
    operation->doTimeout();
    EXPECT_EQ(operation->state(), PLQOperation::ready);
    EXPECT_TRUE(operation->isReady());
    EXPECT_FALSE(operation->error().has_value());
}

TEST(PLQOperation, TimeoutReplacesTheWorksErrorAndFinishes) {
    auto operation = std::make_shared<PLQOperation>();
    // The block leaves its own error and does not finish, so the timeout finds an executing
    // operation with code 7 already set.
    operation->setStartBlock([](PLQOperation& op) { op.setError(fnd::Error("Work", 7)); });
    operation->start();
    operation->doTimeout();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(isCancellationError(operation->error()));
}

TEST(PLQOperation, TheBlockMayFinishWhileStartHoldsTheLock) {
    auto operation = std::make_shared<PLQOperation>();
    // The finish comes from inside start(), on the same thread, before the block has returned.
    operation->setStartBlock([](PLQOperation& op) { op.safeFinish(); });
    operation->start();
    EXPECT_TRUE(operation->isFinished());
}

TEST(PLQOperation, AQueueWaitsForWorkThatFinishesOnAnotherThread) {
    auto operation = std::make_shared<PLQOperation>();
    operation->setStartBlock([](PLQOperation& op) {
        // The lambda holds a shared pointer, which keeps the operation alive until the other
        // thread has called finish().
        auto self = std::static_pointer_cast<PLQOperation>(op.self());
        dispatch::Queue::global().async([self] { self->finish(); });
    });
    auto after = std::make_shared<fnd::BlockOperation>([] {});
    after->addDependency(operation);
    {
        fnd::OperationQueue queue;
        queue.addOperation(operation);
        queue.addOperation(after);
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(after->isFinished());
}
