#pragma once

// The app's side of a PDF worker process; for this area's sources only.

#include "pdf/worker/Protocol.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pdf::detail {

// The worker program: the file BRIVANT_PDF_WORKER names, else "brivant_pdf_worker" beside this program.
std::filesystem::path workerProgram();

// How long the worker may take over one request before it is ended, and the document with it.
std::chrono::milliseconds requestDeadline();
void setRequestDeadline(std::chrono::milliseconds deadline);
// How long the main thread waits for a page before it shows it as loading.
std::chrono::milliseconds pageWait();
void setPageWait(std::chrono::milliseconds wait);

// One worker process, serving one document. Requests are answered one at a time, from any thread. Once the worker
// crashes, passes a limit or misses a deadline it is ended, and every later request fails at once.
class Worker {
public:
    // None when the program cannot be started.
    static std::shared_ptr<Worker> start();
    Worker(pid_t process, int socket) : process_(process), socket_(socket) {}
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The reply; none once the worker has failed.
    std::optional<worker::Message> request(worker::Request kind, const std::string& payload, int descriptor = -1);
    bool failed() const;
    // The process, for tests that end it as a crash would.
    pid_t process() const { return process_; }

private:
    void end();

    mutable std::mutex mutex_;
    pid_t process_;
    int socket_;
};

} // namespace pdf::detail
