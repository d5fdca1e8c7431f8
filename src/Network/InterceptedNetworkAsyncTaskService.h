#pragma once

#include "Network/AsyncTaskInterceptor.h"
#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/NetworkService.h"
#include "Network/PostmanTaskInterceptor.h"
#include "dispatch/Queue.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace brivant {

// Wraps a task service and runs every URL task (URL tasks, tasks that convert to one, results uploads) through an
// ordered list of interceptors before the wrapped service sends it: first the bearer token, the preferred language
// and the mock-server header, then the given interceptors in their order. Other tasks go to the wrapped service as
// they are. A successful response of a task that asks for it passes back through every interceptor; a failure is
// replaced by the outcome of the first retry task an interceptor offers. Answers come on the queue the wrapped
// service answers on. A request whose service is released before it is answered is answered with the cancelled URL
// error.
class InterceptedNetworkAsyncTaskService final
    : public AsyncTaskService,
      public CustomisableErrorTypes,
      public std::enable_shared_from_this<InterceptedNetworkAsyncTaskService> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using URLTask = AsyncTaskInterceptor::URLTask;
    using TaskDelivery = AsyncTaskInterceptor::TaskDelivery;
    using Interceptors = std::vector<std::shared_ptr<AsyncTaskInterceptor>>;

    static std::shared_ptr<InterceptedNetworkAsyncTaskService>
    create(std::shared_ptr<AsyncTaskService> networkService, const Interceptors& interceptors,
           std::shared_ptr<CredentialStoreProtocol> credentialStore,
           std::string mockServerHostSuffix = std::string(PostmanTaskInterceptor::defaultMockServerHostSuffix));

    InterceptedNetworkAsyncTaskService(Passkey, std::shared_ptr<AsyncTaskService> networkService,
                                       Interceptors interceptors);

    const std::shared_ptr<AsyncTaskService>& networkService() const { return networkService_; }
    const Interceptors& interceptors() const { return interceptors_; }
    // Where every chain starts: the global user-interactive queue.
    const dispatch::Queue& interceptorQueue() const { return interceptorQueue_; }

    // The wrapped service's, when it takes response error types; none otherwise.
    std::vector<ResponseErrorType> responseErrorsTypes() const override;
    void addResponseErrorsTypes(const std::vector<ResponseErrorType>& types) override;

    bool canPerform(const AsyncTask& task) const override;
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override;

    // The URL task a task stands for: itself, its conversion, or a results upload built against the session.
    // Nothing for other tasks, a conversion that yields nothing and an upload that cannot be built.
    URLTask urlTask(const std::shared_ptr<const AsyncTask>& task, const std::shared_ptr<Session>& session) const;
    // Delivers the task as every interceptor left it, from whichever thread delivered last; the chain starts on the
    // interceptor queue. Delivers nothing, at once on the calling thread, for a task that stands for no URL task,
    // and nothing too when the service is gone before the chain starts.
    void intercept(const std::shared_ptr<const AsyncTask>& task, const std::shared_ptr<Session>& session,
                   TaskDelivery completion);
    // Each interceptor sees the task as the ones before it left it.
    void intercept(URLTask task, Interceptors interceptors, const std::shared_ptr<Session>& session,
                   TaskDelivery completion);
    std::any interceptResponse(std::any response, const Interceptors& interceptors,
                               const std::shared_ptr<Session>& session) const;
    // Every interceptor is asked; the first task offered wins.
    URLTask retryTask(const URLTask& task, const fnd::Error& error, const Interceptors& interceptors,
                      const std::shared_ptr<Session>& session) const;

private:
    AnyTaskCompletion answerHandler(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                                    dispatch::Queue respondOn, AnyTaskCompletion completion);

    std::shared_ptr<AsyncTaskService> networkService_;
    Interceptors interceptors_;
    dispatch::Queue interceptorQueue_;
};

} // namespace brivant
