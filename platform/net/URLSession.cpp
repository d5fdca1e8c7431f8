#include "net/URLSession.h"

#include "net/TransferEngine.h"

namespace net {

std::shared_ptr<URLSession> URLSession::shared() {
    static const std::shared_ptr<URLSession> session = create();
    return session;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration) {
    return std::make_shared<URLSession>(std::move(configuration));
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), engine_(detail::TransferEngine::create(configuration_)) {}

URLSession::~URLSession() {
    engine_->shutdown();
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request, DataTaskCompletion completion) {
    return makeTask(std::move(request), std::move(completion));
}

std::shared_ptr<URLSessionTask> URLSession::uploadTask(URLRequest request, fnd::Data body,
                                                       DataTaskCompletion completion) {
    request.setHTTPBody(std::move(body));
    return makeTask(std::move(request), std::move(completion));
}

std::shared_ptr<URLSessionTask> URLSession::makeTask(URLRequest request, DataTaskCompletion completion) {
    auto deliver = [](std::function<void()> work) { work(); };
    std::shared_ptr<URLSessionTask> task(
        new URLSessionTask(nextIdentifier_++, std::move(request), engine_, std::move(deliver), std::move(completion)));
    task->self_ = task;
    return task;
}

} // namespace net
