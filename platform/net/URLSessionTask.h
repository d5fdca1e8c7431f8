#pragma once

#include "dispatch/Queue.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "net/HTTPURLResponse.h"
#include "net/URLRequest.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {

namespace detail {
class TransferEngine;
}

// A finished transfer: the body bytes and the HTTP answer. Any HTTP status is a success here.
struct DataResponse {
    fnd::Data data;
    HTTPURLResponse response;
};
using DataTaskResult = std::expected<DataResponse, fnd::Error>;
using DataTaskCompletion = std::function<void(DataTaskResult)>;

// One transfer of a session. Made suspended; resume() starts it. The completion runs exactly once, on the queue
// given with it.
class URLSessionTask {
public:
    enum class State { running = 0, suspended = 1, canceling = 2, completed = 3 };

    std::uint64_t taskIdentifier() const { return identifier_; }
    const URLRequest& originalRequest() const { return request_; }
    State state() const { return state_.load(); }

    void resume();
    // Answers the cancelled URL error unless the task has already finished.
    void cancel();

    // Tasks of every session, resumed and not yet finished: what a host waits for before it calls the app idle.
    static std::size_t unfinishedCount();
    // The same tasks by method and address (without query or fragment, which may hold secrets), oldest first: what a
    // host names when it gives up waiting.
    static std::vector<std::string> unfinishedRequests();
    // While held, a finished task keeps its completion back until releaseHeldCompletions(), so that a host running
    // the app on its own clock chooses when an answer arrives. Ending the hold releases what was held.
    static void holdCompletions(bool hold);
    // Queues every completion held back, in the order their tasks finished. Returns how many.
    static std::size_t releaseHeldCompletions();
    // Queues only the held completions whose answer is a picture (an image content type), in order: a host waits for
    // pictures as for other work and holds back the answers that change what a screen is. Returns how many.
    static std::size_t releaseHeldPictures();
    static std::size_t heldCompletionCount();

private:
    friend class URLSession;
    friend class detail::TransferEngine;
    URLSessionTask(std::uint64_t identifier, URLRequest request, std::weak_ptr<detail::TransferEngine> engine,
                   dispatch::Queue queue, DataTaskCompletion completion);
    // False when the task had already finished.
    bool finish(DataTaskResult result);

    const std::uint64_t identifier_;
    const URLRequest request_;
    const std::weak_ptr<detail::TransferEngine> engine_;
    const dispatch::Queue queue_;
    DataTaskCompletion completion_;
    std::atomic<State> state_{State::suspended};
    std::atomic<bool> counted_{false};
    // Its place among the unfinished requests while it runs.
    std::uint64_t runningKey_ = 0;
    // Counts the task down once, however it ends.
    void countDown();
    std::weak_ptr<URLSessionTask> self_;
};

} // namespace net
