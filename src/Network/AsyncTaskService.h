#pragma once

#include "Network/AsyncTask.h"
#include "dispatch/Queue.h"
#include "reactive/Future.h"
#include "reactive/Publisher.h"

#include <memory>

namespace brivant {

class Session;
class StepServices;

// Something that performs tasks. The typed forms box the task and its completion and go through the erased form
// that adopters implement.
class TaskExecutor {
public:
    virtual ~TaskExecutor() = default;

    // Calls the completion once with the task's result.
    virtual void performErased(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                               AnyTaskCompletion completion) = 0;

    template <TypedAsyncTask T>
    void perform(const T& task, std::shared_ptr<Session> session, TaskCompletion<typename T::Response> completion) {
        performErased(std::make_shared<const T>(task), std::move(session),
                      eraseCompletion<typename T::Response>(std::move(completion)));
    }

    // The work starts now, not on subscription, and runs once however many subscribe; cancelling does not stop it.
    template <TypedAsyncTask T>
    rx::AnyPublisher<typename T::Response, fnd::Error> perform(const T& task, std::shared_ptr<Session> session) {
        using Response = typename T::Response;
        return rx::Future<Response, fnd::Error>([&](typename rx::Future<Response, fnd::Error>::Promise promise) {
                   startForPublisher(std::make_shared<const T>(task), std::move(session),
                                     eraseCompletion<Response>(std::move(promise)));
               })
            .eraseToAnyPublisher();
    }

protected:
    // How the publisher form runs the task: through the completion form unless an adopter says otherwise.
    virtual void startForPublisher(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                                   AnyTaskCompletion completion) {
        performErased(std::move(task), std::move(session), std::move(completion));
    }
};

// A task service: says which tasks it accepts and answers them on the queue its caller names. Its completion form
// answers on the main queue, its publisher form from the global background queue.
class AsyncTaskService : public TaskExecutor {
public:
    using TaskExecutor::perform;

    // Callers ask this first and hand a service only the tasks it accepts.
    virtual bool canPerform(const AsyncTask& task) const = 0;

    // Calls the completion once, on `respondOn`.
    virtual void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                                 dispatch::Queue respondOn, AnyTaskCompletion completion) = 0;

    template <TypedAsyncTask T>
    void perform(const T& task, std::shared_ptr<Session> session, dispatch::Queue respondOn,
                 TaskCompletion<typename T::Response> completion) {
        performErasedOn(std::make_shared<const T>(task), std::move(session), std::move(respondOn),
                        eraseCompletion<typename T::Response>(std::move(completion)));
    }

    void performErased(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                       AnyTaskCompletion completion) final {
        performErasedOn(std::move(task), std::move(session), dispatch::Queue::main(), std::move(completion));
    }

    // Called once when the step services are assembled. A service that keeps them holds them weakly: they hold it.
    virtual void configure(const std::shared_ptr<StepServices>& stepServices) { (void)stepServices; }

    // Calls the completion with the result later, on `queue`: never before the caller has returned.
    static void notify(AnyTaskResult result, const dispatch::Queue& queue, AnyTaskCompletion completion);

protected:
    void startForPublisher(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                           AnyTaskCompletion completion) override {
        performErasedOn(std::move(task), std::move(session), dispatch::Queue::global(dispatch::QoS::background),
                        std::move(completion));
    }
};

} // namespace brivant
