#pragma once

#include "foundation/Data.h"
#include "net/URLRequest.h"
#include "net/URLSessionConfiguration.h"
#include "net/URLSessionTask.h"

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
class URLSession {
public:
    static std::shared_ptr<URLSession> shared();
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration = {});
    explicit URLSession(URLSessionConfiguration configuration);
    // Transfers still running are cancelled and answer "cancelled".
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    const URLSessionConfiguration& configuration() const { return configuration_; }

    // Tasks start suspended; resume() starts them.
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request, DataTaskCompletion completion);
    // The body replaces the request's own.
    std::shared_ptr<URLSessionTask> uploadTask(URLRequest request, fnd::Data body, DataTaskCompletion completion);

private:
    std::shared_ptr<URLSessionTask> makeTask(URLRequest request, DataTaskCompletion completion);

    const URLSessionConfiguration configuration_;
    std::shared_ptr<detail::TransferEngine> engine_;
    std::atomic<std::uint64_t> nextIdentifier_{1};
};

} // namespace net
