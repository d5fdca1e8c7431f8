#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace rx {

// The failure type of a publisher that cannot fail: no value of it can exist.
struct Never {
    Never() = delete;
};

// How a stream ended: finished normally, or failed with an error.
template <class Failure> struct Completion {
    std::optional<Failure> failure; // absent: finished

    static Completion finished() { return {}; }
    static Completion failed(Failure error) { return Completion{std::move(error)}; }
    bool isFinished() const { return !failure.has_value(); }
};

// A completion seen through a wider failure type: a stream that never fails can join one that may.
template <class To, class From> Completion<To> completionAs(const Completion<From>& completion) {
    if constexpr (std::is_same_v<To, From>) {
        return completion;
    } else {
        static_assert(std::is_same_v<From, Never>, "only a stream that never fails can take another failure type");
        return Completion<To>::finished();
    }
}

} // namespace rx
