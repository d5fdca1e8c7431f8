#pragma once

#include "Network/AsyncTask.h"
#include "Network/URLAsyncTask.h"
#include "foundation/Error.h"

#include <any>
#include <functional>
#include <memory>

namespace brivant {

class AsyncTaskService;
class Session;

// A stage that the intercepted network service runs around every URL task: it may change the request, the response
// of a successful run, or offer a task to run instead of one that failed. Every operation has a default, so an
// interceptor overrides only what it needs. Tasks keep their response type through every change: a task handed on is
// one derived from the task received (`addingHeaders` and the like), a response handed on has the type received.
class AsyncTaskInterceptor {
public:
    using URLTask = std::shared_ptr<const AnyURLAsyncTask>;
    using TaskDelivery = std::function<void(URLTask)>;

    virtual ~AsyncTaskInterceptor() = default;

    // The form the chain calls. `completion` is called exactly once, on any thread and at any time; before that the
    // interceptor may run other tasks through `networkService`. By default: the synchronous form, delivered at once
    // on the calling thread.
    virtual void intercept(URLTask task, const std::shared_ptr<Session>& session,
                           const std::shared_ptr<AsyncTaskService>& networkService, const TaskDelivery& completion);
    // By default the task unchanged.
    virtual URLTask intercept(URLTask task, const std::shared_ptr<Session>& session);
    // By default the response unchanged.
    virtual std::any interceptResponse(std::any response, const std::shared_ptr<Session>& session);
    // A task to run instead of the one that failed, or nothing (the default). The service counts no retries: an
    // interceptor that offers them bounds them itself.
    virtual URLTask interceptErrorWithRetryTask(const URLTask& task, const fnd::Error& error,
                                                const std::shared_ptr<Session>& session);
};

} // namespace brivant
