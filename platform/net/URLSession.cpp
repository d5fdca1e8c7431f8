/*
 * Turns requests into tasks that run on one engine, made with the session and shut down by its
 * destructor. dataTask() makes every task, suspended; uploadTask() only puts in the body first,
 * and a publisher makes and resumes a new task for each subscription, passing its answer to the
 * observer unless the subscription is gone or cancelled.
 */
#include "net/URLSession.h"

#include "net/TransferEngine.h"

namespace net {
namespace {
// The subscription of one publisher transfer: cancelling it silences the answer and stops the transfer.
class TransferSubscription : public rx::Cancellable {
public:
    void cancel() override {
        // The flag is set before the task is cancelled, so the "cancelled" answer this causes is
        // never passed to the observer.
        if (!cancelled_.exchange(true)) {
            if (auto task = task_.lock()) {
                task->cancel();
            }
        }
    }
    bool isCancelled() const { return cancelled_.load(); }
    void setTask(const std::shared_ptr<URLSessionTask>& task) { task_ = task; }

private:
    std::atomic<bool> cancelled_{false};
    std::weak_ptr<URLSessionTask> task_;
};
} // namespace

std::shared_ptr<URLSession> URLSession::shared() {
    // Never destroyed: at exit its answers would go to queues that may already be gone.
    static const auto* session = new std::shared_ptr<URLSession>(create());
    return *session;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration) {
    return std::make_shared<URLSession>(std::move(configuration));
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), engine_(detail::TransferEngine::create(configuration_)) {}

URLSession::~URLSession() {
    // Dropping the pointer would not be enough, since the worker keeps the engine alive until it
    // has stopped.
    engine_->shutdown();
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request, dispatch::Queue queue,
                                                     DataTaskCompletion completion) {
    std::shared_ptr<URLSessionTask> task(
        new URLSessionTask(nextIdentifier_++, std::move(request), engine_, std::move(queue), std::move(completion)));
    // resume() and cancel() lock this to hand the engine a shared pointer; left empty, resume()
    // would answer "cancelled" at once.
    task->self_ = task;
    return task;
}

std::shared_ptr<URLSessionTask> URLSession::uploadTask(URLRequest request, fnd::Data body, dispatch::Queue queue,
                                                       DataTaskCompletion completion) {
    request.setHTTPBody(std::move(body));
    return dataTask(std::move(request), std::move(queue), std::move(completion));
}

rx::AnyPublisher<DataResponse, fnd::Error> URLSession::dataTaskPublisher(URLRequest request) {
    return rx::AnyPublisher<DataResponse, fnd::Error>(
        [session = shared_from_this(), request](rx::Observer<DataResponse, fnd::Error> observer) {
            auto subscription = std::make_shared<TransferSubscription>();
            std::weak_ptr<TransferSubscription> weak = subscription;
            auto task = session->dataTask(
                request, dispatch::Queue::global(), [weak, observer = std::move(observer)](DataTaskResult result) {
                    // Held weakly, the subscription also counts as cancelled once its last owner
                    // drops it.
                    auto live = weak.lock();
                    if (!live || live->isCancelled()) {
                        return;
                    }
                    if (result) {
                        observer.receive(*result);
                        observer.complete(rx::Completion<fnd::Error>::finished());
                    } else {
                        observer.complete(rx::Completion<fnd::Error>::failed(std::move(result.error())));
                    }
                });
            // Set before resume() and before the subscriber gets its handle, so cancel() finds the
            // task pointer already written.
            subscription->setTask(task);
            task->resume();
            return rx::AnyCancellable(subscription);
        });
}

} // namespace net
