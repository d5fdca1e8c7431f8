#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace dispatch {

// Runs `work` the first time any thread reaches it for `token`; callers that arrive meanwhile wait for it to end.
using OnceToken = std::once_flag;

template <class F> void once(OnceToken& token, F&& work) {
    std::call_once(token, std::forward<F>(work));
}

// A value made by the first caller of get() and shared, unchanged, by every later caller on any thread.
template <class T> class Lazy {
public:
    template <class Make> const T& get(Make&& make) {
        std::call_once(token_, [&] { value_.emplace(std::forward<Make>(make)()); });
        return *value_;
    }

private:
    OnceToken token_;
    std::optional<T> value_;
};

} // namespace dispatch
