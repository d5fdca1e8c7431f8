/*
 * Puts a chain of interceptors around a wrapped task service. performErasedOn finds the URL task
 * behind a task, lets the chain rework it on another queue and sends the outcome through
 * networkService_. A handler built beforehand takes the answer: it passes a response back through
 * the interceptors, or sends a retry task through performErasedOn again. The callbacks built here
 * hold the service weakly and lock it first, so a waiting request does not keep it alive.
 */
#include "Network/InterceptedNetworkAsyncTaskService.h"

#include "Network/AuthenticationTaskInterceptor.h"
#include "Network/LanguageTaskInterceptor.h"
#include "Network/ResultsUploadTask.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Session/Session.h"

namespace brivant {

namespace {

// Judges by type alone and converts nothing, so urlTask may still give null for a task accepted
// here, such as a results upload without a session.
bool standsForURLTask(const AsyncTask& task) {
    return dynamic_cast<const AnyURLAsyncTask*>(&task) || dynamic_cast<const URLAsyncTaskConvertible*>(&task) ||
           dynamic_cast<const ResultsUploadTask*>(&task);
}

AnyTaskResult cancelled() {
    return std::unexpected(fnd::URLError::make(fnd::URLError::cancelled));
}

} // namespace

// Goes through make_shared because weak_from_this and shared_from_this need a shared owner; the
// private Passkey keeps other code from constructing the service directly.
std::shared_ptr<InterceptedNetworkAsyncTaskService> InterceptedNetworkAsyncTaskService::create(
    std::shared_ptr<AsyncTaskService> networkService, const Interceptors& interceptors,
    std::shared_ptr<CredentialStoreProtocol> credentialStore, std::string mockServerHostSuffix) {
    // The order matters twice: a later interceptor sees the headers set by the earlier ones, and
    // in retryTask an earlier one's offer beats a later one's.
    Interceptors all{std::make_shared<AuthenticationTaskInterceptor>(std::move(credentialStore)),
                     std::make_shared<LanguageTaskInterceptor>(),
                     std::make_shared<PostmanTaskInterceptor>(std::move(mockServerHostSuffix))};
    all.insert(all.end(), interceptors.begin(), interceptors.end());
    return std::make_shared<InterceptedNetworkAsyncTaskService>(Passkey{}, std::move(networkService), std::move(all));
}

InterceptedNetworkAsyncTaskService::InterceptedNetworkAsyncTaskService(Passkey,
                                                                       std::shared_ptr<AsyncTaskService> networkService,
                                                                       Interceptors interceptors)
    : networkService_(std::move(networkService)), interceptors_(std::move(interceptors)),
      interceptorQueue_(dispatch::Queue::global(dispatch::QoS::userInteractive)) {}

std::vector<ResponseErrorType> InterceptedNetworkAsyncTaskService::responseErrorsTypes() const {
    auto* customisable = dynamic_cast<const CustomisableErrorTypes*>(networkService_.get());
    return customisable ? customisable->responseErrorsTypes() : std::vector<ResponseErrorType>{};
}

// Types given while the wrapped service does not implement CustomisableErrorTypes are dropped
// silently.
void InterceptedNetworkAsyncTaskService::addResponseErrorsTypes(const std::vector<ResponseErrorType>& types) {
    if (auto* customisable = dynamic_cast<CustomisableErrorTypes*>(networkService_.get())) {
        customisable->addResponseErrorsTypes(types);
    }
}

bool InterceptedNetworkAsyncTaskService::canPerform(const AsyncTask& task) const {
    return standsForURLTask(task) || networkService_->canPerform(task);
}

void InterceptedNetworkAsyncTaskService::performErasedOn(std::shared_ptr<const AsyncTask> task,
                                                         std::shared_ptr<Session> session, dispatch::Queue respondOn,
                                                         AnyTaskCompletion completion) {
    // The handler keeps the task as it was before interception and the caller's own session, not
    // the copy made below, so retries and response interceptors work on the live session.
    auto handler = answerHandler(task, session, respondOn, completion);
    // The chain and the request run on other threads while the caller's thread may change the session: what they
    // read of it (the language, the trusted origins) is taken here, before the hop.
    auto detached = session && standsForURLTask(*task) ? session->copyForChild() : session;
    intercept(task, detached,
              [weak = weak_from_this(), task, session, detached, respondOn, completion, handler](URLTask intercepted) {
                  auto self = weak.lock();
                  if (!self) {
                      // This callback may run on whatever thread an interceptor delivered from, so
                      // the cancelled answer has to hop to the caller's queue.
                      respondOn.async([completion] { completion(cancelled()); });
                      return;
                  }
                  // Null is tested only after the service: a chain cut short by the service's
                  // release delivers null too, and that case has already been answered as
                  // cancelled above.
                  if (!intercepted) {
                      // A task that stands for no URL task goes as it is, at once, untouched by any interceptor.
                      self->networkService_->performErasedOn(task, session, respondOn, handler);
                      return;
                  }
                  self->networkService_->performErasedOn(std::move(intercepted), detached, respondOn, handler);
              });
}

AnyTaskCompletion InterceptedNetworkAsyncTaskService::answerHandler(std::shared_ptr<const AsyncTask> task,
                                                                    std::shared_ptr<Session> session,
                                                                    dispatch::Queue respondOn,
                                                                    AnyTaskCompletion completion) {
    return [weak = weak_from_this(), task = std::move(task), session = std::move(session),
            respondOn = std::move(respondOn), completion = std::move(completion)](AnyTaskResult result) {
        auto self = weak.lock();
        if (!self) {
            completion(cancelled());
            return;
        }
        // Found anew from the untouched task, so headers added by the chain are absent here and a
        // retry does not start with them. A convertible task is converted a second time for this.
        auto original = self->urlTask(task, session);
        if (!result) {
            // A task with no URL task behind it is never offered for a retry; its error goes
            // straight to the completion.
            auto retry = original ? self->retryTask(original, result.error(), self->interceptors_, session) : nullptr;
            if (!retry) {
                completion(std::move(result));
                return;
            }
            // The retry runs the whole chain again and gets a handler of its own, so it can be
            // retried in turn. The cycle ends only with a success or when no interceptor offers a
            // task, so an interceptor must stop offering at some point.
            self->performErasedOn(std::move(retry), session, respondOn, completion);
            return;
        }
        // The flag is read from the task before interception; a change an interceptor makes to it
        // has no effect here.
        if (!original || !original->input().shouldInterceptResponse) {
            completion(std::move(result));
            return;
        }
        completion(self->interceptResponse(std::move(*result), self->interceptors_, session));
    };
}

InterceptedNetworkAsyncTaskService::URLTask
InterceptedNetworkAsyncTaskService::urlTask(const std::shared_ptr<const AsyncTask>& task,
                                            const std::shared_ptr<Session>& session) const {
    if (auto url = std::dynamic_pointer_cast<const AnyURLAsyncTask>(task)) {
        return url;
    }
    // A conversion that yields nothing does not return yet: the upload check below still gets its
    // turn.
    if (auto* convertible = dynamic_cast<const URLAsyncTaskConvertible*>(task.get())) {
        if (auto converted = convertible->convertToURLAsyncTask(session)) {
            return converted;
        }
    }
    if (auto* upload = dynamic_cast<const ResultsUploadTask*>(task.get())) {
        if (!session || !session->fileManager()) {
            return nullptr;
        }
        // If the build fails, its error is not kept and the result is null, as for a task of
        // another kind.
        auto built = buildResultsUploadTask(upload->input(), upload->requestPropertyIdentifiers(), *session,
                                            "application/json", upload->credential(), true, *session->fileManager());
        if (built) {
            return std::make_shared<const URLAsyncTask<fnd::Data>>(std::move(*built));
        }
    }
    return nullptr;
}

// Finds the URL task on the calling thread, since that step may read the session; only the
// interceptors run after the hop.
void InterceptedNetworkAsyncTaskService::intercept(const std::shared_ptr<const AsyncTask>& task,
                                                   const std::shared_ptr<Session>& session, TaskDelivery completion) {
    auto url = urlTask(task, session);
    if (!url) {
        completion(nullptr);
        return;
    }
    interceptorQueue_.async(
        [weak = weak_from_this(), url = std::move(url), session, completion = std::move(completion)] {
            auto self = weak.lock();
            if (!self) {
                completion(nullptr);
                return;
            }
            // The list is passed by value because the chain consumes it, while interceptors_ has
            // to stay whole for the next request.
            self->intercept(url, self->interceptors_, session, completion);
        });
}

// Calls the first interceptor and hands the rest to its delivery callback. With A, B and C, A runs
// with B and C left, B with C left, C with none left, and the next call finds the list empty and
// delivers the task.
void InterceptedNetworkAsyncTaskService::intercept(URLTask task, Interceptors interceptors,
                                                   const std::shared_ptr<Session>& session, TaskDelivery completion) {
    if (interceptors.empty()) {
        completion(std::move(task));
        return;
    }
    // Copied out before the erase, which would otherwise destroy the list's pointer to the
    // interceptor about to be called.
    auto first = interceptors.front();
    interceptors.erase(interceptors.begin());
    // An interceptor may deliver later and from another thread, but it should do so exactly once:
    // without a delivery the request is never sent or answered, and a second one would run the
    // remaining chain and send again.
    first->intercept(task, session, shared_from_this(),
                     [weak = weak_from_this(), task, rest = std::move(interceptors), session,
                      completion = std::move(completion)](URLTask delivered) {
                         auto self = weak.lock();
                         if (!self) {
                             completion(nullptr);
                             return;
                         }
                         // An interceptor that hands back nothing has nothing to change.
                         self->intercept(delivered ? std::move(delivered) : task, rest, session, completion);
                     });
}

std::any InterceptedNetworkAsyncTaskService::interceptResponse(std::any response, const Interceptors& interceptors,
                                                               const std::shared_ptr<Session>& session) const {
    // Responses pass in the same order as requests, not in reverse, and each interceptor gets what
    // the one before it returned.
    for (const auto& interceptor : interceptors) {
        response = interceptor->interceptResponse(std::move(response), session);
    }
    return response;
}

InterceptedNetworkAsyncTaskService::URLTask
InterceptedNetworkAsyncTaskService::retryTask(const URLTask& task, const fnd::Error& error,
                                              const Interceptors& interceptors,
                                              const std::shared_ptr<Session>& session) const {
    URLTask first;
    // The loop does not stop at the first offer, so later interceptors still see the error; what
    // they offer is then discarded.
    for (const auto& interceptor : interceptors) {
        auto offered = interceptor->interceptErrorWithRetryTask(task, error, session);
        if (!first) {
            first = std::move(offered);
        }
    }
    return first;
}

} // namespace brivant
