#pragma once

#include "Network/MultipleFileUploadTask.h"
#include "Network/NetworkService.h"
#include "Network/URLAsyncTask.h"
#include "dispatch/Queue.h"
#include "net/URLSession.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// Runs URL tasks, results uploads, multiple-file uploads and tasks that become URL tasks over a URL session. Every
// request is printed as a curl command first and answered on the caller's queue; an answer for the main queue is read
// and parsed on the global user-initiated queue first. 2xx answers pass (also empty ones, to the parser with empty
// bytes); a 4xx becomes the error of the first registered response error type that reads its body; every other status
// is a URL error whose code is the status. A bearer "Authorization" field reaches only origins the session trusts.
class NetworkAsyncTaskService final : public NetworkService, public CustomisableErrorTypes {
public:
    static constexpr std::string_view typeName = "com.brivant.core.network-service";

    explicit NetworkAsyncTaskService(std::shared_ptr<net::URLSession> urlSession);
    // Requests still live are cancelled and their callers answered with the cancelled URL error.
    ~NetworkAsyncTaskService() override;
    NetworkAsyncTaskService(const NetworkAsyncTaskService&) = delete;
    NetworkAsyncTaskService& operator=(const NetworkAsyncTaskService&) = delete;

    const std::shared_ptr<net::URLSession>& urlSession() const { return urlSession_; }

    std::vector<ResponseErrorType> responseErrorsTypes() const override;
    void setResponseErrorsTypes(std::vector<ResponseErrorType> types);
    void addResponseErrorsTypes(const std::vector<ResponseErrorType>& types) override;

    // Request bodies may hold personal data: the printed curl form shows them only while this is on.
    void setPrintsRequestBodies(bool prints) { printsRequestBodies_ = prints; }

    // URL tasks, tasks that convert to them, results uploads and multiple-file uploads.
    bool canPerform(const AsyncTask& task) const override;
    // Answers on `respondOn`, except: a task that converts to a URL task answers on the main queue; a results upload
    // that cannot be built and a multiple-file upload one of whose requests cannot be built answer at once, on the
    // calling thread.
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override;

    // Sends every file at once; answers one Uploaded per file as it finishes, then Completed, or one Failed (at once,
    // before any transfer, when a file's request cannot be built). An empty list answers Completed. The URLs are
    // the server's, used as they are (a relative one under the session's server), never filled as templates. With
    // an idempotency key, each request carries "Idempotency-Key" (the key, "/", the file's identifier).
    void upload(const std::vector<NetworkStepBinaryResponse>& binaries, const std::shared_ptr<Session>& session,
                dispatch::Queue respondOn, TaskCompletion<FileUploadUpdate> completion,
                const std::optional<std::string>& idempotencyKey = std::nullopt);

    // One URL task. A GET supersedes a live GET of the same URL, whose caller is answered with the cancelled URL
    // error; other methods are never superseded.
    void performURLTask(std::shared_ptr<const AnyURLAsyncTask> task, const std::shared_ptr<Session>& session,
                        dispatch::Queue respondOn, AnyTaskCompletion completion);

    // The error of the first registered type that reads the 4xx body; nothing when none does.
    std::optional<fnd::Error> responseError(long statusCode, const fnd::Data& body) const;

    // Requests sent and not yet answered.
    std::size_t liveRequestCount() const;

private:
    struct State;
    struct LiveRequest;

    void track(const std::string& key, const std::shared_ptr<LiveRequest>& live);

    std::shared_ptr<net::URLSession> urlSession_;
    dispatch::Queue networkQueue_;
    std::shared_ptr<State> state_;
    std::atomic<bool> printsRequestBodies_{false};
};

} // namespace brivant
