/*
 * Answers whether the caller is on the dispatch layer's main thread, and ends the process with a
 * message naming the call when it was not.
 */
#include "ui/MainThread.h"

#include "dispatch/MainLoop.h"

#include <cstdio>
#include <cstdlib>

namespace ui::detail {

bool onMainThread() {
    return dispatch::isMainThread();
}

void offMainThread(const std::source_location& call) {
    std::fprintf(stderr, "ui: %s was called off the main thread (%s:%u); the ui layer is main thread only\n",
                 call.function_name(), call.file_name(), unsigned(call.line()));
    std::fflush(stderr);
    std::abort();
}

} // namespace ui::detail
