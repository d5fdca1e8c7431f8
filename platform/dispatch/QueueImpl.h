#pragma once

// Internal to the dispatch area.

#include "dispatch/Queue.h"

#include <functional>
#include <memory>
#include <string>

namespace dispatch::detail {

class QueueImpl : public std::enable_shared_from_this<QueueImpl> {
public:
    QueueImpl(std::string label, QoS qos) : label_(std::move(label)), qos_(qos) {}
    virtual ~QueueImpl() = default;
    QueueImpl(const QueueImpl&) = delete;
    QueueImpl& operator=(const QueueImpl&) = delete;

    virtual void async(std::function<void()> work) = 0;
    virtual void sync(const std::function<void()>& work) = 0;
    virtual bool isMain() const { return false; }

    const std::string& label() const { return label_; }
    QoS qos() const { return qos_; }

    // Runs `work` with this queue marked as the current queue of the calling thread.
    void runAsCurrent(const std::function<void()>& work) const;

private:
    std::string label_;
    QoS qos_;
};

// The main queue's items, kept by the main loop.
void postToMain(std::function<void()> work);

} // namespace dispatch::detail
