#include "web/Engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace web {

namespace {

constexpr long engineUnavailable = 1;

fnd::Error engineError(std::string description) {
    return fnd::Error::described(webErrorDomain, engineUnavailable, std::move(description));
}

// Starts Xvfb on a display number it picks itself (-displayfd), so parallel test processes never clash. It ends when
// the thread that started it does: the engine thread, which lasts as long as the process. (Ending it from an exit
// handler would pull the display from under GTK, which then exits the process with a failure.)
std::expected<std::string, fnd::Error> startXvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(engineError("No pipe for the X server's display number."));
    }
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
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::waitpid(pid, nullptr, 0);
        return std::unexpected(engineError("Web views need an X display: DISPLAY is not set and Xvfb could not be "
                                           "started (is the xvfb package installed?)."));
    }
    return ":" + number;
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
        std::string display;
        if (const char* set = std::getenv("DISPLAY"); set != nullptr && *set != '\0') {
            display = set;
        } else {
            auto started = startXvfb();
            if (!started) {
                report(started.error(), nullptr);
                return;
            }
            display = *started;
            // WebKit's web processes read the display from the environment they inherit; nothing else tells them.
            g_setenv("DISPLAY", display.c_str(), TRUE);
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
        if (!gtk_init_check(&argc, &argv)) {
            report(engineError("GTK could not open the X display " + display + "."), nullptr);
            return;
        }
        // WebKit lets its default context go in a static destructor, which asserts that it runs on this thread;
        // at exit it would run on the main thread. One reference more keeps it alive to the end.
        g_object_ref(webkit_web_context_get_default());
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
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, loop_->context);
    g_source_unref(source);
}

} // namespace web
