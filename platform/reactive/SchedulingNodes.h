#pragma once

// The per-subscription stages behind receiveOn() and debounce().

#include "dispatch/Queue.h"
#include "reactive/Link.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace rx::detail {

// Moves each event onto the queue, one queue item per event and in arrival order even on a concurrent queue. Events
// still waiting on the queue are dropped once the subscription is cancelled.
template <class T, class E>
class ReceiveOnNode final : public Link, public std::enable_shared_from_this<ReceiveOnNode<T, E>> {
public:
    ReceiveOnNode(dispatch::Queue queue, Observer<T, E> down) : queue_(std::move(queue)), down_(std::move(down)) {}

    void onValue(const T& value) { enqueue(value); }
    void onCompletion(const Completion<E>& completion) { enqueue(completion); }

private:
    using Event = std::variant<T, Completion<E>>;

    void enqueue(Event event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        if (!scheduled_) {
            scheduled_ = true;
            scheduleNext();
        }
    }

    void scheduleNext() {
        queue_.async([self = this->shared_from_this()] { self->deliverNext(); });
    }

    void deliverNext() {
        std::optional<Event> event;
        {
            std::lock_guard lock(mutex_);
            if (isCancelled()) {
                events_.clear();
                scheduled_ = false;
                return;
            }
            event.emplace(std::move(events_.front()));
            events_.pop_front();
        }
        if (auto* value = std::get_if<T>(&*event)) {
            down_.receive(*value);
        } else {
            down_.complete(std::get<Completion<E>>(*event));
        }
        std::lock_guard lock(mutex_);
        if (events_.empty()) {
            scheduled_ = false;
        } else {
            scheduleNext();
        }
    }

    dispatch::Queue queue_;
    Observer<T, E> down_;
    std::mutex mutex_;
    std::deque<Event> events_;
    bool scheduled_ = false;
};

// Delivers a value on the queue once `interval` of the dispatch clock has passed without a newer one. The completion
// is delivered on the queue at once; a value still waiting is dropped with it.
template <class T, class E>
class DebounceNode final : public Link, public std::enable_shared_from_this<DebounceNode<T, E>> {
public:
    DebounceNode(dispatch::Seconds interval, dispatch::Queue queue, Observer<T, E> down)
        : interval_(interval), queue_(std::move(queue)), down_(std::move(down)) {}

    void onValue(const T& value) {
        std::uint64_t ticket;
        {
            std::lock_guard lock(mutex_);
            pending_ = value;
            ticket = ++generation_;
        }
        queue_.asyncAfter(interval_, [self = this->shared_from_this(), ticket] { self->fire(ticket); });
    }

    void onCompletion(const Completion<E>& completion) {
        {
            std::lock_guard lock(mutex_);
            pending_.reset();
            ++generation_;
        }
        queue_.async([self = this->shared_from_this(), completion] {
            std::lock_guard delivery(self->delivery_);
            if (!self->isCancelled()) {
                self->down_.complete(completion);
            }
        });
    }

private:
    void fire(std::uint64_t ticket) {
        std::lock_guard delivery(delivery_);
        std::optional<T> value;
        {
            std::lock_guard lock(mutex_);
            if (ticket != generation_ || isCancelled()) {
                return;
            }
            value = std::move(pending_);
            pending_.reset();
        }
        if (value) {
            down_.receive(*value);
        }
    }

    const dispatch::Seconds interval_;
    dispatch::Queue queue_;
    Observer<T, E> down_;
    std::recursive_mutex delivery_; // a concurrent queue could otherwise run two deliveries at once
    std::mutex mutex_;
    std::optional<T> pending_;
    std::uint64_t generation_ = 0;
};

} // namespace rx::detail
