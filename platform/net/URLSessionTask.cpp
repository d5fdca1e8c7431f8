#include "net/URLSessionTask.h"

#include "net/TransferEngine.h"

namespace net {

namespace {
std::atomic<std::size_t> unfinished{0};
} // namespace

std::size_t URLSessionTask::unfinishedCount() {
    return unfinished.load();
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
    if (state_.exchange(State::completed) == State::completed) {
        return false;
    }
    if (counted_.exchange(false)) {
        --unfinished;
    }
    auto completion = std::move(completion_);
    if (completion) {
        queue_.async([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    }
    return true;
}

} // namespace net
