/*
 * Checks on which queue, and when, a pipeline subscribes and delivers. Work starts on the test
 * thread or on other queues, and the test then runs the main queue itself, through runMainUntil or
 * drainMain, because nothing queued there is delivered otherwise. Expectations on results
 * therefore come after such a call, and a timeout stops the test through ASSERT before it reads
 * them. The debounce test replaces real time with a manual clock.
 */
#include "Recorder.h"

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "dispatch/Semaphore.h"
#include "reactive/Deferred.h"
#include "reactive/Future.h"
#include "reactive/Just.h"
#include "reactive/PassthroughSubject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <string>

using namespace std::chrono_literals;

TEST(ReceiveOn, DeliversOnTheQueueInOrderOnALaterTurn) {
    rx::PassthroughSubject<int, TestError> subject;
    std::vector<std::string> labels;
    // The label is recorded below receiveOn, so it names the queue that delivers and not the one
    // that sends.
    Recorder<int, TestError> recorder(
        subject.receiveOn(dispatch::Queue::main())
            .handleEvents({
                .receiveOutput = [&](int) { labels.push_back(dispatch::currentQueueLabel()); },
            }));
    // The block holds its own copy of the subject, which reaches the same subscribers as the
    // original.
    dispatch::Queue::global().async([subject] {
        for (int i = 0; i < 20; ++i) {
            subject.send(i);
        }
        subject.sendCompletion({});
    });
    // The Recorder needs no lock here: its sink runs on the main queue, which this same thread is
    // running while it polls the condition.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return recorder.completion.has_value(); }, 10s));
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(recorder.values, expected);
    EXPECT_EQ(labels, std::vector<std::string>(20, "main"));

    // From the main thread itself the value still waits for the queue's next turn.
    rx::PassthroughSubject<int, TestError> local;
    Recorder<int, TestError> later(local.receiveOn(dispatch::Queue::main()));
    local.send(1);
    EXPECT_TRUE(later.values.empty());
    dispatch::drainMain();
    EXPECT_EQ(later.values, std::vector<int>{1});
}

TEST(ReceiveOn, KeepsOrderOnAConcurrentQueue) {
    rx::PassthroughSubject<int, TestError> subject;
    std::vector<int> values; // written one call at a time by the pipeline
    std::atomic<bool> done = false;
    // The plain vector relies on receiveOn making one call at a time even on a concurrent queue.
    // The completion sets the atomic flag after the last value, so once the test sees it, the
    // vector can be read.
    auto subscription = subject.receiveOn(dispatch::Queue::global(dispatch::QoS::userInitiated))
                            .sink([&](const auto&) { done = true; }, [&](int v) { values.push_back(v); });
    for (int i = 0; i < 200; ++i) {
        subject.send(i);
    }
    subject.sendCompletion({});
    ASSERT_TRUE(dispatch::runMainUntil([&] { return done.load(); }, 10s));
    ASSERT_EQ(values.size(), 200u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(ReceiveOn, CancellingSuppressesValuesAlreadyQueued) {
    rx::PassthroughSubject<int, TestError> subject;
    int handlerCalls = 0;
    rx::AnyCancellable subscription = subject.receiveOn(dispatch::Queue::main())
                                          .sink([&](const auto&) { ++handlerCalls; }, [&](int) { ++handlerCalls; });
    subject.send(1);
    subject.sendCompletion({});
    subscription.cancel();
    // The queued delivery still runs after the cancel but calls neither handler. The value and the
    // completion together account for one block, not two.
    EXPECT_EQ(dispatch::drainMain(), 1u) << "the delivery was queued";
    dispatch::drainMain();
    EXPECT_EQ(handlerCalls, 0);
}

TEST(SubscribeOn, RunsTheUpstreamOnTheQueueAndReceiveOnMovesTheAnswer) {
    dispatch::Queue loadQueue("load");
    std::string bodyRanOn;
    std::string fulfilledOn;
    // Subscribing runs the Deferred body on "load", and the Future body runs there too, since it
    // runs on creation. The answer 3 then arrives on a global queue, flatMap doubles it to 6
    // there, and receiveOn carries it to main.
    auto pipeline = rx::Deferred([&] {
                        bodyRanOn = dispatch::currentQueueLabel();
                        return rx::Future<int, TestError>([&](auto promise) {
                            // The work answers from yet another queue, as a service would.
                            dispatch::Queue::global().async([&, promise] {
                                // The label is stored before the promise is fulfilled, so it is
                                // set by the time main sees the result.
                                fulfilledOn = dispatch::currentQueueLabel();
                                promise(3);
                            });
                        });
                    })
                        .flatMap([](int v) { return rx::Just<int, TestError>(v * 2); })
                        .subscribeOn(loadQueue)
                        .receiveOn(dispatch::Queue::main());
    EXPECT_TRUE(bodyRanOn.empty()) << "nothing runs before a subscriber attaches";

    std::string deliveredOn;
    Recorder<int, TestError> recorder(pipeline.handleEvents({
        .receiveOutput = [&](int) { deliveredOn = dispatch::currentQueueLabel(); },
    }));
    ASSERT_TRUE(dispatch::runMainUntil([&] { return recorder.completion.has_value(); }, 10s));
    EXPECT_EQ(recorder.values, std::vector<int>{6});
    EXPECT_EQ(bodyRanOn, "load");
    EXPECT_EQ(fulfilledOn, "global.default");
    EXPECT_EQ(deliveredOn, "main");
}

TEST(SubscribeOn, CancelledBeforeTheQueueRunsItNeverSubscribes) {
    dispatch::Queue queue("later");
    std::atomic<int> bodies = 0;
    dispatch::Semaphore hold;
    // This block occupies the queue until the signal, so the subscription queued behind it cannot
    // start before the cancel.
    queue.async([hold] { hold.wait(); });
    auto subscription = rx::Deferred([&] {
                            ++bodies;
                            return rx::Just(1);
                        })
                            .subscribeOn(queue)
                            .sink([](int) {});
    subscription.cancel();
    hold.signal();
    // An empty sync returns only after the blocks queued earlier have run, so a zero count means
    // the body was skipped and not merely late.
    queue.sync([] {});
    EXPECT_EQ(bodies.load(), 0);
}

TEST(Debounce, PassesTheLastValueAfterAQuietIntervalOfTheDispatchClock) {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useManualClock(clock);
    rx::PassthroughSubject<std::string, TestError> typed;
    // The debounce restarts with every value: "s" at 0 ms would be due at 200 ms, but "se" at 100
    // ms replaces it and is due at 300 ms.
    Recorder<std::string, TestError> recorder(typed.debounce(200ms, dispatch::Queue::main()).removeDuplicates());

    typed.send("s");
    clock.advance(100ms);
    typed.send("se");
    clock.advance(150ms);
    EXPECT_TRUE(recorder.values.empty()) << "\"se\" is due at 300 ms";
    clock.advance(50ms);
    EXPECT_EQ(recorder.values, std::vector<std::string>{"se"});

    // "sea" is replaced at once by "se", so debounce emits "se" a second time and removeDuplicates
    // drops it.
    typed.send("sea");
    typed.send("se");
    clock.advance(1s);
    EXPECT_EQ(recorder.values, std::vector<std::string>{"se"}) << "the same text again is dropped";

    // Finishing before the interval ends discards the waiting value; the later advance shows that
    // it does not turn up after the completion either.
    typed.send("pending");
    typed.sendCompletion({});
    dispatch::drainMain();
    clock.advance(1s);
    EXPECT_EQ(recorder.values, std::vector<std::string>{"se"});
    EXPECT_TRUE(recorder.finished());
}
