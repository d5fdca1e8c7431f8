#include "dispatch/Queue.h"

#include "dispatch/MainLoop.h"
#include "dispatch/QueueImpl.h"
#include "dispatch/ThreadPool.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace dispatch {

namespace detail {

namespace {
thread_local const QueueImpl* currentQueue = nullptr;
} // namespace

void QueueImpl::runAsCurrent(const std::function<void()>& work) const {
    struct Restore {
        const QueueImpl* previous;
        ~Restore() { currentQueue = previous; }
    } restore{currentQueue};
    currentQueue = this;
    work();
}

namespace {

class MainQueue final : public QueueImpl {
public:
    MainQueue() : QueueImpl("main", QoS::userInteractive) {}

    void async(std::function<void()> work) override {
        postToMain([this, work = std::move(work)] { runAsCurrent(work); });
    }

    void sync(const std::function<void()>& work) override {
        if (isMainThread()) {
            runAsCurrent(work);
            return;
        }
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        postToMain([&] {
            runAsCurrent(work);
            std::lock_guard lock(mutex);
            done = true;
            doneChanged.notify_one();
        });
        std::unique_lock lock(mutex);
        doneChanged.wait(lock, [&] { return done; });
    }

    bool isMain() const override { return true; }
};

class GlobalQueue final : public QueueImpl {
public:
    GlobalQueue(std::string label, QoS qos) : QueueImpl(std::move(label), qos) {}

    void async(std::function<void()> work) override {
        ThreadPool::shared().submit(qos(), [this, work = std::move(work)] { runAsCurrent(work); });
    }

    // A concurrent queue excludes nobody, so the caller runs the work at once.
    void sync(const std::function<void()>& work) override { runAsCurrent(work); }
};

// Runs on the pool one item at a time. A sync caller waits for its turn in the FIFO, then runs its work on its own
// thread while the queue is held for it, so no pool thread is blocked on behalf of a waiting caller.
class SerialQueue final : public QueueImpl {
public:
    SerialQueue(std::string label, QoS qos) : QueueImpl(std::move(label), qos) {}

    void async(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        items_.emplace_back(std::move(work));
        if (!held_) {
            held_ = true;
            scheduleDrain();
        }
    }

    void sync(const std::function<void()>& work) override {
        {
            std::unique_lock lock(mutex_);
            if (held_ || !items_.empty()) {
                Turn turn;
                items_.emplace_back(&turn);
                turn.granted.wait(lock, [&] { return turn.ready; });
            } else {
                held_ = true;
            }
        }
        struct Release {
            SerialQueue* queue;
            ~Release() { queue->release(); }
        } release{this};
        runAsCurrent(work);
    }

private:
    struct Turn {
        std::condition_variable granted;
        bool ready = false;
    };
    using Item = std::variant<std::function<void()>, Turn*>;

    // Bounded so that a busy queue does not keep a pool thread from other queues for ever.
    static constexpr int drainBatch = 16;

    void scheduleDrain() {
        ThreadPool::shared().submit(
            qos(), [self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); });
    }

    void drain() {
        for (int ran = 0; ran < drainBatch; ++ran) {
            std::unique_lock lock(mutex_);
            if (items_.empty()) {
                held_ = false;
                return;
            }
            Item item = std::move(items_.front());
            items_.pop_front();
            if (auto* turn = std::get_if<Turn*>(&item)) {
                (*turn)->ready = true; // the queue stays held: it passes to the sync caller
                (*turn)->granted.notify_one();
                return;
            }
            lock.unlock();
            runAsCurrent(std::get<std::function<void()>>(item));
        }
        release();
    }

    void release() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            held_ = false;
        } else {
            scheduleDrain();
        }
    }

    std::mutex mutex_;
    std::deque<Item> items_;
    bool held_ = false; // a drain or a sync caller owns the queue
};

const char* qosName(QoS qos) {
    switch (qos) {
    case QoS::userInteractive:
        return "userInteractive";
    case QoS::userInitiated:
        return "userInitiated";
    case QoS::default_:
        return "default";
    case QoS::utility:
        return "utility";
    case QoS::background:
        return "background";
    }
    return "default";
}

} // namespace
} // namespace detail

// The main and global queues are never destroyed: pool workers and the timer thread may use them during exit.
Queue Queue::main() {
    static const Queue* queue = new Queue(std::make_shared<detail::MainQueue>());
    return *queue;
}

Queue Queue::global(QoS qos) {
    static const auto* queues = [] {
        auto make = [](QoS qos) {
            return Queue(std::make_shared<detail::GlobalQueue>(std::string("global.") + detail::qosName(qos), qos));
        };
        return new std::array<Queue, 5>{make(QoS::userInteractive), make(QoS::userInitiated), make(QoS::default_),
                                        make(QoS::utility), make(QoS::background)};
    }();
    return (*queues)[static_cast<std::size_t>(qos)];
}

Queue::Queue(std::string label, QoS qos) : impl_(std::make_shared<detail::SerialQueue>(std::move(label), qos)) {}

void Queue::async(std::function<void()> work) const {
    impl_->async(std::move(work));
}

void Queue::syncVoid(const std::function<void()>& work) const {
    impl_->sync(work);
}

void Queue::asyncAfter(Seconds delay, std::function<void()> work) const {
    Clock& current = clock();
    current.schedule(current.after(delay), *this, std::move(work));
}

const std::string& Queue::label() const {
    return impl_->label();
}

QoS Queue::qos() const {
    return impl_->qos();
}

bool Queue::isMain() const {
    return impl_->isMain();
}

std::optional<Queue> Queue::current() {
    if (detail::currentQueue != nullptr) {
        if (auto running = std::const_pointer_cast<detail::QueueImpl>(detail::currentQueue->weak_from_this().lock())) {
            return Queue(std::move(running));
        }
    }
    return isMainThread() ? std::optional<Queue>(main()) : std::nullopt;
}

std::string currentQueueLabel() {
    if (detail::currentQueue != nullptr) {
        return detail::currentQueue->label();
    }
    return isMainThread() ? Queue::main().label() : std::string();
}

} // namespace dispatch
