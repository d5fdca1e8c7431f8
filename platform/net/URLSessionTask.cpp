/*
 * Carries a task from suspended to completed and delivers its answer once. resume() and cancel()
 * move an atomic state, then either pass the task to the engine or end it themselves through
 * finish(). finish() takes the completion, counts the task down and either queues the completion
 * or, during a hold, stores it for a later release. The counter, the list of running requests and
 * the held deliveries are shared by the tasks of all sessions.
 */
#include "net/URLSessionTask.h"

#include "net/TransferEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace net {

namespace {
std::atomic<std::size_t> unfinished{0};

struct Running {
    std::mutex mutex;
    std::map<std::uint64_t, std::string> requests;
    std::uint64_t next = 0;
};

// Never freed, so a task that ends while the process exits still finds the mutex and the map.
Running& running() {
    static Running* shared = new Running();
    return *shared;
}

std::string requestText(const URLRequest& request) {
    const auto& url = request.url();
    std::string address = url.scheme().value_or("") + "://" + url.host().value_or("");
    if (auto port = url.port()) {
        address += ":" + std::to_string(*port);
    }
    return request.httpMethod() + " " + address + url.path();
}

struct Delivery {
    std::function<void()> deliver;
    bool picture = false;
};

struct Held {
    std::mutex mutex;
    bool holding = false;
    std::vector<Delivery> deliveries;
};

// A failure has no response and so never counts as a picture; it stays held until
// releaseHeldCompletions().
bool answersPicture(const DataTaskResult& result) {
    if (!result) {
        return false;
    }
    auto type = result->response.valueForHTTPHeaderField("Content-Type").value_or("");
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type.starts_with("image/");
}

Held& held() {
    static Held* shared = new Held();
    return *shared;
}
} // namespace

void URLSessionTask::holdCompletions(bool hold) {
    {
        std::lock_guard lock(held().mutex);
        held().holding = hold;
    }
    // The flag falls first: a finish() that still saw the hold has already stored its delivery, so
    // this release finds it.
    if (!hold) {
        releaseHeldCompletions();
    }
}

std::size_t URLSessionTask::releaseHeldCompletions() {
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(held().mutex);
        deliveries.swap(held().deliveries);
    }
    // Runs without the lock, so finish() can go on storing meanwhile; what it adds waits for the
    // next release.
    for (auto& delivery : deliveries) {
        delivery.deliver();
    }
    return deliveries.size();
}

std::size_t URLSessionTask::releaseHeldPictures() {
    std::vector<Delivery> pictures;
    {
        std::lock_guard lock(held().mutex);
        auto& deliveries = held().deliveries;
        // Pictures move to the front and both groups keep their order: text A, picture B, text C,
        // picture D become B, D, A, C, and the first two are taken out.
        auto others = std::stable_partition(deliveries.begin(), deliveries.end(),
                                            [](const Delivery& delivery) { return delivery.picture; });
        std::move(deliveries.begin(), others, std::back_inserter(pictures));
        deliveries.erase(deliveries.begin(), others);
    }
    for (auto& delivery : pictures) {
        delivery.deliver();
    }
    return pictures.size();
}

std::size_t URLSessionTask::heldCompletionCount() {
    std::lock_guard lock(held().mutex);
    return held().deliveries.size();
}

std::size_t URLSessionTask::unfinishedCount() {
    return unfinished.load();
}

std::vector<std::string> URLSessionTask::unfinishedRequests() {
    std::lock_guard lock(running().mutex);
    std::vector<std::string> texts;
    for (const auto& [key, text] : running().requests) {
        texts.push_back(text);
    }
    return texts;
}

void URLSessionTask::countDown() {
    // True for one caller at most; a task cancelled before resume() was never counted and changes
    // nothing here.
    if (counted_.exchange(false)) {
        {
            std::lock_guard lock(running().mutex);
            running().requests.erase(runningKey_);
        }
        --unfinished;
    }
}

URLSessionTask::URLSessionTask(std::uint64_t identifier, URLRequest request,
                               std::weak_ptr<detail::TransferEngine> engine, dispatch::Queue queue,
                               DataTaskCompletion completion)
    : identifier_(identifier), request_(std::move(request)), engine_(std::move(engine)), queue_(std::move(queue)),
      completion_(std::move(completion)) {}

void URLSessionTask::resume() {
    State expected = State::suspended;
    if (!state_.compare_exchange_strong(expected, State::running)) {
        return;
    }
    {
        std::lock_guard lock(running().mutex);
        // Task identifiers start at 1 in each session and would collide here; this shared counter
        // also keeps the map in start order.
        runningKey_ = ++running().next;
        running().requests[runningKey_] = requestText(request_);
    }
    counted_ = true;
    ++unfinished;
    auto engine = engine_.lock();
    auto self = self_.lock();
    if (!engine || !self) {
        finish(std::unexpected(detail::cancelledError()));
        return;
    }
    engine->start(std::move(self));
}

void URLSessionTask::cancel() {
    State expected = State::suspended;
    if (state_.compare_exchange_strong(expected, State::canceling)) {
        finish(std::unexpected(detail::cancelledError()));
        return;
    }
    // The failed exchange wrote the actual state into expected, so it must be set again.
    expected = State::running;
    if (!state_.compare_exchange_strong(expected, State::canceling)) {
        return;
    }
    auto engine = engine_.lock();
    auto self = self_.lock();
    if (engine && self) {
        engine->cancel(std::move(self));
    } else {
        finish(std::unexpected(detail::cancelledError()));
    }
}

bool URLSessionTask::finish(DataTaskResult result) {
    // Only the first caller gets past this, so completion_ is moved out once without a lock.
    if (state_.exchange(State::completed) == State::completed) {
        return false;
    }
    auto completion = std::move(completion_);
    if (completion) {
        // Read now, because the next statement moves the result away.
        const bool picture = answersPicture(result);
        auto deliver = [queue = queue_, completion = std::move(completion), result = std::move(result)]() mutable {
            queue.async([completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
        };
        // Lock order is held() before running(), which countDown() takes below; the reverse order
        // elsewhere could deadlock.
        std::unique_lock lock(held().mutex);
        if (held().holding) {
            // Counted down with the lock held, so a host never sees the task neither unfinished nor held.
            held().deliveries.push_back({std::move(deliver), picture});
            countDown();
            return true;
        }
        lock.unlock();
        // Counted down first: whoever the answer reaches sees the task finished.
        countDown();
        deliver();
        return true;
    }
    countDown();
    return true;
}

} // namespace net
