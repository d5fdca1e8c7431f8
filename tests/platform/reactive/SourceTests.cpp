/*
 * Checks what publishers that make their own values deliver, and when their bodies run. A Deferred
 * body waits for a subscriber and runs again for each one, while a Future body runs once on
 * creation and its stored result serves early and late subscribers alike. Apart from the last
 * test, everything happens on the calling thread, so results can be read straight away.
 */
#include "Recorder.h"

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "reactive/Deferred.h"
#include "reactive/Empty.h"
#include "reactive/Fail.h"
#include "reactive/Future.h"
#include "reactive/Just.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(Sources, JustFailAndEmptyCompleteAtOnce) {
    Recorder<int, rx::Never> just(rx::Just(5));
    EXPECT_EQ(just.values, std::vector<int>{5});
    EXPECT_TRUE(just.finished());

    Recorder<int, TestError> failed(rx::Fail<int, TestError>(TestError{"boom"}));
    EXPECT_TRUE(failed.values.empty());
    EXPECT_EQ(failed.failure(), TestError{"boom"});

    Recorder<int, TestError> empty{rx::Empty<int, TestError>()};
    EXPECT_TRUE(empty.values.empty());
    EXPECT_TRUE(empty.finished());

    // Passing false makes an Empty that never completes, so the subscription stays open without
    // any event.
    Recorder<int, TestError> silent(rx::Empty<int, TestError>(false));
    EXPECT_FALSE(silent.completion.has_value());
}

TEST(Sources, DeferredRunsItsBodyForEachSubscription) {
    int made = 0;
    rx::Deferred deferred([&] { return rx::Just(++made); });
    EXPECT_EQ(made, 0);
    // Each subscription increments the counter before building its Just, so the first Recorder
    // gets 1 and the second gets 2.
    Recorder<int, rx::Never> first(deferred);
    Recorder<int, rx::Never> second(deferred);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(first.values, std::vector<int>{1});
    EXPECT_EQ(second.values, std::vector<int>{2});
}

TEST(Future, BodyRunsOnceAtCreationAndEarlyAndLateSubscribersGetItsResult) {
    int runs = 0;
    // Keeping the promise outside the body lets the test choose when to fulfil, with one
    // subscriber attached before and one after.
    rx::Future<int, TestError>::Promise fulfil;
    rx::Future<int, TestError> future([&](auto promise) {
        ++runs;
        fulfil = promise;
    });
    EXPECT_EQ(runs, 1) << "the body runs when the future is made, not when subscribed";

    Recorder<int, TestError> early(future);
    EXPECT_TRUE(early.values.empty());
    fulfil(42);
    fulfil(7); // only the first fulfilment counts
    EXPECT_EQ(early.values, std::vector<int>{42});
    EXPECT_TRUE(early.finished());

    Recorder<int, TestError> late(future);
    EXPECT_EQ(late.values, std::vector<int>{42});
    EXPECT_TRUE(late.finished());
    EXPECT_EQ(runs, 1);
}

TEST(Future, FailureIsStoredForLateSubscribersToo) {
    // The promise is fulfilled during construction, before anyone can subscribe, so the Recorder
    // can only get the failure from storage.
    rx::Future<int, TestError> future([](auto promise) { promise(std::unexpected(TestError{"offline"})); });
    Recorder<int, TestError> late(future);
    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.failure(), TestError{"offline"});
}

TEST(Future, FulfilledOnAnotherThreadDeliversThereAndCancelledSubscriberGetsNothing) {
    rx::Future<int, TestError>::Promise fulfil;
    rx::Future<int, TestError> future([&](auto promise) { fulfil = promise; });
    std::atomic<bool> delivered = false;
    // Starts as true so that reading false later proves that the value handler ran, and ran off
    // the main thread.
    std::atomic<bool> onMain = true;
    auto kept = future.sink([&](const auto&) { delivered = true; }, [&](int) { onMain = dispatch::isMainThread(); });
    bool cancelledGotValue = false;
    auto cancelled = future.sink([](const auto&) {}, [&](int) { cancelledGotValue = true; });
    // Cancelling before the fulfilment is queued leaves no race over which comes first.
    cancelled.cancel();

    dispatch::Queue::global().async([fulfil] { fulfil(1); });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return delivered.load(); }, 10s));
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(cancelledGotValue);
}
