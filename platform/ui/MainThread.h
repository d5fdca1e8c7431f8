#pragma once

#include <source_location>

namespace ui {

namespace detail {
[[noreturn]] void offMainThread(const std::source_location& call);
bool onMainThread();
} // namespace detail

// The ui layer is main thread only. Debug builds check it on entry to every class and function family whose header
// says so: a call from another thread stops the program with a message naming the call.
inline void requireMainThread(const std::source_location& call = std::source_location::current()) {
#ifndef NDEBUG
    if (!detail::onMainThread()) {
        detail::offMainThread(call);
    }
#else
    (void)call;
#endif
}

} // namespace ui
