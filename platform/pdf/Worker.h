#pragma once

// The app's side of a PDF worker process; for this area's sources only.

#include "pdf/worker/Protocol.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pdf::detail {

// Where the worker program was looked for, in order, and the first of those that can be started.
struct WorkerProgramSearch {
    std::optional<std::filesystem::path> found;
    std::vector<std::filesystem::path> looked;
};

// The worker program for a program at `program`: the file BRIVANT_PDF_WORKER names when it is set; else
// "brivant_pdf_worker" beside the program, the installed package's, the one of an installation moved as a whole
// (libexec/brivant beside the program's bin), and the one the framework's own build made (a host that builds the
// framework as part of its own build).
WorkerProgramSearch findWorkerProgram(const std::filesystem::path& program);

// How long the worker may take over one request before it is ended, and the document with it.
std::chrono::milliseconds requestDeadline();
void setRequestDeadline(std::chrono::milliseconds deadline);
// How much processor time the worker may spend on one request; given to workers started from then on.
std::chrono::milliseconds requestProcessorTime();
void setRequestProcessorTime(std::chrono::milliseconds time);
// Notes the size of a page's pixels the worker was asked for: a worker made from then on readies a drawing buffer as
// large as the largest so far.
void noteDrawnPage(std::size_t bytes);

// How long the main thread waits for a page before it shows it as loading.
std::chrono::milliseconds pageWait();
void setPageWait(std::chrono::milliseconds wait);

// One worker process, serving one document. Requests are answered one at a time, from any thread. Once the worker
// crashes, passes a limit or misses a deadline it is ended, and every later request fails at once. The process ends
// with this object, and with the app.
class Worker {
public:
    // A started worker (a spare that waited, when one did), none when the program cannot be started: that is
    // logged, with where it was looked for.
    static std::shared_ptr<Worker> start();
    // The waiting spare's process, once it has started; 0 when none waits. For tests.
    static pid_t spareProcess();
    // Asks the waiting spare to ready itself, once: for when nothing waits for a worker, so that its readying takes
    // no processor time from a document's opening or first pages. Whether it asked; a spare still being made is
    // asked the next time.
    static bool readySpare();
    // The template that workers are copied from; 0 while there is none. For tests.
    static pid_t templateProcess();
    // `launch` tells how it was started: a spare started otherwise than the app now asks is not taken.
    Worker(pid_t process, int socket, std::string launch)
        : process_(process), socket_(socket), launch_(std::move(launch)) {}
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The reply; none once the worker has failed.
    std::optional<worker::Message> request(worker::Request kind, const std::string& payload, int descriptor = -1);
    // A message the worker answers nothing to; whether it was sent.
    bool tell(worker::Request kind, const std::string& payload);
    bool failed() const;
    // Whether the process still runs; one that has ended is reaped, and fails from then on.
    bool alive();
    // The process, for tests that end it as a crash would.
    pid_t process() const {
        std::lock_guard lock(mutex_);
        return process_;
    }
    const std::string& launch() const { return launch_; }

private:
    void end();

    mutable std::mutex mutex_;
    pid_t process_;
    int socket_;
    const std::string launch_;
};

} // namespace pdf::detail
