/*
 * Checks how operators change, combine, share and end streams, mostly by sending values into
 * passthrough subjects and reading the outcome from a Recorder. Everything runs on the test's own
 * thread, so an event has arrived by the time the send returns and the expectations can follow
 * directly. A Recorder subscribes in its constructor and a passthrough subject keeps nothing for
 * later subscribers, so a pipeline must be attached before the first send.
 */
#include "Recorder.h"

#include "reactive/CurrentValueSubject.h"
#include "reactive/Deferred.h"
#include "reactive/Fail.h"
#include "reactive/Just.h"
#include "reactive/PassthroughSubject.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

namespace {

using Subject = rx::PassthroughSubject<int, TestError>;

// Sends 1..6 then finishes through `pipeline` and returns what came out.
template <class T, class MakePipeline> std::vector<T> pushThrough(MakePipeline makePipeline) {
    Subject subject;
    Recorder<T, TestError> recorder(makePipeline(subject));
    // The runs of equal values tell the operators apart: filtering out 2 leaves 1, 3, 3, 3, while
    // removing duplicates leaves 1, 2, 3.
    for (int value : {1, 2, 2, 3, 3, 3}) {
        subject.send(value);
    }
    subject.sendCompletion(rx::Completion<TestError>::finished());
    EXPECT_TRUE(recorder.finished());
    return recorder.values;
}

} // namespace

TEST(Operators, ValueOperatorsTransformAndSkip) {
    EXPECT_EQ(
        pushThrough<std::string>([](const Subject& s) { return s.map([](int v) { return std::to_string(v * 10); }); }),
        (std::vector<std::string>{"10", "20", "20", "30", "30", "30"}));
    EXPECT_EQ(pushThrough<int>([](const Subject& s) { return s.filter([](int v) { return v != 2; }); }),
              (std::vector<int>{1, 3, 3, 3}));
    EXPECT_EQ(pushThrough<int>([](const Subject& s) {
                  // Odd values come out negated and even ones give nullopt, which compactMap
                  // drops, so 1 becomes -1 and both 2s vanish.
                  return s.compactMap([](int v) { return v % 2 ? std::optional<int>(-v) : std::nullopt; });
              }),
              (std::vector<int>{-1, -3, -3, -3}));
    EXPECT_EQ(pushThrough<int>([](const Subject& s) { return s.removeDuplicates(); }), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pushThrough<int>([](const Subject& s) { return s.eraseToAnyPublisher(); }),
              (std::vector<int>{1, 2, 2, 3, 3, 3}));
}

TEST(Operators, RemoveDuplicatesComparesWithTheValueJustBefore) {
    rx::PassthroughSubject<std::string, TestError> texts;
    Recorder<std::string, TestError> recorder(texts.removeDuplicates());
    // The "a" after "b" passes although "a" was seen earlier, because only the direct predecessor
    // counts; the final "a" is dropped.
    for (const char* text : {"a", "a", "b", "a", "a"}) {
        texts.send(text);
    }
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Operators, TryMapFailureEndsTheStreamAndTheUpstreamSubscription) {
    Subject subject;
    int calls = 0;
    Recorder<int, TestError> recorder(subject.tryMap([&](int v) -> std::expected<int, TestError> {
        ++calls;
        if (v < 0) {
            return std::unexpected(TestError{"negative " + std::to_string(v)});
        }
        return v * 2;
    }));
    subject.send(1);
    subject.send(-4);
    // This value would map to 10, but the failure at -4 has already ended the subscription, so the
    // closure is not entered a third time.
    subject.send(5);
    EXPECT_EQ(recorder.values, std::vector<int>{2});
    EXPECT_EQ(recorder.failure(), TestError{"negative -4"});
    EXPECT_EQ(calls, 2) << "the upstream was cancelled at the failure";
}

TEST(Operators, TryMapGivesANeverFailingStreamAFailureType) {
    // Just(8) cannot fail, so the error type the Recorder needs comes from the expected that the
    // closure returns.
    Recorder<double, TestError> ok(
        rx::Just(8).tryMap([](int v) -> std::expected<double, TestError> { return v / 2.0; }));
    EXPECT_EQ(ok.values, std::vector<double>{4.0});
    EXPECT_TRUE(ok.finished());
}

TEST(Operators, FlatMapInterleavesInnerValuesAndFinishesAfterAll) {
    Subject outer;
    // The closure's operator[] creates the subject for a key when the outer value arrives, so each
    // outer send must come before the sends to its inner subject, or those values would have no
    // subscriber.
    std::map<int, Subject> inners;
    Recorder<std::string, TestError> recorder(outer.flatMap([&](int key) {
        return inners[key].map([key](int v) { return std::to_string(key) + ":" + std::to_string(v); });
    }));
    outer.send(1);
    outer.send(2);
    inners[1].send(10);
    inners[2].send(20);
    inners[1].send(11);
    inners[1].sendCompletion({});
    outer.sendCompletion({});
    EXPECT_FALSE(recorder.completion) << "inner 2 is still open";
    inners[2].send(21);
    inners[2].sendCompletion({});
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"1:10", "2:20", "1:11", "2:21"}));
    EXPECT_TRUE(recorder.finished());
}

TEST(Operators, FlatMapFailsAtTheFirstInnerFailureAndCancelsTheRest) {
    Subject outer;
    Subject other;
    Recorder<int, TestError> recorder(outer.flatMap([&](int v) {
        // Both branches are erased because the conditional operator needs one common type.
        return v == 0 ? rx::Fail<int, TestError>(TestError{"inner"}).eraseToAnyPublisher()
                      : other.eraseToAnyPublisher();
    }));
    outer.send(1);
    other.send(5);
    outer.send(0);
    other.send(6);
    // Before the failure this would have subscribed to the other subject again; now it must add
    // neither a value nor a second completion.
    outer.send(1);
    EXPECT_EQ(recorder.values, std::vector<int>{5});
    EXPECT_EQ(recorder.failure(), TestError{"inner"});
    EXPECT_EQ(recorder.completions, 1);
}

TEST(Operators, MergeInterleavesInArrivalOrder) {
    Subject a;
    Subject b;
    // Just delivers its 0 while the Recorder is subscribing, so 0 comes first, and its immediate
    // finish does not end the merge while a and b are open.
    Recorder<int, TestError> recorder(a.merge(b, rx::Just<int, TestError>(0)));
    a.send(1);
    b.send(2);
    a.send(3);
    a.sendCompletion({});
    EXPECT_FALSE(recorder.completion);
    b.sendCompletion({});
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(recorder.finished());

    Subject c;
    Subject d;
    Recorder<int, TestError> failing(c.merge(d));
    // Unlike a finish, one failing input ends the whole merge at once, so the value sent to c
    // afterwards is not recorded.
    d.sendCompletion(rx::Completion<TestError>::failed({"d"}));
    c.send(1);
    EXPECT_TRUE(failing.values.empty());
    EXPECT_EQ(failing.failure(), TestError{"d"});
}

TEST(Operators, HandleEventsSeesEachEventAndCancelOnlyBeforeTheEnd) {
    std::vector<std::string> log;
    Subject subject;
    // The handlers belong to the pipeline, not to one subscription, so both Recorders below write
    // to the same log and each adds its own "subscribed".
    auto logged = subject.handleEvents({
        .receiveSubscription = [&] { log.push_back("subscribed"); },
        .receiveOutput = [&](int v) { log.push_back("value " + std::to_string(v)); },
        .receiveCompletion = [&](const auto& c) { log.push_back(c.isFinished() ? "finished" : "failed"); },
        .receiveCancel = [&] { log.push_back("cancelled"); },
    });

    Recorder<int, TestError> cancelled(logged);
    subject.send(1);
    cancelled.subscription.cancel();
    // The second cancel must be silent: the log still holds a single "cancelled".
    cancelled.subscription.cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"subscribed", "value 1", "cancelled"}));

    log.clear();
    Recorder<int, TestError> completed(logged);
    subject.sendCompletion({});
    completed.subscription.cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"subscribed", "finished"}));
}

TEST(Operators, ShareSubscribesUpstreamOnceForAllSubscribers) {
    int subscriptions = 0;
    Subject source;
    // The body counts upstream subscriptions. It returns a copy of the subject, and copies share
    // their subscribers, so sending through the original still reaches them.
    auto shared = rx::Deferred([&] {
                      ++subscriptions;
                      return source;
                  }).share();

    // The Recorder is built inside the optional because its sink captures its own address and
    // would be left pointing at the old object after a move. The optional lets the test end this
    // subscription early by destroying it.
    std::optional<Recorder<int, TestError>> first(std::in_place, shared);
    Recorder<int, TestError> second(shared);
    source.send(1);
    EXPECT_EQ(subscriptions, 1);
    EXPECT_EQ(first->values, std::vector<int>{1});
    EXPECT_EQ(second.values, std::vector<int>{1});

    first.reset();
    source.send(2);
    EXPECT_EQ(second.values, (std::vector<int>{1, 2}));
    // With the first Recorder gone this is the last subscriber, so cancelling it releases the
    // upstream, and the third Recorder makes the body run again.
    second.subscription.cancel();
    Recorder<int, TestError> third(shared);
    EXPECT_EQ(subscriptions, 2) << "the last subscriber leaving disconnected it";

    source.sendCompletion({});
    Recorder<int, TestError> late(shared);
    EXPECT_TRUE(late.finished());
    EXPECT_EQ(subscriptions, 2) << "a completed share does not subscribe again";
}

TEST(Operators, SharedCurrentValueReachesOnlyTheFirstSubscriber) {
    rx::CurrentValueSubject<int, TestError> subject(7);
    auto shared = subject.share();
    Recorder<int, TestError> first(shared);
    // The stored 7 was replayed when the first Recorder caused the upstream subscription; this one
    // joins that running subscription and sees only later values.
    Recorder<int, TestError> second(shared);
    subject.send(8);
    EXPECT_EQ(first.values, (std::vector<int>{7, 8}));
    EXPECT_EQ(second.values, std::vector<int>{8});
}
