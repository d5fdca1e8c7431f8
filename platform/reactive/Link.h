#pragma once

#include "reactive/Cancellable.h"
#include "reactive/Observer.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace rx::detail {

// The state of one subscription at one stage of a pipeline, which knows its upstream subscription. Publishers may
// deliver (and the subscriber may cancel) while subscribe() is still running, so a cancellation that comes before the
// upstream handle is attached cancels that handle as soon as it arrives.
class Link : public Cancellable {
public:
    void attach(AnyCancellable upstream);
    // From downstream: the upstream is cancelled and this stage delivers nothing more.
    void cancel() override;
    bool isCancelled() const { return cancelled_.load(); }

protected:
    // From the stage itself (it produced its own failure): the upstream stops, the stage may still deliver.
    void cancelUpstream();

private:
    std::mutex mutex_;
    std::atomic<bool> cancelled_ = false;
    bool upstreamCancelled_ = false;
    AnyCancellable upstream_;
};

// An observer that forwards to a stage (values through `onValue(stage, value)`, the completion to its onCompletion)
// while the stage lives and is not cancelled. It holds the stage weakly: the stage belongs to whoever holds its
// cancellable, not to the publisher upstream.
template <class Output, class Failure, class Node, class OnValue>
Observer<Output, Failure> observerFor(const std::shared_ptr<Node>& node, OnValue onValue) {
    std::weak_ptr<Node> weak = node;
    return {[weak, onValue](const Output& value) {
                if (auto stage = weak.lock(); stage && !stage->isCancelled()) {
                    onValue(*stage, value);
                }
            },
            [weak](const Completion<Failure>& completion) {
                if (auto stage = weak.lock(); stage && !stage->isCancelled()) {
                    stage->onCompletion(completion);
                }
            }};
}

template <class Output, class Failure, class Node>
Observer<Output, Failure> observerFor(const std::shared_ptr<Node>& node) {
    return observerFor<Output, Failure>(node, [](Node& stage, const Output& value) { stage.onValue(value); });
}

// Subscribes `node` to `upstream` and hands back the node as the subscription.
template <class Node, class Upstream>
AnyCancellable connect(const std::shared_ptr<Node>& node, const Upstream& upstream) {
    node->attach(upstream.subscribe(observerFor<typename Upstream::Output, typename Upstream::Failure>(node)));
    return AnyCancellable(node);
}

} // namespace rx::detail
