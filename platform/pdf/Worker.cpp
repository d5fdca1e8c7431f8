#include "pdf/Worker.h"

#include "foundation/DiagnosticsLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Defined by the installed package in each program built against it; absent elsewhere.
extern "C" [[gnu::weak]] const char* brivant_installed_pdf_worker();
// Defined by the build in each program it links (a host that adds the framework to its own build); absent once
// installed.
extern "C" [[gnu::weak]] const char* brivant_build_pdf_worker();

namespace pdf::detail {

namespace {

constexpr const char* programName = "brivant_pdf_worker";

std::atomic<long long> deadlineMilliseconds{10'000};
std::atomic<long long> processorMilliseconds{10'000};
std::atomic<long long> waitMilliseconds{500};
std::atomic<std::size_t> largestPageBytes{0};

} // namespace

std::chrono::milliseconds requestDeadline() {
    return std::chrono::milliseconds(deadlineMilliseconds.load());
}

void setRequestDeadline(std::chrono::milliseconds deadline) {
    deadlineMilliseconds = deadline.count();
}

std::chrono::milliseconds requestProcessorTime() {
    return std::chrono::milliseconds(processorMilliseconds.load());
}

void setRequestProcessorTime(std::chrono::milliseconds time) {
    processorMilliseconds = std::max<long long>(1, time.count());
}

std::chrono::milliseconds pageWait() {
    return std::chrono::milliseconds(waitMilliseconds.load());
}

void setPageWait(std::chrono::milliseconds wait) {
    waitMilliseconds = wait.count();
}

void noteDrawnPage(std::size_t bytes) {
    auto largest = largestPageBytes.load();
    while (bytes > largest && !largestPageBytes.compare_exchange_weak(largest, bytes)) {
    }
}

WorkerProgramSearch findWorkerProgram(const std::filesystem::path& program) {
    WorkerProgramSearch search;
    if (const char* set = std::getenv("BRIVANT_PDF_WORKER"); set != nullptr && *set != '\0') {
        search.looked.emplace_back(set);
    } else {
        auto folder = program.parent_path();
        search.looked.push_back(folder / programName);
        if (brivant_installed_pdf_worker != nullptr) {
            search.looked.emplace_back(brivant_installed_pdf_worker());
        }
#ifdef BRIVANT_PDF_WORKER_FROM_PROGRAMS
        search.looked.push_back((folder / BRIVANT_PDF_WORKER_FROM_PROGRAMS / programName).lexically_normal());
#endif
        if (brivant_build_pdf_worker != nullptr) {
            search.looked.emplace_back(brivant_build_pdf_worker());
        }
    }
    for (const auto& candidate : search.looked) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            search.found = candidate;
            break;
        }
    }
    return search;
}

namespace {

// The program and the options a worker is started with.
struct Launch {
    std::string program;
    long long processorMilliseconds = 0;

    std::string key() const { return program + '\n' + std::to_string(processorMilliseconds); }
};

std::optional<Launch> currentLaunch() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    auto search = findWorkerProgram(error ? std::filesystem::path(programName) : self);
    if (!search.found) {
        std::string looked;
        for (const auto& place : search.looked) {
            looked += (looked.empty() ? "" : ", ") + place.string();
        }
        fnd::DiagnosticsLog::error("The PDF worker cannot be started: no program {} that can be run at {}. Name its "
                                   "file in BRIVANT_PDF_WORKER.",
                                   programName, looked);
        return std::nullopt;
    }
    return Launch{search.found->string(), processorMilliseconds.load()};
}

// A program started anew: a document's worker, or a template that makes them.
std::shared_ptr<Worker> spawn(const Launch& launch, bool asTemplate) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        fnd::DiagnosticsLog::error("The PDF worker cannot be started: no socket ({}).", std::strerror(errno));
        return nullptr;
    }
    auto program = launch.program;
    auto parent = "--parent=" + std::to_string(::getpid());
    auto processor = "--request-processor-ms=" + std::to_string(launch.processorMilliseconds);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker's end becomes its descriptor 3, and no other of the app's reaches it, whether the app marked it
    // close-on-exec or not. What it prints about broken files is of no use to anyone.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    std::string role = "--template";
    char* arguments[] = {program.data(), parent.data(), processor.data(), asTemplate ? role.data() : nullptr, nullptr};
    pid_t process = 0;
    int spawned = ::posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        fnd::DiagnosticsLog::error("The PDF worker {} cannot be started: {}.", program, std::strerror(spawned));
        return nullptr;
    }
    return std::make_shared<Worker>(process, ends[0], launch.key());
}

// A worker copied by the template; none when the template cannot make one.
std::shared_ptr<Worker> copyOf(Worker& maker, const Launch& launch) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return nullptr;
    }
    auto ready = std::min<std::size_t>(largestPageBytes.load(), UINT32_MAX);
    auto answer =
        maker.request(worker::Request::makeWorker, worker::Writer().u32(std::uint32_t(ready)).take(), ends[1]);
    ::close(ends[1]);
    worker::Reader in(answer ? std::string_view(answer->payload) : std::string_view());
    pid_t process = in.i32();
    if (!answer || worker::Status(answer->kind) != worker::Status::ok || !in.ok() || process <= 0) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::make_shared<Worker>(process, ends[0], launch.key());
}

// Starts every worker from one thread that lives as long as the app: a worker ends when the thread that started it
// ends, and the pool's threads come and go. Workers are copies of a template, started once and readied as a worker
// readies itself, so that making one takes a millisecond of the processor rather than a program's start; it keeps a
// spare worker too, made when the one before it was taken, so that a document's opening waits for neither.
class Launcher {
public:
    static Launcher& shared() {
        static Launcher* launcher = new Launcher(); // its thread runs until the process ends
        return *launcher;
    }

    std::shared_ptr<Worker> take(const Launch& launch) {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return !spareComing_; });
        auto spare = std::move(spare_);
        lock.unlock();
        if (spare && spare->launch() == launch.key() && spare->alive()) {
            return spare;
        }
        // A spare that died while it waited, or was started otherwise, is ended here, never handed out.
        spare.reset();
        std::promise<std::shared_ptr<Worker>> started;
        auto worker = started.get_future();
        post([this, &started, launch] { started.set_value(make(launch)); });
        return worker.get();
    }

    pid_t spareProcess() {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return !spareComing_; });
        return spare_ ? spare_->process() : 0;
    }

    pid_t templateProcess() {
        std::promise<pid_t> asked;
        auto answer = asked.get_future();
        post([this, &asked] { asked.set_value(maker_ ? maker_->process() : 0); });
        return answer.get();
    }

    void startSpare(const Launch& launch) {
        {
            std::lock_guard lock(mutex_);
            spareComing_ = true;
        }
        post([this, launch] {
            auto spare = make(launch);
            std::lock_guard lock(mutex_);
            spare_ = std::move(spare);
            spareReadied_ = false;
            spareComing_ = false;
            settled_.notify_all();
        });
    }

    // The spare is asked as it waits, under the lock that hands it out: a worker already taken is never asked. The
    // message is a few bytes to a socket nothing else has written to, and does not wait.
    bool readySpare() {
        std::lock_guard lock(mutex_);
        if (spareComing_ || spareReadied_ || !spare_) {
            return false;
        }
        spareReadied_ = spare_->tell(worker::Request::ready, {});
        return spareReadied_;
    }

private:
    Launcher() {
        std::thread([this] { run(); }).detach();
    }

    // On the launcher's thread only. A template that fails is ended, and the worker started as a program.
    std::shared_ptr<Worker> make(const Launch& launch) {
        if (maker_ && (maker_->launch() != launch.key() || !maker_->alive())) {
            maker_.reset();
        }
        if (!maker_ && !copiesRefused_) {
            maker_ = spawn(launch, true);
        }
        if (auto copy = maker_ ? copyOf(*maker_, launch) : nullptr) {
            return copy;
        }
        // One that runs and still makes none (it could not stay single-threaded) is not asked again.
        copiesRefused_ = copiesRefused_ || (maker_ && maker_->alive());
        maker_.reset();
        return spawn(launch, false);
    }

    void post(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }

    void run() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::deque<std::function<void()>> jobs_;
    std::shared_ptr<Worker> spare_;
    bool spareComing_ = false;
    bool spareReadied_ = false;
    // The launcher's thread's alone.
    std::shared_ptr<Worker> maker_;
    bool copiesRefused_ = false;
};

} // namespace

std::shared_ptr<Worker> Worker::start() {
    auto launch = currentLaunch();
    if (!launch) {
        return nullptr;
    }
    auto& launcher = Launcher::shared();
    auto taken = launcher.take(*launch);
    if (taken) {
        launcher.startSpare(*launch);
    }
    return taken;
}

bool Worker::readySpare() {
    return Launcher::shared().readySpare();
}

pid_t Worker::spareProcess() {
    return Launcher::shared().spareProcess();
}

pid_t Worker::templateProcess() {
    return Launcher::shared().templateProcess();
}

Worker::~Worker() {
    std::lock_guard lock(mutex_);
    end();
}

void Worker::end() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (process_ > 0) {
        ::kill(process_, SIGKILL);
        int status = 0;
        while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
        }
        process_ = 0;
    }
}

bool Worker::failed() const {
    std::lock_guard lock(mutex_);
    return socket_ < 0;
}

bool Worker::alive() {
    std::lock_guard lock(mutex_);
    if (socket_ < 0 || process_ <= 0) {
        return false;
    }
    int status = 0;
    auto reaped = ::waitpid(process_, &status, WNOHANG);
    if (reaped == process_ || (reaped < 0 && errno == ECHILD)) {
        process_ = 0;
        end();
        return false;
    }
    return true;
}

bool Worker::tell(worker::Request kind, const std::string& payload) {
    std::lock_guard lock(mutex_);
    if (socket_ < 0) {
        return false;
    }
    if (!worker::send(socket_, std::uint32_t(kind), payload)) {
        end();
        return false;
    }
    return true;
}

std::optional<worker::Message> Worker::request(worker::Request kind, const std::string& payload, int descriptor) {
    std::lock_guard lock(mutex_);
    if (socket_ < 0) {
        return std::nullopt;
    }
    auto deadline = std::chrono::steady_clock::now() + requestDeadline();
    if (worker::send(socket_, std::uint32_t(kind), payload, descriptor)) {
        if (auto reply = worker::receive(socket_, deadline)) {
            if (reply->descriptor >= 0) {
                ::close(reply->descriptor);
                reply->descriptor = -1;
            }
            return reply;
        }
    }
    end();
    return std::nullopt;
}

} // namespace pdf::detail
