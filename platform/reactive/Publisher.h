#pragma once

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "reactive/Cancellable.h"
#include "reactive/Completion.h"
#include "reactive/Events.h"
#include "reactive/Link.h"
#include "reactive/Observer.h"
#include "reactive/OperatorNodes.h"
#include "reactive/SchedulingNodes.h"

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace rx {

template <class Output, class Failure> class AnyPublisher;

// The operators every publisher offers, written once for all of them. `Derived` provides
// `AnyCancellable subscribe(Observer<Output, Failure>) const`. Publishers are cheap handles: copies are the same
// publisher. Each operator returns an AnyPublisher; nothing runs until a subscriber attaches (except a Future's body).
template <class Derived, class Output_, class Failure_> class Publisher {
public:
    using Output = Output_;
    using Failure = Failure_;

    AnyPublisher<Output, Failure> eraseToAnyPublisher() const {
        if constexpr (std::is_same_v<Derived, AnyPublisher<Output, Failure>>) {
            return self();
        } else {
            return AnyPublisher<Output, Failure>([upstream = self()](Observer<Output, Failure> observer) {
                return upstream.subscribe(std::move(observer));
            });
        }
    }

    template <class F> auto map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<const F&, const Output&>>;
        return relay<U>([transform](const Output& value, const auto& receive) { receive(transform(value)); });
    }

    // `transform` returns std::expected<U, Failure> (or any error type when this publisher never fails); an error
    // fails the stream.
    template <class F> auto tryMap(F transform) const {
        using Result = std::invoke_result_t<const F&, const Output&>;
        using U = typename Result::value_type;
        using E = typename Result::error_type;
        static_assert(std::is_same_v<E, Failure> || std::is_same_v<Failure, Never>,
                      "tryMap's error type must be the publisher's failure type");
        return AnyPublisher<U, E>([upstream = self(), transform](Observer<U, E> down) {
            auto node = std::make_shared<detail::TryMapNode<Output, U, E, F>>(transform, std::move(down));
            return detail::connect(node, upstream);
        });
    }

    // `transform` returns std::optional<U>; absent values are skipped.
    template <class F> auto compactMap(F transform) const {
        using U = typename std::decay_t<std::invoke_result_t<const F&, const Output&>>::value_type;
        return relay<U>([transform](const Output& value, const auto& receive) {
            if (auto mapped = transform(value)) {
                receive(*mapped);
            }
        });
    }

    template <class F> AnyPublisher<Output, Failure> filter(F isIncluded) const {
        return relay<Output>([isIncluded](const Output& value, const auto& receive) {
            if (isIncluded(value)) {
                receive(value);
            }
        });
    }

    // Each value becomes a publisher (with the same failure type) whose values are all passed on, interleaved as they
    // come; finishes when this stream and every inner one have finished.
    template <class F> auto flatMap(F transform) const {
        using Inner = std::decay_t<std::invoke_result_t<const F&, const Output&>>;
        using U = typename Inner::Output;
        static_assert(std::is_same_v<typename Inner::Failure, Failure>, "flatMap's publishers must share the failure");
        return AnyPublisher<U, Failure>([upstream = self(), transform](Observer<U, Failure> down) {
            auto node = std::make_shared<detail::FlattenNode<U, Failure>>(std::move(down));
            node->attach(upstream.subscribe(detail::observerFor<Output, Failure>(
                node, [transform](auto& stage, const Output& value) { stage.subscribeInner(transform(value)); })));
            return AnyCancellable(node);
        });
    }

    // Skips a value equal to the one passed on just before it.
    AnyPublisher<Output, Failure> removeDuplicates() const requires std::equality_comparable<Output> {
        return AnyPublisher<Output, Failure>([upstream = self()](Observer<Output, Failure> down) {
            auto last = std::make_shared<std::optional<Output>>(); // per subscription; deliveries are serial
            return upstream.subscribe({[last, receive = std::move(down.receive)](const Output& value) {
                                           if (*last && **last == value) {
                                               return;
                                           }
                                           *last = value;
                                           receive(value);
                                       },
                                       std::move(down.complete)});
        });
    }

    // Values of this publisher and of `others` as they arrive; finishes when all have finished, fails at the first
    // failure.
    template <class... Others> AnyPublisher<Output, Failure> merge(const Others&... others) const {
        std::vector<AnyPublisher<Output, Failure>> sources{eraseToAnyPublisher(), others.eraseToAnyPublisher()...};
        return AnyPublisher<Output, Failure>([sources](Observer<Output, Failure> down) {
            auto node = std::make_shared<detail::FlattenNode<Output, Failure>>(std::move(down));
            for (const auto& source : sources) {
                node->subscribeInner(source);
            }
            node->onCompletion(Completion<Failure>::finished()); // no more sources will come
            return AnyCancellable(node);
        });
    }

    // Passes a value on, on `queue`, once `interval` of the dispatch clock has gone by without a newer value.
    AnyPublisher<Output, Failure> debounce(dispatch::Seconds interval, dispatch::Queue queue) const {
        return AnyPublisher<Output, Failure>([upstream = self(), interval, queue](Observer<Output, Failure> down) {
            return detail::connect(
                std::make_shared<detail::DebounceNode<Output, Failure>>(interval, queue, std::move(down)), upstream);
        });
    }

    // One upstream subscription shared by every subscriber of the returned publisher.
    AnyPublisher<Output, Failure> share() const {
        auto node = std::make_shared<detail::ShareNode<Output, Failure>>(
            [upstream = self()](Observer<Output, Failure> observer) {
                return upstream.subscribe(std::move(observer));
            });
        return AnyPublisher<Output, Failure>(
            [node](Observer<Output, Failure> observer) { return node->subscribe(std::move(observer)); });
    }

    AnyPublisher<Output, Failure> handleEvents(Events<Output, Failure> events) const {
        return AnyPublisher<Output, Failure>([upstream = self(), events](Observer<Output, Failure> down) {
            if (events.receiveSubscription) {
                events.receiveSubscription();
            }
            return detail::connect(std::make_shared<detail::HandleEventsNode<Output, Failure>>(events, std::move(down)),
                                   upstream);
        });
    }

    // Delivers values and the completion on `queue`, in order.
    AnyPublisher<Output, Failure> receiveOn(dispatch::Queue queue) const {
        return AnyPublisher<Output, Failure>([upstream = self(), queue](Observer<Output, Failure> down) {
            return detail::connect(std::make_shared<detail::ReceiveOnNode<Output, Failure>>(queue, std::move(down)),
                                   upstream);
        });
    }

    // Subscribes on `queue`, so the whole upstream (a Deferred's body, a Just's delivery) runs there.
    AnyPublisher<Output, Failure> subscribeOn(dispatch::Queue queue) const {
        return AnyPublisher<Output, Failure>([upstream = self(), queue](Observer<Output, Failure> down) {
            auto link = std::make_shared<detail::Link>();
            queue.async([upstream, link, down = std::move(down)] {
                if (!link->isCancelled()) {
                    link->attach(upstream.subscribe(down));
                }
            });
            return AnyCancellable(link);
        });
    }

    // Subscribes with handlers; the subscription lasts as long as the returned cancellable.
    template <class OnCompletion, class OnValue>
    [[nodiscard]] AnyCancellable sink(OnCompletion receiveCompletion, OnValue receiveValue) const {
        return detail::connect(std::make_shared<detail::SinkSubscriber<Output, Failure>>(std::move(receiveCompletion),
                                                                                         std::move(receiveValue)),
                               self());
    }

    template <class OnValue>
    [[nodiscard]] AnyCancellable sink(OnValue receiveValue) const requires std::is_same_v<Failure, Never> {
        return sink([](const Completion<Never>&) {}, std::move(receiveValue));
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }

    // A stage that only changes values: `onValue(value, receive)` calls `receive` for what it passes on.
    template <class U, class OnValue> AnyPublisher<U, Failure> relay(OnValue onValue) const {
        return AnyPublisher<U, Failure>([upstream = self(), onValue](Observer<U, Failure> down) {
            return upstream.subscribe(
                {[onValue, receive = std::move(down.receive)](const Output& value) { onValue(value, receive); },
                 std::move(down.complete)});
        });
    }
};

// A publisher of any kind behind one type, for fields, parameters and results.
template <class Output, class Failure>
class AnyPublisher : public Publisher<AnyPublisher<Output, Failure>, Output, Failure> {
public:
    explicit AnyPublisher(SubscribeFunction<Output, Failure> subscribe)
        : subscribe_(std::make_shared<const SubscribeFunction<Output, Failure>>(std::move(subscribe))) {}

    AnyCancellable subscribe(Observer<Output, Failure> observer) const { return (*subscribe_)(std::move(observer)); }

private:
    std::shared_ptr<const SubscribeFunction<Output, Failure>> subscribe_;
};

} // namespace rx
