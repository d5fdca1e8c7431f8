#pragma once

#include "Network/AsyncTask.h"
#include "Network/HTTPMethod.h"
#include "Network/URLAsyncTask.h"
#include "foundation/Coding.h"
#include "foundation/URL.h"

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace brivant {

class Session;

// A task that turns itself into a URL task before a network service runs it.
class URLAsyncTaskConvertible {
public:
    virtual ~URLAsyncTaskConvertible() = default;

    // A URL task whose response is the converting task's own Response, or nothing.
    virtual std::shared_ptr<const AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>& session) const = 0;
};

// The conversion of a task that carries a credential and has a URL as input: a GET of that URL without a body,
// authorised by the credential when there is one, its answer decoded as the task's Response by a default JSON
// decoder.
template <class Task>
requires std::derived_from<Task, CredentializedAsyncTask> && std::same_as<typename Task::Input, fnd::URL>
    std::shared_ptr<const AnyURLAsyncTask> defaultURLAsyncTask(const Task& task,
                                                               const std::shared_ptr<Session>& session) {
    using Converted = URLAsyncTask<typename Task::Response>;
    return std::make_shared<const Converted>(Converted::build(task.input(), HTTPMethod::GET, std::nullopt, session,
                                                              task.credential(), {}, fnd::JSONDecoder()));
}

// A GET of a URL, authorised by the credential when there is one, answered by JSON decoded as Response: the load of
// the remote steps' contents.
template <class ResponseType>
class URLGetTask : public CredentializedAsyncTask, public URLAsyncTaskConvertible {
public:
    using Input = fnd::URL;
    using Response = ResponseType;

    URLGetTask(fnd::URL input, std::optional<Credential> credential)
        : input_(std::move(input)), credential_(std::move(credential)) {}

    const fnd::URL& input() const { return input_; }
    const std::optional<Credential>& credential() const override { return credential_; }
    std::shared_ptr<const AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>& session) const override {
        return defaultURLAsyncTask(*this, session);
    }

private:
    fnd::URL input_;
    std::optional<Credential> credential_;
};

// The task's conversion when it is a URL task of the requested kind; nothing when it converts to another.
template <class Requested>
std::shared_ptr<const Requested> convertToURLAsyncTask(const URLAsyncTaskConvertible& task,
                                                       const std::shared_ptr<Session>& session) {
    return std::dynamic_pointer_cast<const Requested>(task.convertToURLAsyncTask(session));
}

} // namespace brivant
