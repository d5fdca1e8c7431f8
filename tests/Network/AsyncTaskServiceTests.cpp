/*
 * Checks how tasks travel from a typed perform call through the type-erased service layer and back
 * to a typed answer on the right queue. An echo service with switches for failure, wrong answer
 * type and delayed answer stands in for real services, and a delivery recorder notes the result,
 * queue label and thread of each completion. The test thread serves the main queue, so answers
 * sent there arrive only while a test runs the main loop. The tests cover the completion form, the
 * publisher form, and an executor that answers without any queue.
 */
#include "Network/AsyncTaskService.h"

#include "Network/PDFAsyncTaskService.h"
#include "Network/PDFTasks.h"
#include "Network/URLAsyncTask.h"
#include "dispatch/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using brivant::AnyTaskCompletion;
using brivant::AnyTaskResult;
using brivant::AsyncTask;
using brivant::AsyncTaskService;
using brivant::PDFAppOption;
using brivant::PDFAsyncTaskService;
using brivant::PDFListAppsTask;
using brivant::Session;
using brivant::TaskResult;

namespace {
// Upper limit for one wait; a wait ends as soon as its condition holds, so a generous value does
// not slow down passing tests.
constexpr auto patience = 10s;

// A task whose response is its input text, upper-cased by the service.
class EchoTask : public AsyncTask {
public:
    using Response = std::string;
    using Input = std::string;
    explicit EchoTask(std::string text) : text_(std::move(text)) {}
    const Input& input() const { return text_; }

private:
    std::string text_;
};

// Answers an EchoTask through notify on the queue it is given, counting runs and recording that queue.
class EchoService : public AsyncTaskService {
public:
    // Atomic because perform may run on another thread than the one that reads the count.
    std::atomic<int> runs = 0;
    // Takes precedence over answerWithWrongType when both are set.
    std::optional<fnd::Error> failure;
    bool answerWithWrongType = false;
    // Holds the answer back until release().
    bool hold = false;
    // Filled only when hold is set and perform has run, so release() must come after both.
    std::function<void()> held;
    std::mutex mutex;
    std::string respondOnLabel;

    bool canPerform(const AsyncTask& task) const override { return dynamic_cast<const EchoTask*>(&task) != nullptr; }

    // Picks one outcome in the order failure, wrong type, upper-cased text, and then either sends
    // it through notify or parks it for release().
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session>, dispatch::Queue respondOn,
                         AnyTaskCompletion completion) override {
        ++runs;
        {
            // The label is written on the thread that called perform, which in one test is not the
            // test thread.
            std::lock_guard lock(mutex);
            respondOnLabel = respondOn.label();
        }
        AnyTaskResult result;
        if (failure) {
            result = std::unexpected(*failure);
        } else if (answerWithWrongType) {
            // An int where the caller expects a string; the erased result can carry it, so the
            // mismatch shows up only when the typed layer unwraps the answer.
            result = 42;
        } else {
            // The cast is unchecked, so this service must be given an EchoTask, the type that
            // canPerform tests for.
            std::string text = static_cast<const EchoTask&>(*task).input();
            for (char& c : text) {
                // The inner cast keeps characters with a negative char value in the range that
                // toupper accepts.
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            result = text;
        }
        if (hold) {
            // Captures copies, because the closure runs after this call has returned and its
            // parameters are gone.
            held = [result, respondOn, completion] { notify(result, respondOn, completion); };
            return;
        }
        notify(std::move(result), respondOn, std::move(completion));
    }
    void release() { held(); }
};

// Where and what one completion delivered; filled from any thread.
template <class Response> struct Delivery {
    std::mutex mutex;
    std::vector<TaskResult<Response>> results;
    std::vector<std::string> queueLabels;
    std::vector<bool> onMainThread;

    // The returned closure points back at this object, so a Delivery has to outlive each
    // completion that may still arrive.
    brivant::TaskCompletion<Response> completion() {
        return [this](TaskResult<Response> result) {
            std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            queueLabels.push_back(dispatch::currentQueueLabel());
            onMainThread.push_back(dispatch::isMainThread());
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return results.size();
    }
    bool awaitCount(std::size_t n) {
        // Runs the main loop on the test thread while it waits, which is what lets answers on the
        // main queue be delivered. The count is read under the lock since other queues may be
        // adding to it.
        return dispatch::runMainUntil([&] { return count() >= n; }, patience);
    }
};

const std::vector<PDFAppOption> inAppOnly{brivant::PDFInApp{}};
} // namespace

// The answer depends on the exact kind of task: the viewer task is refused even though it also
// concerns PDFs, and so is a URL task that fetches a PDF.
TEST(PDFAsyncTaskService, AcceptsOnlyTheListOfApps) {
    PDFAsyncTaskService service;
    EXPECT_TRUE(service.canPerform(PDFListAppsTask()));
    EXPECT_FALSE(service.canPerform(brivant::PDFViewerTask({"/tmp/a.pdf", "files"})));
    EXPECT_FALSE(service.canPerform(EchoTask("x")));
    auto urlTask = brivant::URLAsyncTask<fnd::Data>::build(
        *fnd::URL::parse("https://example.com/a.pdf"), brivant::HTTPMethod::GET, std::nullopt, nullptr, std::nullopt,
        {}, false, [](const fnd::Data& data) { return TaskResult<fnd::Data>(data); });
    EXPECT_FALSE(service.canPerform(urlTask));
}

TEST(PDFAsyncTaskService, AnswersInAppAfterPerformHasReturnedOnTheNamedQueue) {
    auto service = std::make_shared<PDFAsyncTaskService>();
    Delivery<std::vector<PDFAppOption>> onMain;
    // The test thread serves the main queue, so an answer given inside perform would already be recorded.
    service->perform(PDFListAppsTask(), nullptr, dispatch::Queue::main(), onMain.completion());
    EXPECT_EQ(onMain.count(), 0u);
    ASSERT_TRUE(onMain.awaitCount(1));
    EXPECT_EQ(onMain.results[0], inAppOnly);

    // A second run with a named serial queue shows that the answer follows the queue argument and
    // is not tied to the main queue.
    dispatch::Queue serial("test.pdf.respond");
    Delivery<std::vector<PDFAppOption>> onSerial;
    service->perform(PDFListAppsTask(), nullptr, serial, onSerial.completion());
    ASSERT_TRUE(onSerial.awaitCount(1));
    EXPECT_EQ(onSerial.results[0], inAppOnly);
    EXPECT_EQ(onSerial.queueLabels[0], "test.pdf.respond");
}

TEST(AsyncTaskService, CompletionFormCalledFromABackgroundThreadAnswersOnTheMainQueue) {
    auto service = std::make_shared<EchoService>();
    Delivery<std::string> delivery;
    // This overload takes no queue. Called from a background thread, it must still pick the main
    // queue and not the caller's thread.
    std::thread caller([&] { service->perform(EchoTask("hello"), nullptr, delivery.completion()); });
    // After the join perform has returned, so the answer no longer depends on the calling thread
    // being alive.
    caller.join();
    ASSERT_TRUE(delivery.awaitCount(1));
    EXPECT_EQ(delivery.results[0], "HELLO");
    EXPECT_TRUE(delivery.onMainThread[0]);
    EXPECT_EQ(service->respondOnLabel, dispatch::Queue::main().label());
}

TEST(AsyncTaskService, PublisherStartsAtOnceRunsOnceAndAnswersFromTheBackgroundQueue) {
    auto service = std::make_shared<EchoService>();
    // Holding the answer back guarantees that both subscribers are attached before it arrives.
    service->hold = true;
    auto publisher = service->perform(EchoTask("once"), nullptr);
    EXPECT_EQ(service->runs, 1); // no subscriber yet

    std::mutex mutex;
    std::vector<std::string> values;
    std::vector<std::string> labels;
    int finished = 0;
    auto subscribe = [&] {
        return publisher.sink(
            [&](const rx::Completion<fnd::Error>& completion) {
                std::lock_guard lock(mutex);
                // A failure adds nothing, so the wait for two finishes below would then run out
                // instead of passing.
                finished += completion.isFinished() ? 1 : 0;
            },
            [&](const std::string& value) {
                std::lock_guard lock(mutex);
                values.push_back(value);
                labels.push_back(dispatch::currentQueueLabel());
            });
    };
    auto first = subscribe();
    auto second = subscribe();
    service->release();
    // Waiting for both completions means that no further values are expected, which is why the
    // lists are read without the lock afterwards.
    ASSERT_TRUE(dispatch::runMainUntil(
        [&] {
            std::lock_guard lock(mutex);
            return finished == 2;
        },
        patience));
    // Still one run with two subscribers: they share a single answer, and subscribing does not
    // start the task again.
    EXPECT_EQ(service->runs, 1);
    EXPECT_EQ(values, (std::vector<std::string>{"ONCE", "ONCE"}));
    // The expected label is asked from the background queue itself, so the test does not depend on
    // its actual text.
    const std::string background = dispatch::Queue::global(dispatch::QoS::background).label();
    EXPECT_EQ(labels, (std::vector<std::string>{background, background}));
}

TEST(AsyncTaskService, PublisherFailsWithTheServiceError) {
    auto service = std::make_shared<EchoService>();
    service->failure = fnd::URLError::make(fnd::URLError::timedOut, "slow");
    std::atomic<bool> done = false;
    std::optional<fnd::Error> failure;
    auto subscription = service->perform(EchoTask("x"), nullptr)
                            .sink(
                                [&](const rx::Completion<fnd::Error>& completion) {
                                    failure = completion.failure;
                                    // Set after the failure is stored; the waiting thread reads
                                    // failure only once it has seen this flag.
                                    done = true;
                                },
                                [](const std::string&) { ADD_FAILURE() << "no value expected"; });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return done.load(); }, patience));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), fnd::URLError::timedOut);
    EXPECT_EQ(failure->localizedDescription(), "slow");
}

TEST(AsyncTaskService, NotifyDeliversAFailureUnchangedOnTheQueue) {
    // Domain, code and user info are all set, so the loss or rewriting of one of them on the way
    // would show.
    fnd::Error error = fnd::Error("Test.Domain", 7, {{"k", "v"}});
    dispatch::Queue queue("test.notify");
    std::optional<AnyTaskResult> received;
    std::string label;
    std::atomic<bool> done = false;
    AsyncTaskService::notify(std::unexpected(error), queue, [&](AnyTaskResult result) {
        received = std::move(result);
        label = dispatch::currentQueueLabel();
        // Last on purpose: the result and the label must be in place before the test thread stops
        // waiting.
        done = true;
    });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return done.load(); }, patience));
    ASSERT_FALSE(*received);
    EXPECT_EQ(received->error().domain(), "Test.Domain");
    EXPECT_EQ(received->error().code(), 7);
    EXPECT_EQ(received->error().userInfo(), error.userInfo());
    EXPECT_EQ(label, "test.notify");
}

// The service answers 42 to a caller expecting a string. The caller still gets exactly one
// completion, holding an error from the task layer's own domain, so a mismatch does not leave it
// waiting.
TEST(AsyncTaskService, AnswerOfAnotherTypeReachesATypedCallerAsAnError) {
    auto service = std::make_shared<EchoService>();
    service->answerWithWrongType = true;
    Delivery<std::string> delivery;
    service->perform(EchoTask("x"), nullptr, delivery.completion());
    ASSERT_TRUE(delivery.awaitCount(1));
    ASSERT_FALSE(delivery.results[0]);
    EXPECT_EQ(delivery.results[0].error().domain(), "BrivantCore.AsyncTaskError");
}

namespace {
// An executor that answers inside perform, on the calling thread, as step services do when no service can run a task.
class InlineExecutor : public brivant::TaskExecutor {
public:
    void performErased(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session>,
                       AnyTaskCompletion completion) override {
        // Calls back before returning and on the same thread, the opposite of notify, which goes
        // through a queue.
        completion(AnyTaskResult(static_cast<const EchoTask&>(*task).input() + "!"));
    }
};
} // namespace

// The executor overrides just the erased completion form, so a working publisher shows that the
// base class builds it on top of that form.
TEST(TaskExecutor, DefaultPublisherGoesThroughTheCompletionForm) {
    InlineExecutor executor;
    auto publisher = executor.perform(EchoTask("now"), nullptr);
    std::vector<std::string> values;
    bool finished = false;
    // Already answered: the value arrives during subscription, with no queue involved.
    auto subscription = publisher.sink([&](const rx::Completion<fnd::Error>& c) { finished = c.isFinished(); },
                                       [&](const std::string& value) { values.push_back(value); });
    // Checked without running the main loop; a delivery that took a detour over a queue would not
    // be here yet.
    EXPECT_EQ(values, std::vector<std::string>{"now!"});
    EXPECT_TRUE(finished);
}
