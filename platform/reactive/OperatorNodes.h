/*
 * Turns upstream events into downstream calls while allowing for cancellation and re-entry in the
 * middle of a delivery. Four of the five classes extend Link: an operator creates the node, its
 * upstream subscription is attached to it, and values and the completion then pass through it to
 * an observer or handlers. ShareNode stands apart, feeding one subject that many subscribers read.
 * State sits behind a plain mutex that is released before handlers or cancellations run;
 * FlattenNode alone holds a lock while delivering, and that one is recursive.
 */
#pragma once

// The per-subscription stages behind the operators of Publisher.h.

#include "reactive/Events.h"
#include "reactive/Link.h"
#include "reactive/SubjectCore.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace rx::detail {

// The end of a pipeline. Its handlers are let go on cancellation and after the completion, so what they capture is
// not kept alive by a finished subscription.
template <class T, class E> class SinkSubscriber final : public Link {
public:
    SinkSubscriber(std::function<void(const Completion<E>&)> completion, std::function<void(const T&)> value)
        : handlers_(std::make_shared<Handlers>(Handlers{std::move(completion), std::move(value)})) {}

    void onValue(const T& value) {
        // Null once the subscription has completed or been cancelled, so a late value is dropped.
        if (auto handlers = current()) {
            handlers->value(value);
        }
    }

    void onCompletion(const Completion<E>& completion) {
        std::shared_ptr<Handlers> handlers;
        {
            std::lock_guard lock(mutex_);
            // Moving out leaves handlers_ null, so a second completion finds nothing to call, and
            // the captures are released when this local goes out of scope.
            handlers = std::move(handlers_);
        }
        if (handlers && !isCancelled()) {
            handlers->completion(completion);
        }
    }

    void cancel() override {
        Link::cancel();
        // Declared before the lock so that it is destroyed after the unlock: destroying a
        // handler's captures can run arbitrary destructors, and one that came back to this
        // subscription would deadlock on the non-recursive mutex.
        std::shared_ptr<Handlers> released;
        std::lock_guard lock(mutex_);
        released = std::move(handlers_);
    }

private:
    struct Handlers {
        std::function<void(const Completion<E>&)> completion;
        std::function<void(const T&)> value;
    };

    std::shared_ptr<Handlers> current() {
        std::lock_guard lock(mutex_);
        return handlers_;
    }

    std::mutex mutex_;
    std::shared_ptr<Handlers> handlers_; // copied out before each call: a handler may cancel its own subscription
};

// tryMap: a failed transform fails the stream and ends the upstream subscription.
template <class T, class U, class E, class Transform> class TryMapNode final : public Link {
public:
    TryMapNode(Transform transform, Observer<U, E> down) : transform_(std::move(transform)), down_(std::move(down)) {}

    void onValue(const T& value) {
        if (failed_) {
            return;
        }
        auto result = transform_(value);
        if (result) {
            down_.receive(*result);
            return;
        }
        // Set before cancelling, so a value or completion that the upstream sends in response is
        // ignored and the failure stays the only completion delivered.
        failed_ = true;
        cancelUpstream();
        down_.complete(Completion<E>::failed(std::move(result.error())));
    }

    // The upstream's failure type may be Never while this stage fails with E, hence the template
    // and the conversion.
    template <class UpstreamFailure> void onCompletion(const Completion<UpstreamFailure>& completion) {
        if (!failed_) {
            down_.complete(completionAs<E>(completion));
        }
    }

private:
    Transform transform_;
    Observer<U, E> down_;
    bool failed_ = false; // deliveries are serial
};

template <class T, class E> class HandleEventsNode final : public Link {
public:
    HandleEventsNode(Events<T, E> events, Observer<T, E> down) : events_(std::move(events)), down_(std::move(down)) {}

    void onValue(const T& value) {
        if (events_.receiveOutput) {
            events_.receiveOutput(value);
        }
        down_.receive(value);
    }

    void onCompletion(const Completion<E>& completion) {
        // Marked before the callbacks run, so a cancel() made from inside them, or later, is not
        // reported as a cancellation.
        ended_ = true;
        if (events_.receiveCompletion) {
            events_.receiveCompletion(completion);
        }
        down_.complete(completion);
    }

    void cancel() override {
        // The exchange lets one caller through: receiveCancel runs at most once, and not after a
        // completion.
        if (!ended_.exchange(true) && events_.receiveCancel) {
            events_.receiveCancel();
        }
        Link::cancel();
    }

private:
    Events<T, E> events_;
    Observer<T, E> down_;
    std::atomic<bool> ended_ = false;
};

// flatMap and merge: values of every inner publisher go downstream, one call at a time; the stream finishes when the
// outer stream and every inner one have finished, and fails (cancelling the rest) at the first failure. The Link's
// upstream is the outer subscription.
template <class U, class E>
class FlattenNode final : public Link, public std::enable_shared_from_this<FlattenNode<U, E>> {
public:
    explicit FlattenNode(Observer<U, E> down) : down_(std::move(down)) {}

    template <class Inner> void subscribeInner(const Inner& inner) {
        auto link = std::make_shared<Link>(); // kept here too: the inner may finish before subscribe() returns
        std::uint64_t key;
        {
            std::lock_guard lock(mutex_);
            if (done_) {
                return;
            }
            key = nextKey_++;
            // Registered before subscribing, because an inner that completes synchronously looks
            // up its key during subscribe(). It also lets a failure elsewhere cancel this link
            // before its handle is attached.
            inners_.emplace(key, link);
        }
        // Weak, so an inner publisher that keeps its observer does not keep this node alive.
        std::weak_ptr<FlattenNode> weak = this->shared_from_this();
        link->attach(inner.subscribe(Observer<U, E>{[weak](const U& value) {
                                                        if (auto node = weak.lock()) {
                                                            node->forward(value);
                                                        }
                                                    },
                                                    [weak, key](const Completion<E>& completion) {
                                                        if (auto node = weak.lock()) {
                                                            node->innerCompleted(key, completion);
                                                        }
                                                    }}));
    }

    // The outer stream ended.
    void onCompletion(const Completion<E>& completion) {
        if (!completion.isFinished()) {
            end(completion);
            return;
        }
        bool last;
        {
            std::lock_guard lock(mutex_);
            // Until this is set, an empty inners_ does not end the stream. When merging two Justs,
            // key 0 is added and erased, then key 1, each time leaving the map empty with last
            // false; only this call then finds last true and finishes.
            outerFinished_ = true;
            last = inners_.empty();
        }
        if (last) {
            end(completion);
        }
    }

    void cancel() override {
        Link::cancel();
        cancelInners();
    }

private:
    void forward(const U& value) {
        std::lock_guard delivery(delivery_);
        // Checked with delivery_ held, since the stream may have ended while this thread waited
        // for another delivery.
        if (!done_ && !isCancelled()) {
            down_.receive(value);
        }
    }

    void innerCompleted(std::uint64_t key, const Completion<E>& completion) {
        if (!completion.isFinished()) {
            end(completion);
            return;
        }
        std::shared_ptr<Link> finished; // released outside the lock
        bool last;
        {
            std::lock_guard lock(mutex_);
            if (auto found = inners_.find(key); found != inners_.end()) {
                finished = std::move(found->second);
                inners_.erase(found);
            }
            last = outerFinished_ && inners_.empty();
        }
        if (last) {
            end(completion);
        }
    }

    void end(const Completion<E>& completion) {
        {
            std::lock_guard lock(mutex_);
            // Two inners may fail at the same time; the first to get here delivers its completion
            // and the other returns.
            if (done_) {
                return;
            }
            done_ = true;
        }
        if (!completion.isFinished()) {
            // Runs after mutex_ is released, because cancelInners() locks it again. With done_
            // already set, values still arriving from the cancelled publishers are dropped.
            cancelUpstream();
            cancelInners();
        }
        // Waits for a value being delivered on another thread, so the completion does not overlap
        // it.
        std::lock_guard delivery(delivery_);
        if (!isCancelled()) {
            down_.complete(completion);
        }
    }

    void cancelInners() {
        std::map<std::uint64_t, std::shared_ptr<Link>> inners;
        {
            std::lock_guard lock(mutex_);
            // Emptying the map under the lock and cancelling afterwards lets a cancelled inner
            // call back into innerCompleted() without deadlock.
            inners.swap(inners_);
        }
        for (auto& [key, link] : inners) {
            link->cancel();
        }
    }

    Observer<U, E> down_;
    // Recursive because a downstream handler may make another inner send on the same thread, which
    // re-enters forward().
    std::recursive_mutex delivery_;
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<Link>> inners_;
    std::uint64_t nextKey_ = 0;
    bool outerFinished_ = false;
    // Written under mutex_ but read in forward() under delivery_ only, so it has to be atomic.
    std::atomic<bool> done_ = false;
};

// share(): one upstream subscription serves every subscriber through a subject. The first subscriber connects it,
// the last one to leave cancels it; once the upstream has completed, later subscribers get that completion.
template <class T, class E> class ShareNode final : public std::enable_shared_from_this<ShareNode<T, E>> {
public:
    explicit ShareNode(SubscribeFunction<T, E> upstream)
        : upstream_(std::move(upstream)), subject_(std::make_shared<SubjectCore<T, E>>()) {}

    AnyCancellable subscribe(Observer<T, E> observer) {
        // Joins the subject before connecting; otherwise values that the upstream delivers during
        // its own subscribe would miss the first subscriber.
        AnyCancellable member = subject_->subscribe(std::move(observer));
        bool connect;
        {
            std::lock_guard lock(mutex_);
            ++subscribers_;
            // Decided under the lock, so of two subscribers arriving together only one connects. A
            // completed subject is not connected again.
            connect = !connected_ && !subject_->isCompleted();
            connected_ = connected_ || connect;
        }
        if (connect) {
            // The callbacks capture the subject rather than this node, which owns the connection;
            // capturing the node could make the two keep each other alive.
            auto connection = upstream_(Observer<T, E>{
                [subject = subject_](const T& value) { subject->send(value); },
                [subject = subject_](const Completion<E>& completion) { subject->sendCompletion(completion); }});
            AnyCancellable unwanted; // everyone left while it was connecting
            std::lock_guard lock(mutex_);
            (subscribers_ == 0 ? unwanted : connection_) = std::move(connection);
        }
        return AnyCancellable([self = this->shared_from_this(), member = std::move(member)]() mutable {
            // Leaves the subject first, so this subscriber is already detached when leave()
            // possibly drops the upstream connection.
            member.cancel();
            self->leave();
        });
    }

private:
    void leave() {
        AnyCancellable connection;
        std::lock_guard lock(mutex_);
        // Each subscription must leave exactly once, as the unsigned count would wrap below zero.
        // With two subscribers it goes 2, 1, 0, and only the last step takes the connection, which
        // is destroyed after the unlock.
        if (--subscribers_ == 0) {
            connection = std::move(connection_);
            // Lets the next subscriber connect afresh, unless the subject has completed.
            connected_ = false;
        }
    }

    SubscribeFunction<T, E> upstream_;
    std::shared_ptr<SubjectCore<T, E>> subject_;
    std::mutex mutex_;
    std::size_t subscribers_ = 0;
    bool connected_ = false;
    AnyCancellable connection_;
};

} // namespace rx::detail
