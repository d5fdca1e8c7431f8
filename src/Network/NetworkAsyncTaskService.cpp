/*
 * Performs tasks over a URL session and answers their callers. performErasedOn brings a task down
 * to one data transfer in performURLTask or a merged set of file transfers in upload. Both put a
 * LiveRequest into the shared State, attach a way to cancel it, and let the transfer and any
 * cancellation compete for the one final answer. Callbacks hold State weakly and their LiveRequest
 * strongly, so they can run after the service is gone. Tracking comes before attaching, and attach
 * handles a cancellation that falls between the two.
 */
#include "Network/NetworkAsyncTaskService.h"

#include "Network/CurlString.h"
#include "Network/ResponseHelpers.h"
#include "Network/ResultsUploadTask.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Session/FileLoading.h"
#include "Session/Session.h"
#include "Session/URLFormatter.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/UUID.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace brivant {

// What answers may still reach after the service is gone: the table of live requests and the error types.
struct NetworkAsyncTaskService::State {
    // Guards both members below. It is never held while a request is cancelled, since that runs
    // callbacks which may need this same lock.
    mutable std::mutex mutex;
    // Keyed by the absolute URL for a GET and by a fresh UUID for everything else, so only GETs
    // can collide.
    std::map<std::string, std::shared_ptr<LiveRequest>> requests;
    // Order matters: the first type that can read a body decides the error.
    std::vector<ResponseErrorType> errorTypes;
};

// One request in flight. Its caller is answered once: by the pipeline, or with the cancelled error when the request
// is superseded or the service goes away.
struct NetworkAsyncTaskService::LiveRequest {
    explicit LiveRequest(std::function<void()> answerCancelled) : answerCancelled(std::move(answerCancelled)) {}

    // True for the one caller that may give the final answer.
    bool finish() { return !finished.exchange(true); }
    // Only a peek for skipping work or interim answers; a final answer must still win finish(), as
    // a cancellation can come right after this returns false.
    bool isFinished() const { return finished.load(); }

    // Stores the means to stop the transfer. If cancel() ran before there was anything to stop,
    // the new subscription is cancelled here instead; otherwise that transfer would run on for a
    // caller already answered.
    void attach(rx::AnyCancellable subscription) {
        {
            std::lock_guard lock(mutex);
            if (!cancelled) {
                cancellable = std::move(subscription);
                return;
            }
        }
        // Outside the lock, because the mutex is not recursive and cancelling may call back into
        // this request.
        subscription.cancel();
    }

    // Takes the subscription out under the lock, then stops it and answers without the lock. A
    // second call, or one after the normal answer, loses finish() and so answers nobody.
    void cancel() {
        rx::AnyCancellable subscription;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            subscription = std::move(cancellable);
        }
        subscription.cancel();
        if (finish()) {
            answerCancelled();
        }
    }

    std::mutex mutex;
    rx::AnyCancellable cancellable;
    // Guarded by the mutex and read by attach(). It differs from finished, which a normal answer
    // sets too.
    bool cancelled = false;
    std::atomic<bool> finished{false};
    std::function<void()> answerCancelled;
};

namespace {

// Takes the named URL error codes and plain HTTP statuses alike: a 503 answer becomes a URL error
// with code 503.
fnd::Error urlError(long code) {
    return fnd::URLError::make(code);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The parameters are unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 0x7F can have.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Compares only the first six characters of the value, so "bearer abc" matches under any letter
// case, while "Basic abc" does not and stays on the request.
bool isBearerAuthorization(const std::pair<const std::string, std::string>& field) {
    return equalsIgnoringCase(field.first, "Authorization") && field.second.size() >= 6 &&
           equalsIgnoringCase(std::string_view(field.second).substr(0, 6), "Bearer");
}

void printRequest(const net::URLRequest& request, bool includesBody) {
    fnd::DiagnosticsLog::write(fnd::LogLevel::info, curlString(request, includesBody));
}

// A file URL from a server's answer: an absolute http(s) URL as it stands, or a relative one joined to the session's
// server as every other URL of the app is, so "/files/1" under "http://host/api" is "http://host/api/files/1". It is
// never filled as a template, so no session value can reach it.
std::optional<fnd::URL> serverNamedURL(const std::string& text, const Session& session) {
    auto url = fnd::URL::parse(text);
    if (!url) {
        return std::nullopt;
    }
    if (!url->scheme()) {
        // Without a session environment there is no server to join to, and a relative text gives
        // no URL.
        auto server = session.environment();
        url = server ? URLFormatter().parse(server->url, text, nullptr) : std::nullopt;
    }
    // Applies to both branches, so an absolute URL has to pass the same check as a joined one.
    return url && URLFormatter::isRemoteHTTPURL(*url) ? url : std::nullopt;
}

// The error of the first registered type that reads the body.
template <class State>
std::optional<fnd::Error> registeredError(const State& state, long statusCode, const fnd::Data& body) {
    // Works on a copy taken under the lock, so the build calls run unlocked and may use the
    // service themselves; a change to the list meanwhile does not affect this pass.
    std::vector<ResponseErrorType> types;
    {
        std::lock_guard lock(state.mutex);
        types = state.errorTypes;
    }
    for (const auto& type : types) {
        if (auto error = type.build(statusCode, body)) {
            return std::move(*error);
        }
    }
    return std::nullopt;
}

} // namespace

// The state gets its own shared allocation so that transfer callbacks can refer to it weakly and
// outlive the service.
NetworkAsyncTaskService::NetworkAsyncTaskService(std::shared_ptr<net::URLSession> urlSession)
    : urlSession_(std::move(urlSession)), networkQueue_(dispatch::Queue::global(dispatch::QoS::userInitiated)),
      state_(std::make_shared<State>()) {}

NetworkAsyncTaskService::~NetworkAsyncTaskService() {
    std::map<std::string, std::shared_ptr<LiveRequest>> live;
    {
        std::lock_guard lock(state_->mutex);
        // Empties the table under the lock and cancels afterwards, because a callback running at
        // the same time may be waiting for this mutex in forget.
        live.swap(state_->requests);
    }
    for (auto& [key, request] : live) {
        request->cancel();
    }
}

std::vector<ResponseErrorType> NetworkAsyncTaskService::responseErrorsTypes() const {
    std::lock_guard lock(state_->mutex);
    return state_->errorTypes;
}

// Also affects requests already in flight, as the list is read when a 4xx answer arrives and not
// when the request is sent.
void NetworkAsyncTaskService::setResponseErrorsTypes(std::vector<ResponseErrorType> types) {
    std::lock_guard lock(state_->mutex);
    state_->errorTypes = std::move(types);
}

void NetworkAsyncTaskService::addResponseErrorsTypes(const std::vector<ResponseErrorType>& types) {
    std::lock_guard lock(state_->mutex);
    // Types registered earlier keep precedence over the appended ones for a body that both can
    // read.
    state_->errorTypes.insert(state_->errorTypes.end(), types.begin(), types.end());
}

// Counts table entries: an upload of five files is one, and a successful URL task still counts
// while its completion runs.
std::size_t NetworkAsyncTaskService::liveRequestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

// Has to match the branches of performErasedOn; a kind accepted here without a branch there would
// be answered with unsupportedURL.
bool NetworkAsyncTaskService::canPerform(const AsyncTask& task) const {
    return dynamic_cast<const AnyURLAsyncTask*>(&task) || dynamic_cast<const URLAsyncTaskConvertible*>(&task) ||
           dynamic_cast<const ResultsUploadTask*>(&task) || dynamic_cast<const MultipleFileUploadTask*>(&task);
}

// The order of the checks decides: a task that is both a URL task and convertible runs as a URL
// task and answers on respondOn, not on the main queue.
void NetworkAsyncTaskService::performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                                              dispatch::Queue respondOn, AnyTaskCompletion completion) {
    if (auto urlTask = std::dynamic_pointer_cast<const AnyURLAsyncTask>(task)) {
        performURLTask(std::move(urlTask), session, std::move(respondOn), std::move(completion));
    } else if (auto results = std::dynamic_pointer_cast<const ResultsUploadTask>(task)) {
        // The builder needs the session and its file manager by reference, so a null session must
        // end here.
        if (!session) {
            completion(std::unexpected(urlError(fnd::URLError::badURL)));
            return;
        }
        auto built = buildResultsUploadTask(results->input(), results->requestPropertyIdentifiers(), *session,
                                            "application/json", results->credential(), true, *session->fileManager());
        if (!built) {
            completion(std::unexpected(std::move(built.error())));
            return;
        }
        // From here a results upload is an ordinary URL task, with the same token rule, tracking
        // and status checks.
        performURLTask(std::make_shared<const URLAsyncTask<fnd::Data>>(std::move(*built)), session,
                       std::move(respondOn), std::move(completion));
    } else if (auto files = std::dynamic_pointer_cast<const MultipleFileUploadTask>(task)) {
        // Wraps each typed update into the erased result. The completion can therefore run several
        // times for one task: two files that succeed give two Uploaded and one Completed, three
        // calls.
        upload(
            files->input(), session, std::move(respondOn),
            [completion = std::move(completion)](TaskResult<FileUploadUpdate> update) {
                completion(update ? AnyTaskResult(std::any(std::move(*update)))
                                  : AnyTaskResult(std::unexpected(std::move(update.error()))));
            },
            files->idempotencyKey());
    } else if (auto convertible = std::dynamic_pointer_cast<const URLAsyncTaskConvertible>(task)) {
        // Converted tasks answer through the completion form, on the main queue.
        if (auto converted = convertible->convertToURLAsyncTask(session)) {
            performURLTask(std::move(converted), session, dispatch::Queue::main(), std::move(completion));
        } else {
            notify(std::unexpected(urlError(fnd::URLError::badURL)), dispatch::Queue::main(), std::move(completion));
        }
    } else {
        notify(std::unexpected(urlError(fnd::URLError::unsupportedURL)), respondOn, std::move(completion));
    }
}

void NetworkAsyncTaskService::track(const std::string& key, const std::shared_ptr<LiveRequest>& live) {
    std::shared_ptr<LiveRequest> superseded;
    {
        std::lock_guard lock(state_->mutex);
        // A new key yields a null entry, so superseded stays null unless a request was live under
        // the key.
        auto& entry = state_->requests[key];
        superseded = std::exchange(entry, live);
    }
    // The newer request is already in the table when the older caller is answered, and the lock is
    // released by then.
    if (superseded) {
        superseded->cancel();
    }
}

namespace {

// Forgets the request when it is still the one under the key; it is released outside the lock.
template <class State, class Live>
void forget(const std::weak_ptr<State>& weakState, const std::string& key, const Live& live) {
    auto state = weakState.lock();
    if (!state) {
        return;
    }
    // Declared before the lock so that it is destroyed after it: dropping the last reference
    // destroys captured completions, whose destructors may call into the service.
    std::shared_ptr<typename Live::element_type> released;
    std::lock_guard lock(state->mutex);
    auto found = state->requests.find(key);
    // Compares identity, not just the key: when GET B has replaced GET A under one URL, A's late
    // callback must not remove B.
    if (found != state->requests.end() && found->second == live) {
        released = std::move(found->second);
        state->requests.erase(found);
    }
}

// The body of a 2xx answer; otherwise the registered error of a 4xx body or the URL error of the status.
template <class State>
std::expected<fnd::Data, fnd::Error> validatedAnswer(const std::weak_ptr<State>& weakState,
                                                     net::DataResponse&& answer) {
    int status = answer.response.statusCode();
    if (status >= 200 && status <= 299) {
        return std::move(answer.data);
    }
    // A 404 whose body no registered type reads, or that arrives after the service is gone, falls
    // through to the URL error 404; a 500 never consults the types.
    if (status >= 400 && status <= 499) {
        auto state = weakState.lock();
        if (auto error = state ? registeredError(*state, status, answer.data) : std::nullopt) {
            return std::unexpected(std::move(*error));
        }
    }
    return std::unexpected(urlError(status));
}

} // namespace

void NetworkAsyncTaskService::performURLTask(std::shared_ptr<const AnyURLAsyncTask> task,
                                             const std::shared_ptr<Session>& session, dispatch::Queue respondOn,
                                             AnyTaskCompletion completion) {
    // A copy, so removing headers leaves the shared task untouched.
    URLTaskInput input = task->input();
    // The session token goes only where the session says it may, whoever put it on the request.
    if (!session || !session->trustsOrigin(input.url)) {
        // Must happen before the request is built and printed, so that a removed token reaches
        // neither the server nor the log. Without a session no origin counts as trusted.
        std::erase_if(input.headers, isBearerAuthorization);
    }
    net::URLRequest request = input.urlRequest();
    printRequest(request, printsRequestBodies_.load());

    // Only a newer GET replaces a live one; an upload is never dropped for another.
    std::string key = input.method == HTTPMethod::GET ? input.url.absoluteString() : fnd::UUID().uuidString();
    // Posted to the caller's queue instead of called directly, so starting a newer GET never runs
    // the older caller's completion inside that call.
    auto live = std::make_shared<LiveRequest>([respondOn, completion] {
        respondOn.async([completion] { completion(std::unexpected(urlError(fnd::URLError::cancelled))); });
    });
    // Tracked before the transfer exists; if a newer GET supersedes it at this point, attach
    // cancels the transfer as soon as it is handed over.
    track(key, live);

    // The answer is read and parsed on the caller's queue, so the end of the transfer reaches the caller in one hop;
    // only a main-queue caller has it parsed on the network queue first, to keep parsing off the main thread.
    const bool parseFirst = respondOn.isMain();
    std::weak_ptr<State> weakState = state_;
    auto transfer = urlSession_->dataTask(
        std::move(request), parseFirst ? networkQueue_ : respondOn,
        [weakState, key, live, task, respondOn, parseFirst, completion](net::DataTaskResult answer) {
            // Already answered as cancelled, so validating and parsing the body would be wasted
            // work.
            if (live->isFinished()) {
                forget(weakState, key, live);
                return;
            }
            AnyTaskResult result = [&]() -> AnyTaskResult {
                if (!answer) {
                    return std::unexpected(std::move(answer.error()));
                }
                auto body = validatedAnswer(weakState, std::move(*answer));
                return body ? task->parseAny(*body) : AnyTaskResult(std::unexpected(std::move(body.error())));
            }();
            auto deliver = [weakState, key, live, completion, result = std::move(result)]() mutable {
                // A success is answered before the request is forgotten, a failure after.
                const bool succeeded = result.has_value();
                // A failure leaves the table first, so a completion that retries the same GET
                // finds the key free.
                if (!succeeded) {
                    forget(weakState, key, live);
                }
                // Checked again because a cancellation may have arrived during parsing or the hop
                // to the main queue.
                if (live->finish()) {
                    // Handed on, not copied: an answer at the bound of values is some hundred megabytes of items.
                    completion(std::move(result));
                }
                // If the completion started the same GET again, the key now holds that newer
                // request, and forget leaves it in place.
                if (succeeded) {
                    forget(weakState, key, live);
                }
            };
            if (parseFirst) {
                respondOn.async(std::move(deliver));
            } else {
                deliver();
            }
        });
    // Weak, because the transfer's callback holds the live request; a strong pointer back could
    // keep both alive for good.
    live->attach(rx::AnyCancellable([weakTransfer = std::weak_ptr<net::URLSessionTask>(transfer)] {
        if (auto running = weakTransfer.lock()) {
            running->cancel();
        }
    }));
    // Started last, once the request is tracked and can be cancelled.
    transfer->resume();
}

std::optional<fnd::Error> NetworkAsyncTaskService::responseError(long statusCode, const fnd::Data& body) const {
    // Does not check the status range itself; validatedAnswer does that for answers from the
    // network.
    return registeredError(*state_, statusCode, body);
}

void NetworkAsyncTaskService::upload(const std::vector<NetworkStepBinaryResponse>& binaries,
                                     const std::shared_ptr<Session>& session, dispatch::Queue respondOn,
                                     TaskCompletion<FileUploadUpdate> completion,
                                     const std::optional<std::string>& idempotencyKey) {
    // Every request is built before one is sent, so a bad URL or missing file in the last entry
    // means nothing is uploaded. All file contents are in memory together by then.
    std::vector<std::pair<net::URLRequest, std::string>> requests;
    for (const auto& binary : binaries) {
        // A null session ends as badURL too, which is what allows the lines below to dereference
        // it.
        auto url = session ? serverNamedURL(binary.url, *session) : std::nullopt;
        if (!url) {
            completion(FileUploadFailed{urlError(fnd::URLError::badURL)});
            return;
        }
        auto file = session->fetchFilesWithKey(binary.identifier);
        auto bytes = file ? load(*session->fileManager(), *file) : std::nullopt;
        if (!bytes) {
            completion(FileUploadFailed{urlError(fnd::URLError::cannotOpenFile)});
            return;
        }
        net::URLRequest request(std::move(*url));
        request.setHTTPMethod(binary.method);
        // The length has to be read here, before the bytes are moved into the body.
        std::map<std::string, std::string> fields{{"Content-Type", file->contentType},
                                                  {"Content-Length", std::to_string(bytes->size())}};
        if (idempotencyKey) {
            // Made per file, so files of one upload do not share a key: "k" with file "f1" gives
            // "k/f1".
            fields["Idempotency-Key"] = MultipleFileUploadTask::idempotencyKey(*idempotencyKey, binary.identifier);
        }
        request.setAllHTTPHeaderFields(std::move(fields));
        request.setHTTPBody(std::move(*bytes));
        requests.emplace_back(std::move(request), binary.identifier);
    }
    // With no requests merged would stay empty, and dereferencing it below would be undefined.
    if (requests.empty()) {
        respondOn.async([completion = std::move(completion)] { completion(FileUploadCompleted{}); });
        return;
    }

    std::optional<rx::AnyPublisher<std::string, fnd::Error>> merged;
    for (auto& [request, identifier] : requests) {
        // The body is left out whatever the printing flag says, so file contents do not reach the
        // log.
        printRequest(request, false);
        auto transfer =
            urlSession_->dataTaskPublisher(std::move(request))
                .tryMap([identifier](const net::DataResponse& answer) -> std::expected<std::string, fnd::Error> {
                    auto valid = validateHTTPStatus(answer.data, answer.response);
                    if (!valid) {
                        return std::unexpected(std::move(valid.error()));
                    }
                    return identifier;
                });
        // The first transfer starts the chain and later ones join it, so identifiers come out in
        // the order the transfers finish, not in list order.
        merged = merged ? merged->merge(transfer) : transfer;
    }

    std::string key = fnd::UUID().uuidString();
    auto live = std::make_shared<LiveRequest>([respondOn, completion] {
        respondOn.async([completion] { completion(FileUploadFailed{urlError(fnd::URLError::cancelled)}); });
    });
    // One entry under a fresh UUID covers the whole set: cancelling it stops all files, and no
    // other upload can supersede it.
    track(key, live);
    std::weak_ptr<State> weakState = state_;
    auto subscription = merged->subscribeOn(networkQueue_)
                            .receiveOn(respondOn)
                            .sink(
                                [weakState, key, live, completion](const rx::Completion<fnd::Error>& end) {
                                    // Forgotten before the answer for success and failure alike,
                                    // so the completion no longer sees this upload in
                                    // liveRequestCount.
                                    forget(weakState, key, live);
                                    if (live->finish()) {
                                        completion(end.failure ? FileUploadUpdate(FileUploadFailed{*end.failure})
                                                               : FileUploadUpdate(FileUploadCompleted{}));
                                    }
                                },
                                [live, completion](const std::string& identifier) {
                                    // Only peeks, because an Uploaded update is not the final
                                    // answer and must not use up finish().
                                    if (!live->isFinished()) {
                                        completion(FileUploadUploaded{identifier});
                                    }
                                });
    live->attach(std::move(subscription));
}

} // namespace brivant
