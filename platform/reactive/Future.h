#pragma once

#include "reactive/Publisher.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace rx {

// Runs its body once, when it is made; the body (or whatever it hands the promise to) fulfils the promise once, on
// any thread. Every subscriber, before or after that, gets the one stored result: a value and the finish, or the
// failure. Cancelling a subscription does not stop the work.
template <class Output, class Failure> class Future : public Publisher<Future<Output, Failure>, Output, Failure> {
public:
    using Result = std::expected<Output, Failure>;
    using Promise = std::function<void(Result)>;

    explicit Future(const std::function<void(Promise)>& body) : state_(std::make_shared<State>()) {
        body([state = state_](Result result) { state->fulfil(std::move(result)); });
    }

    AnyCancellable subscribe(Observer<Output, Failure> observer) const {
        std::unique_lock lock(state_->mutex);
        if (state_->result) {
            lock.unlock(); // the result never changes once stored
            deliver(observer, *state_->result);
            return {};
        }
        auto key = state_->nextKey++;
        state_->waiting.emplace(key, std::move(observer));
        return AnyCancellable([weak = std::weak_ptr<State>(state_), key] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->waiting.erase(key);
            }
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<Result> result;
        std::map<std::uint64_t, Observer<Output, Failure>> waiting;
        std::uint64_t nextKey = 0;

        void fulfil(Result value) {
            std::map<std::uint64_t, Observer<Output, Failure>> subscribers;
            {
                std::lock_guard lock(mutex);
                if (result) {
                    return; // a promise counts once
                }
                result.emplace(std::move(value));
                subscribers.swap(waiting);
            }
            for (auto& [key, observer] : subscribers) {
                deliver(observer, *result);
            }
        }
    };

    static void deliver(const Observer<Output, Failure>& observer, const Result& result) {
        if (result) {
            observer.receive(*result);
            observer.complete(Completion<Failure>::finished());
        } else {
            observer.complete(Completion<Failure>::failed(result.error()));
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace rx
