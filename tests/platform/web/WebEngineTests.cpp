#include "dispatch/MainLoop.h"
#include "web/UserContentController.h"
#include "web/WebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The child's half: DISPLAY as the program found it when it loaded, before any thread ran.
const char* const displayAtLoad = std::getenv("DISPLAY");
constexpr const char* childVariable = "BRIVANT_WEB_ENGINE_CHILD";

class Ready : public web::ScriptMessageHandler {
public:
    void didReceiveScriptMessage(web::UserContentController&, const web::ScriptMessage&) override { ready = true; }
    bool ready = false;
};

// Run by the test below in a process of its own, started without a served DISPLAY: shows a page that posts, then keeps
// its web process busy for good, and writes "ready" to the descriptor it was given.
TEST(WebEngineChild, ShowsABusyPage) {
    const char* descriptor = std::getenv(childVariable);
    if (descriptor == nullptr) {
        GTEST_SKIP() << "run by WebEngine.EndsItsWebProcessesWithTheProgram";
    }
    auto ready = std::make_shared<Ready>();
    web::WebViewConfiguration configuration;
    configuration.userContentController->add(ready, "ready");
    auto view = web::WebView::create(ui::Rect(0, 0, 100, 100), configuration);
    view->loadHTMLString("<script>window.webkit.messageHandlers.ready.postMessage(1); "
                         "setTimeout(() => { for (;;) {} }, 0);</script>",
                         std::nullopt);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return ready->ready; }, dispatch::Seconds(30)));
    // The display was chosen as the program loaded; starting the engine changed nothing in the environment.
    const char* display = std::getenv("DISPLAY");
    std::string answer = displayAtLoad != nullptr && display == displayAtLoad ? "ready\n" : "environment changed\n";
    (void)::write(std::atoi(descriptor), answer.data(), answer.size());
    dispatch::runMainUntil([] { return false; }, dispatch::Seconds(60));
}

std::vector<pid_t> webKitChildren(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        auto close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(WebKit") == std::string::npos) {
            continue;
        }
        if (std::stol(stat.substr(close + 4)) == parent) {
            found.push_back(pid_t(std::stol(entry.path().filename().string())));
        }
    }
    return found;
}

// Gone, or dead and waiting for whoever adopted it.
bool ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    auto close = stat.rfind(')');
    return close == std::string::npos || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// The child's page shows, and its web processes end with it, whether it was started without a display or with a
// local one no X server serves (as a program run by another inherits the display that one reserved).
TEST(WebEngine, EndsItsWebProcessesWithTheProgram) {
    int unserved = 4242;
    while (std::filesystem::exists("/tmp/.X" + std::to_string(unserved) + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unserved))) {
        ++unserved;
    }
    for (const std::optional<std::string>& display :
         {std::optional<std::string>(), std::optional(":" + std::to_string(unserved))}) {
        SCOPED_TRACE(display.value_or("no DISPLAY"));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::string_view(*variable).starts_with("DISPLAY=")) {
                continue;
            }
            variables.emplace_back(*variable);
        }
        if (display) {
            variables.push_back("DISPLAY=" + *display);
        }
        variables.push_back(std::string(childVariable) + "=" + std::to_string(fds[1]));
        std::vector<char*> envp;
        for (auto& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        std::string program = std::filesystem::read_symlink("/proc/self/exe"),
                    filter = "--gtest_filter=WebEngineChild.*";
        char* argv[] = {program.data(), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ::close(fds[1]);
        std::string answer;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            answer += c;
        }
        ::close(fds[0]);
        ASSERT_EQ(answer, "ready");
        auto helpers = webKitChildren(child);
        ASSERT_FALSE(helpers.empty());

        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        // The kills were sent before the program ended; the kernel takes a moment to carry them out.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (auto pid : helpers) {
            while (!ended(pid) && std::chrono::steady_clock::now() < deadline) {
            }
            EXPECT_TRUE(ended(pid)) << "web process " << pid << " outlived the program";
        }
    }
}

} // namespace
