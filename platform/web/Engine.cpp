#include "web/Engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace web {

namespace {

#if defined(__SANITIZE_THREAD__)
void handedOver(void* object) {
    __tsan_release(object);
}
void takenOver(void* object) {
    __tsan_acquire(object);
}
#else
void handedOver(void*) {}
void takenOver(void*) {}
#endif

constexpr long engineUnavailable = 1;

fnd::Error engineError(std::string description) {
    return fnd::Error::described(webErrorDomain, engineUnavailable, std::move(description));
}

// The display web views use when the environment names none: its number is chosen, and DISPLAY set, while the
// program loads, before any thread can read the environment; the X server is started only when a web view is made.
// WebKit's web processes read the display from the environment they inherit, so it has to be there; changing it later
// would race with every other thread's getenv.
std::optional<int> reservedDisplay;

bool displayInUse(int number) {
    struct stat info {};
    auto lock = "/tmp/.X" + std::to_string(number) + "-lock";
    auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return ::stat(lock.c_str(), &info) == 0 || ::stat(socket.c_str(), &info) == 0;
}

// Ahead of the C++ initializers too (priority 101), so that none of them sees DISPLAY change.
// A local display no X server serves counts as none: a program started by one of ours inherits the display its parent
// reserved but never started.
bool servedOrRemote(const char* display) {
    if (display == nullptr || *display == '\0') {
        return false;
    }
    if (display[0] != ':') {
        return true;
    }
    char* end = nullptr;
    long number = std::strtol(display + 1, &end, 10);
    return end == display + 1 || displayInUse(int(number));
}

[[gnu::constructor(101)]] void reserveDisplay() {
    if (servedOrRemote(std::getenv("DISPLAY"))) {
        return;
    }
    // Spread by process id, so that processes started side by side pick different numbers.
    int number = 100 + int(::getpid() % 20000);
    for (int tries = 0; tries < 200 && displayInUse(number); ++tries) {
        ++number;
    }
    reservedDisplay = number;
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
}

// Starts Xvfb on the reserved display and waits until it accepts clients (-displayfd). It ends when the thread that
// started it does: the engine thread, which lasts as long as the process. (Ending it from an exit handler would pull
// the display from under GTK, which then exits the process with a failure.)
std::expected<void, fnd::Error> startXvfb(int number) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(engineError("No pipe for the X server's display number."));
    }
    std::string display = ":" + std::to_string(number);
    std::string fd = std::to_string(fds[1]);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::unexpected(engineError("The X server could not be started."));
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the process has threads.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::fcntl(fds[1], F_SETFD, 0);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string answer;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        answer += c;
    }
    ::close(fds[0]);
    if (answer.empty()) {
        ::waitpid(pid, nullptr, 0);
        return std::unexpected(engineError("Web views need an X display: DISPLAY is not set and Xvfb could not be "
                                           "started on " +
                                           display + " (is the xvfb package installed?)."));
    }
    return {};
}

// --- Ending the web processes with the program

// WebKit's helper processes outlive a program that a signal ends, and one busy with a page's script keeps running
// long after. The short names the kernel gives them:
constexpr std::string_view helperNames[] = {"WebKitWebProces", "WebKitNetworkPr", "WebKitGPUProcess"};

// Async-signal-safe: raw system calls, no allocation, no formatting library.
std::size_t formatNumber(long value, char* out) {
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

// Whether /proc/<pid>/stat names one of WebKit's helpers whose parent is `parent`.
bool isOwnHelper(long pid, long parent) {
    char path[48] = "/proc/";
    std::size_t at = 6 + formatNumber(pid, path + 6);
    std::memcpy(path + at, "/stat", 6);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char stat[512];
    auto length = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (length <= 0) {
        return false;
    }
    std::string_view text(stat, std::size_t(length));
    auto open = text.find('('), close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close + 4 >= text.size()) {
        return false;
    }
    auto name = text.substr(open + 1, close - open - 1);
    bool helper = false;
    for (auto candidate : helperNames) {
        helper = helper || name == candidate.substr(0, std::min<std::size_t>(candidate.size(), 15));
    }
    // ") S 1234 ": the state, then the parent's id.
    long ppid = 0;
    for (std::size_t i = close + 4; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        ppid = ppid * 10 + (text[i] - '0');
    }
    return helper && ppid == parent;
}

void endHelpersAndDie(int number) {
    const long self = ::getpid();
    int directory = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            auto length = ::syscall(SYS_getdents64, directory, buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            for (long offset = 0; offset < length;) {
                auto* entry = reinterpret_cast<struct dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                long pid = 0;
                bool numeric = entry->d_name[0] != '\0';
                for (const char* c = entry->d_name; *c != '\0'; ++c) {
                    numeric = numeric && *c >= '0' && *c <= '9';
                    pid = pid * 10 + (*c - '0');
                }
                if (numeric && isOwnHelper(pid, self)) {
                    ::kill(pid_t(pid), SIGKILL);
                }
            }
        }
        ::close(directory);
    }
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Only where the program left the signals to their default: a program that handles them ends its own way.
void endHelpersOnTermination() {
    for (int number : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction action {};
            action.sa_handler = endHelpersAndDie;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(number, &action, nullptr);
        }
    }
}

} // namespace

struct Engine::Loop {
    GMainContext* context = nullptr;
};

Engine& Engine::shared() {
    static Engine* engine = new Engine(); // never destroyed: GTK cannot be shut down
    return *engine;
}

Engine::Engine() : loop_(std::make_shared<Loop>()) {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<fnd::Error> error;
    auto loop = loop_;
    std::thread([&, loop] {
        auto report = [&](std::optional<fnd::Error> failure, GMainContext* context) {
            std::lock_guard lock(mutex);
            if (failure) {
                error = std::move(failure);
            } else {
                loop->context = context;
            }
            done = true;
            ready.notify_all();
        };
        const char* set = std::getenv("DISPLAY");
        std::string display = set != nullptr ? set : "";
        if (reservedDisplay) {
            if (auto started = startXvfb(*reservedDisplay); !started) {
                report(started.error(), nullptr);
                return;
            }
        } else if (display.empty()) {
            report(engineError("Web views need an X display: DISPLAY is empty."), nullptr);
            return;
        }
        // GDK's events and GTK's printing use the global default context, so this thread owns and runs that one;
        // nothing else in the process runs GLib's loop.
        GMainContext* context = g_main_context_default();
        g_main_context_acquire(context);
        // GTK is handed the display by argument.
        std::string program = "brivant", option = "--display=" + display;
        char* args[] = {program.data(), option.data(), nullptr};
        char** argv = args;
        int argc = 2;
        gdk_set_allowed_backends("x11");
        // What GTK sets up here lives as long as the process, and the accessibility bridge loses some of it (its
        // bus connection) rather than keeping it: the leak checker is told to ignore this one call.
        bool initialised = false;
        {
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler processLifetimeSetUp;
#endif
            initialised = gtk_init_check(&argc, &argv);
        }
        if (!initialised) {
            report(engineError("GTK could not open the X display " + display + "."), nullptr);
            return;
        }
        // WebKit lets its default context go in a static destructor, which asserts that it runs on this thread;
        // at exit it would run on the main thread. One reference more keeps it alive to the end.
        g_object_ref(webkit_web_context_get_default());
        endHelpersOnTermination();
        report(std::nullopt, context);
        GMainLoop* main = g_main_loop_new(context, FALSE);
        g_main_loop_run(main);
    }).detach();
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return done; });
    startError_ = error;
}

void Engine::post(std::function<void()> call) {
    if (!loop_->context) {
        return;
    }
    auto* box = new std::function<void()>(std::move(call));
    // GLib hands the call over under its own lock, which the thread checker cannot see (GLib is not built for it):
    // the hand-over is told to it, so that what the call captured reads as made before it runs.
    handedOver(box);
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            takenOver(data);
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, loop_->context);
    g_source_unref(source);
}

} // namespace web
