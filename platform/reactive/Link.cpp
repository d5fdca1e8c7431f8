/*
 * Stores the upstream handle under the mutex but cancels it outside, so whichever of attaching and
 * cancelling comes second ends the upstream, and code that runs may re-enter the link.
 */
#include "reactive/Link.h"

namespace rx::detail {

void Link::attach(AnyCancellable upstream) {
    {
        std::lock_guard lock(mutex_);
        if (!upstreamCancelled_) {
            upstream_ = std::move(upstream);
            return;
        }
    }
    upstream.cancel();
}

void Link::cancel() {
    cancelled_.store(true);
    cancelUpstream();
}

void Link::cancelUpstream() {
    AnyCancellable upstream;
    {
        std::lock_guard lock(mutex_);
        upstreamCancelled_ = true;
        upstream = std::move(upstream_);
    }
    upstream.cancel();
}

} // namespace rx::detail
