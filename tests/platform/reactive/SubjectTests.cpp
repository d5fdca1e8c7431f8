/*
 * Exercises the reactive subjects and the cancellables that hold their subscriptions. Most tests
 * attach a Recorder or a sink, send from the test thread or from worker threads, and then compare
 * what arrived. Sends are synchronous, so the expectations can follow a send directly, without
 * waiting. Together the tests fix the contract for late subscribers, for completion, for sending
 * again from inside a callback, for concurrent senders and for the lifetime of the handlers.
 */
#include "Recorder.h"

#include "dispatch/Queue.h"
#include "reactive/CurrentValueSubject.h"
#include "reactive/PassthroughSubject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

TEST(Subjects, PassthroughDeliversSynchronouslyToCurrentSubscribersOnly) {
    rx::PassthroughSubject<int, TestError> subject;
    subject.send(0); // nobody listens: gone
    Recorder<int, TestError> recorder(subject);
    subject.send(1);
    EXPECT_EQ(recorder.values, std::vector<int>{1}) << "delivered before send returned";

    std::thread::id deliveredOn;
    auto onThread = subject.sink([](const auto&) {}, [&](int) { deliveredOn = std::this_thread::get_id(); });
    // The thread works on a copy of the subject, and its value still reaches the sink made from
    // the original, so copies share one set of subscribers.
    std::thread sender([subject] { subject.send(2); });
    // The id is read before join, because a joined std::thread reports the empty id.
    auto senderId = sender.get_id();
    sender.join();
    EXPECT_EQ(deliveredOn, senderId);
}

TEST(Subjects, CompletionReachesLateSubscribersAndEndsSends) {
    for (bool failing : {false, true}) {
        rx::PassthroughSubject<int, TestError> subject;
        Recorder<int, TestError> before(subject);
        subject.sendCompletion(failing ? rx::Completion<TestError>::failed({"gone"})
                                       : rx::Completion<TestError>::finished());
        subject.send(1);
        // Both calls after the first completion must have no effect. Otherwise a failed subject
        // would show a second completion, or one without its error.
        subject.sendCompletion({});
        Recorder<int, TestError> late(subject);

        for (auto* recorder : {&before, &late}) {
            EXPECT_TRUE(recorder->values.empty());
            EXPECT_EQ(recorder->completions, 1);
            EXPECT_EQ(recorder->failure(), failing ? std::optional<TestError>(TestError{"gone"}) : std::nullopt);
        }
    }
}

TEST(Subjects, CurrentValueGivesItsValueToEachNewSubscriber) {
    rx::CurrentValueSubject<std::string, TestError> subject("start");
    Recorder<std::string, TestError> first(subject);
    subject.send("next");
    Recorder<std::string, TestError> second(subject);
    EXPECT_EQ(subject.value(), "next");
    EXPECT_EQ(first.values, (std::vector<std::string>{"start", "next"}));
    EXPECT_EQ(second.values, std::vector<std::string>{"next"});

    // Once completed, the subject hands a new subscriber the completion alone. The stored "next"
    // is no longer replayed.
    subject.sendCompletion({});
    subject.send("ignored");
    Recorder<std::string, TestError> late(subject);
    EXPECT_TRUE(late.values.empty());
    EXPECT_TRUE(late.finished());
}

TEST(Subjects, SubscriberMaySendAndCancelFromItsOwnCallback) {
    rx::PassthroughSubject<int, TestError> subject;
    std::vector<int> seen;
    // Declared before the sink is made, so that the handler can capture it by reference and cancel
    // it while a value is being delivered.
    rx::AnyCancellable subscription;
    subscription = subject.sink([](const auto&) {},
                                [&](int v) {
                                    seen.push_back(v);
                                    if (v < 3) {
                                        // The nested send runs inside the delivery of v. From
                                        // send(1) the handler sees 1, sends 2, then sends 3, and
                                        // at 3 it cancels, so the later send(10) adds nothing.
                                        subject.send(v + 1);
                                    } else {
                                        subscription.cancel();
                                    }
                                });
    subject.send(1);
    subject.send(10);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Subjects, ConcurrentSendsAreEachDeliveredOnceAndOneAtATime) {
    rx::PassthroughSubject<int, TestError> subject;
    int received = 0; // guarded by the subject's one-call-at-a-time rule
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    auto subscription = subject.sink([](const auto&) {},
                                     [&](int) {
                                         // fetch_add returns the count before the increment.
                                         // Anything but 0 means that another thread was in the
                                         // handler at the same moment.
                                         overlapped = overlapped || inside.fetch_add(1) != 0;
                                         // A plain int is enough here as long as deliveries are
                                         // serialised. Lost increments would show as a total below
                                         // 1600, which is 8 threads times 200 sends.
                                         ++received;
                                         inside.fetch_sub(1);
                                     });
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([subject] {
            for (int i = 0; i < 200; ++i) {
                subject.send(i);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(received, 1600);
    EXPECT_FALSE(overlapped);
}

TEST(Cancellables, DroppingOrReplacingCancelsAndHandlersAreReleased) {
    rx::PassthroughSubject<int, TestError> subject;
    auto owned = std::make_shared<int>(0);
    // Watches the captured integer without owning it, so the test can tell when the handlers are
    // destroyed.
    std::weak_ptr<int> watch = owned;
    std::vector<rx::AnyCancellable> bag;
    subject.sink([](const auto&) {}, [owned](int v) { *owned += v; }).store(bag);
    // From here on the handler's capture is the owner that keeps the integer alive, and the bag
    // keeps the subscription alive.
    owned.reset();
    subject.send(5);
    EXPECT_EQ(*watch.lock(), 5);

    bag.clear();
    EXPECT_TRUE(watch.expired()) << "cancelling lets the handlers go";

    int count = 0;
    std::set<rx::AnyCancellable> set;
    subject.sink([](const auto&) {}, [&](int) { ++count; }).store(set);
    subject.sink([](const auto&) {}, [&](int) { ++count; }).store(set);
    EXPECT_EQ(set.size(), 2u);
    subject.send(1);
    EXPECT_EQ(count, 2);
    // Destroying either element ends its subscription. Which one goes does not matter, since both
    // add 1: the count moves from 2 to 3.
    set.erase(set.begin());
    subject.send(1);
    EXPECT_EQ(count, 3);

    rx::AnyCancellable slot = subject.sink([](const auto&) {}, [&](int) { count += 100; });
    // Assigning an empty cancellable ends the old subscription. If it lived on, the next send
    // would add 100; instead the one sink left in the set takes the count from 3 to 4.
    slot = rx::AnyCancellable();
    subject.send(1);
    EXPECT_EQ(count, 4);
}
