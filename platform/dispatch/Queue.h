#pragma once

#include "dispatch/Clock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace dispatch {

// Quality of service: the pool runs pending work of a higher class first.
enum class QoS { userInteractive, userInitiated, default_, utility, background };

namespace detail {
class QueueImpl;
}

// A dispatch queue. A cheap handle: copies name the same queue.
//  - main(): served by the thread that runs runMainLoop() (or pumps it with runMainUntil()/drainMain()).
//  - global(qos): concurrent, on the shared thread pool.
//  - Queue(label, qos): serial; FIFO, one item at a time, on the pool.
class Queue {
public:
    static Queue main();
    static Queue global(QoS qos = QoS::default_);
    explicit Queue(std::string label, QoS qos = QoS::default_);

    // Work queued to the main queue from the main thread runs on a later turn, never inline.
    void async(std::function<void()> work) const;

    // Runs `work` as part of this queue and waits for it. On a serial queue the caller's thread runs it once the
    // queue's earlier work is done; on the main queue from the main thread it runs inline. Calling sync on the serial
    // queue that is running the caller deadlocks, as on the platform.
    template <class F> std::decay_t<std::invoke_result_t<F&>> sync(F&& work) const {
        using Result = std::decay_t<std::invoke_result_t<F&>>;
        if constexpr (std::is_void_v<Result>) {
            syncVoid([&work] { work(); });
        } else {
            std::optional<Result> result;
            syncVoid([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Queues `work` once the current clock has moved on by `delay`.
    void asyncAfter(Seconds delay, std::function<void()> work) const;

    // The queue whose work this thread is running; the main queue on the main thread otherwise; none elsewhere.
    static std::optional<Queue> current();

    const std::string& label() const;
    QoS qos() const;
    bool isMain() const;

    bool operator==(const Queue& other) const { return impl_ == other.impl_; }

private:
    explicit Queue(std::shared_ptr<detail::QueueImpl> impl) : impl_(std::move(impl)) {}
    void syncVoid(const std::function<void()>& work) const;

    std::shared_ptr<detail::QueueImpl> impl_;
};

// The label of the queue whose work this thread is running; the main queue's label on the main thread otherwise;
// empty elsewhere.
std::string currentQueueLabel();

} // namespace dispatch
