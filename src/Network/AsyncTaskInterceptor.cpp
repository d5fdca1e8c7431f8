/*
 * Supplies the interceptor defaults, which pass tasks and responses through unchanged and offer no
 * retry.
 */
#include "Network/AsyncTaskInterceptor.h"

namespace brivant {

void AsyncTaskInterceptor::intercept(URLTask task, const std::shared_ptr<Session>& session,
                                     const std::shared_ptr<AsyncTaskService>& networkService,
                                     const TaskDelivery& completion) {
    (void)networkService;
    // The two-argument call is virtual, so an interceptor that overrides only that form still
    // takes effect for callers of this one; the completion runs before this method returns.
    completion(intercept(std::move(task), session));
}

AsyncTaskInterceptor::URLTask AsyncTaskInterceptor::intercept(URLTask task, const std::shared_ptr<Session>& session) {
    (void)session;
    return task;
}

std::any AsyncTaskInterceptor::interceptResponse(std::any response, const std::shared_ptr<Session>& session) {
    (void)session;
    return response;
}

AsyncTaskInterceptor::URLTask
AsyncTaskInterceptor::interceptErrorWithRetryTask(const URLTask& task, const fnd::Error& error,
                                                  const std::shared_ptr<Session>& session) {
    (void)task;
    (void)error;
    (void)session;
    return nullptr;
}

} // namespace brivant
