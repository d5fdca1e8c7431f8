#pragma once

#include "reactive/Cancellable.h"
#include "reactive/Completion.h"
#include "reactive/Observer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace rx::detail {

// The shared state behind the subjects (and share()): subscribers are served synchronously on the sending thread,
// each one call at a time; after completion later subscribers get the completion at once and sends are ignored.
template <class T, class E> class SubjectCore : public std::enable_shared_from_this<SubjectCore<T, E>> {
public:
    SubjectCore() = default;
    // With an initial value the core keeps the latest value and gives it to each new subscriber.
    SubjectCore(std::in_place_t, T initial) : keepsValue_(true), current_(std::move(initial)) {}

    AnyCancellable subscribe(Observer<T, E> observer) {
        auto conduit = std::make_shared<Conduit>(this->weak_from_this(), std::move(observer));
        // Held from before the conduit is visible to senders, so the current value reaches it first.
        std::unique_lock delivery(conduit->delivery);
        std::unique_lock lock(mutex_);
        if (completion_) {
            auto completion = *completion_;
            lock.unlock();
            conduit->complete(completion);
            return {};
        }
        conduits_.push_back(conduit);
        std::optional<T> initial = current_;
        lock.unlock();
        if (initial) {
            conduit->receive(*initial);
        }
        return AnyCancellable(conduit);
    }

    void send(const T& value) {
        std::vector<std::shared_ptr<Conduit>> targets;
        {
            std::lock_guard lock(mutex_);
            if (completion_) {
                return;
            }
            if (keepsValue_) {
                current_ = value;
            }
            targets = conduits_;
        }
        for (auto& conduit : targets) {
            conduit->receive(value);
        }
    }

    void sendCompletion(const Completion<E>& completion) {
        std::vector<std::shared_ptr<Conduit>> targets;
        {
            std::lock_guard lock(mutex_);
            if (completion_) {
                return;
            }
            completion_ = completion;
            targets.swap(conduits_);
        }
        for (auto& conduit : targets) {
            conduit->complete(completion);
        }
    }

    T value() const {
        std::lock_guard lock(mutex_);
        return *current_;
    }

    bool isCompleted() const {
        std::lock_guard lock(mutex_);
        return completion_.has_value();
    }

private:
    class Conduit final : public Cancellable {
    public:
        Conduit(std::weak_ptr<SubjectCore> subject, Observer<T, E> observer)
            : subject_(std::move(subject)), observer_(std::move(observer)) {}

        void receive(const T& value) {
            std::lock_guard lock(delivery);
            if (active_) {
                observer_.receive(value);
            }
        }

        void complete(const Completion<E>& completion) {
            std::lock_guard lock(delivery);
            if (active_.exchange(false)) {
                observer_.complete(completion);
            }
        }

        void cancel() override {
            active_ = false;
            if (auto subject = subject_.lock()) {
                subject->remove(this);
            }
        }

        // Recursive: a subscriber may send to the same subject from inside its own callback.
        std::recursive_mutex delivery;

    private:
        std::weak_ptr<SubjectCore> subject_;
        Observer<T, E> observer_;
        std::atomic<bool> active_ = true;
    };

    void remove(const Conduit* conduit) {
        std::shared_ptr<Conduit> removed; // released outside the lock
        std::lock_guard lock(mutex_);
        auto found = std::find_if(conduits_.begin(), conduits_.end(), [&](auto& c) { return c.get() == conduit; });
        if (found != conduits_.end()) {
            removed = std::move(*found);
            conduits_.erase(found);
        }
    }

    mutable std::mutex mutex_;
    const bool keepsValue_ = false;
    std::optional<T> current_;
    std::optional<Completion<E>> completion_;
    std::vector<std::shared_ptr<Conduit>> conduits_;
};

} // namespace rx::detail
