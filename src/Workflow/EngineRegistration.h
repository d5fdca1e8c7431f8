#pragma once

#include <mutex>
#include <utility>

namespace brivant {

// One maker the engine calls but a layer above it supplies: the step types and the Pollaris screens fill theirs in
// from the composition root at start-up, so that the engine never names them. Reads may come from the loading queue.
template <class Maker> class EngineRegistration {
public:
    void set(Maker maker) {
        std::lock_guard lock(mutex_);
        maker_ = std::move(maker);
    }
    // Empty until set.
    Maker get() const {
        std::lock_guard lock(mutex_);
        return maker_;
    }

private:
    mutable std::mutex mutex_;
    Maker maker_;
};

} // namespace brivant
