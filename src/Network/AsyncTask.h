#pragma once

#include "Network/Credential.h"
#include "foundation/Error.h"

#include <any>
#include <concepts>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace brivant {

// A unit of asynchronous work handed to a task service. Services see this base and tell kinds apart at run time;
// a typed task also names `Response` (what a successful run yields) and `Input` (what it carries) and offers
// `input()`. Tasks are plain values: copied freely, never changed by a service.
class AsyncTask {
public:
    virtual ~AsyncTask() = default;

protected:
    AsyncTask() = default;
    AsyncTask(const AsyncTask&) = default;
    AsyncTask& operator=(const AsyncTask&) = default;
};

template <class T>
concept TypedAsyncTask = std::derived_from<T, AsyncTask> && std::copy_constructible<T> && requires(const T& task) {
    typename T::Response;
    typename T::Input;
    { task.input() } -> std::convertible_to<const typename T::Input&>;
};

// A task that carries the credential with which its request is to be authorised.
class Credentialized {
public:
    virtual ~Credentialized() = default;
    virtual const std::optional<Credential>& credential() const = 0;
};

class CredentializedAsyncTask : public AsyncTask, public Credentialized {};

template <class Response> using TaskResult = std::expected<Response, fnd::Error>;
template <class Response> using TaskCompletion = std::function<void(TaskResult<Response>)>;

// What services hand on: the response boxed, as the task's own Response type.
using AnyTaskResult = std::expected<std::any, fnd::Error>;
using AnyTaskCompletion = std::function<void(AnyTaskResult)>;

// The error a typed caller receives when a service boxed a response of another type (a service's fault).
fnd::Error responseTypeMismatchError();

template <class Response> TaskResult<Response> unboxResult(AnyTaskResult result) {
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    if (auto* value = std::any_cast<Response>(&*result)) {
        return std::move(*value);
    }
    return std::unexpected(responseTypeMismatchError());
}

template <class Response> AnyTaskCompletion eraseCompletion(TaskCompletion<Response> completion) {
    return [completion = std::move(completion)](AnyTaskResult result) {
        completion(unboxResult<Response>(std::move(result)));
    };
}

} // namespace brivant
