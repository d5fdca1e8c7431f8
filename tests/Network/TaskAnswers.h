#pragma once

#include "Network/AsyncTask.h"
#include "Network/URLAsyncTask.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// The answers of a task service, collected wherever they arrive, with the queue each arrived on.
template <class T> class Answers {
public:
    brivant::TaskCompletion<T> collector() {
        return [this](brivant::TaskResult<T> result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            labels_.push_back(dispatch::currentQueueLabel());
        };
    }
    std::vector<brivant::TaskResult<T>> results() const {
        std::lock_guard lock(mutex_);
        return results_;
    }
    std::vector<std::string> labels() const {
        std::lock_guard lock(mutex_);
        return labels_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return results_.size();
    }
    // Pumps the main queue until `n` answers are in.
    bool waitFor(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(10)) const {
        return dispatch::runMainUntil([&] { return count() >= n; }, limit);
    }

private:
    mutable std::mutex mutex_;
    std::vector<brivant::TaskResult<T>> results_;
    std::vector<std::string> labels_;
};

// A request without body or credential whose answer is its raw bytes.
inline brivant::URLAsyncTask<fnd::Data> rawTask(const std::string& url,
                                                brivant::HTTPMethod method = brivant::HTTPMethod::GET,
                                                brivant::TaskHeaders headers = {},
                                                bool shouldInterceptResponse = false) {
    return brivant::URLAsyncTask<fnd::Data>::build(
        *fnd::URL::parse(url), method, std::nullopt, nullptr, std::nullopt, std::move(headers), shouldInterceptResponse,
        [](const fnd::Data& body) -> brivant::TaskResult<fnd::Data> { return body; });
}

// The body of an answer, or the failure's code.
inline std::string text(const brivant::TaskResult<fnd::Data>& result) {
    return result ? fnd::stringFromData(*result) : "<failed " + std::to_string(result.error().code()) + ">";
}

} // namespace testsupport
