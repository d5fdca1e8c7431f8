#include "pdf/Worker.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Defined by the installed package in each program built against it; absent elsewhere.
extern "C" [[gnu::weak]] const char* brivant_installed_pdf_worker();

namespace pdf::detail {

namespace {

std::atomic<long long> deadlineMilliseconds{10'000};
std::atomic<long long> waitMilliseconds{500};

} // namespace

std::chrono::milliseconds requestDeadline() {
    return std::chrono::milliseconds(deadlineMilliseconds.load());
}

void setRequestDeadline(std::chrono::milliseconds deadline) {
    deadlineMilliseconds = deadline.count();
}

std::chrono::milliseconds pageWait() {
    return std::chrono::milliseconds(waitMilliseconds.load());
}

void setPageWait(std::chrono::milliseconds wait) {
    waitMilliseconds = wait.count();
}

std::filesystem::path workerProgram() {
    if (const char* set = std::getenv("BRIVANT_PDF_WORKER"); set != nullptr && *set != '\0') {
        return set;
    }
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    auto beside = error ? std::filesystem::path("brivant_pdf_worker") : self.parent_path() / "brivant_pdf_worker";
    // A host built against the installed package finds the installation's program when none lies beside it.
    if (brivant_installed_pdf_worker != nullptr && !std::filesystem::exists(beside, error)) {
        return brivant_installed_pdf_worker();
    }
    return beside;
}

namespace {

std::shared_ptr<Worker> spawn() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return nullptr;
    }
    auto program = workerProgram().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker's end becomes its descriptor 3; what it prints about broken files is of no use to anyone.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* arguments[] = {program.data(), nullptr};
    pid_t process = 0;
    int spawned = ::posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::make_shared<Worker>(process, ends[0]);
}

} // namespace

// A spare worker waits, started when the one before it was taken: a program loads its libraries while the app
// fetches the next document, and that document's opening does not wait for it.
std::shared_ptr<Worker> Worker::start() {
    static std::mutex mutex;
    static std::shared_ptr<Worker> spare;
    std::lock_guard lock(mutex);
    auto taken = spare && !spare->failed() ? std::move(spare) : spawn();
    spare = spawn();
    return taken;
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
