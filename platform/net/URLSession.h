#pragma once

#include "dispatch/Queue.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "net/URLRequest.h"
#include "net/URLSessionConfiguration.h"
#include "net/URLSessionTask.h"
#include "reactive/Publisher.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace net {

namespace detail {
class TransferEngine;
}

// HTTP transfers over libcurl, one worker thread per session.
// Any HTTP status is an answer; only transport failures are errors, with the platform's URL error codes.
// Redirects are followed within the same origin (scheme, host, port) and drop the "Authorization" field;
// a redirect elsewhere is answered as the response it is.
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    static std::shared_ptr<URLSession> shared();
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration = {});
    explicit URLSession(URLSessionConfiguration configuration);
    // Transfers still running are cancelled and answer "cancelled".
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    const URLSessionConfiguration& configuration() const { return configuration_; }

    // Tasks start suspended; resume() starts them. The completion runs on `queue`.
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request, dispatch::Queue queue, DataTaskCompletion completion);
    // The body replaces the request's own.
    std::shared_ptr<URLSessionTask> uploadTask(URLRequest request, fnd::Data body, dispatch::Queue queue,
                                               DataTaskCompletion completion);

    // One transfer per subscription, started when subscribed; the answer and the finish (or the failure) arrive on a
    // global queue. Cancelling the subscription cancels the transfer and nothing more is delivered.
    rx::AnyPublisher<DataResponse, fnd::Error> dataTaskPublisher(URLRequest request);

private:
    const URLSessionConfiguration configuration_;
    std::shared_ptr<detail::TransferEngine> engine_;
    std::atomic<std::uint64_t> nextIdentifier_{1};
};

} // namespace net
