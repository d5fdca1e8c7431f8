#pragma once

// The libcurl side of a URL session: one worker thread driving a multi handle. Internal to platform/net.

#include "foundation/Error.h"
#include "net/URLSessionConfiguration.h"
#include "net/URLSessionTask.h"

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net::detail {

fnd::Error cancelledError();

class TransferEngine : public std::enable_shared_from_this<TransferEngine> {
public:
    // The worker keeps the engine alive until it has stopped.
    static std::shared_ptr<TransferEngine> create(URLSessionConfiguration configuration);
    explicit TransferEngine(URLSessionConfiguration configuration);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    void start(std::shared_ptr<URLSessionTask> task);
    void cancel(std::shared_ptr<URLSessionTask> task);
    // Cancels every transfer and stops the worker; later starts answer "cancelled".
    void shutdown();

private:
    struct Transfer;
    struct Operation {
        bool start;
        std::shared_ptr<URLSessionTask> task;
    };

    void enqueue(Operation operation);
    void run();
    void begin(const std::shared_ptr<URLSessionTask>& task);
    bool attach(Transfer& transfer);
    void finished(Transfer& transfer, CURLcode code);
    void complete(Transfer& transfer, DataTaskResult result);
    void failIdleTransfers();
    void checkTimeoutsBy(std::chrono::steady_clock::time_point deadline);

    const URLSessionConfiguration configuration_;
    CURLM* multi_ = nullptr;
    std::thread worker_;

    std::mutex mutex_;
    std::vector<Operation> operations_;
    bool stopping_ = false;
    bool timeoutCheckDue_ = false;

    // Worker thread only.
    std::unordered_map<const URLSessionTask*, std::unique_ptr<Transfer>> transfers_;
    std::optional<std::chrono::steady_clock::time_point> pendingCheck_;
    struct Host {
        int active = 0;
        std::deque<const URLSessionTask*> waiting;
    };
    std::unordered_map<std::string, Host> hosts_;
    bool draining_ = false;
};

} // namespace net::detail
