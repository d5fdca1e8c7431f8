#include "Network/MultipleFileUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"

#include "UploadQueueFixture.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using uploadqueue::crashChildUploads;
using uploadqueue::uploadId;

struct ChildRun {
    std::set<std::string> enqueued;
    bool finished = false;
    bool killed = false;
    Clock::duration lasted{};
    std::optional<Clock::duration> sendingAfter;
};

// Starts the child program and kills it with SIGKILL once `killAfter` has passed (never, when empty).
ChildRun runChild(const fs::path& root, const std::string& serverURL, std::optional<Clock::duration> killAfter) {
    ChildRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], uploadqueue::crashChildReportFd);
    std::string program = BRIVANT_QUEUE_CRASH_CHILD;
    std::string rootText = root.string();
    std::string url = serverURL;
    std::vector<char*> argv{program.data(), rootText.data(), url.data(), nullptr};
    pid_t pid = 0;
    auto started = Clock::now();
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << spawned;
        ::close(fds[0]);
        return run;
    }

    // A child that stops reporting for this long is stuck: it is killed rather than waited for.
    const auto stuck = std::chrono::seconds(60);
    std::string pending;
    bool sentKill = false;
    while (true) {
        auto now = Clock::now();
        auto until = killAfter && !sentKill ? std::min(started + *killAfter, now + stuck) : now + stuck;
        int timeout = static_cast<int>(
            std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()));
        pollfd readable{fds[0], POLLIN, 0};
        int ready = ::poll(&readable, 1, timeout);
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            if (sentKill || !killAfter) {
                ADD_FAILURE() << "the child stopped reporting";
            }
            sentKill = true;
            continue;
        }
        char buffer[512];
        ssize_t got = ready > 0 ? ::read(fds[0], buffer, sizeof buffer) : -1;
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string entry = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (entry.starts_with("E ")) {
                run.enqueued.insert(entry.substr(2));
            } else if (entry == "S") {
                run.sendingAfter = Clock::now() - started;
            } else if (entry == "X") {
                run.finished = true;
            }
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.lasted = Clock::now() - started;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!run.killed) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    }
    return run;
}

// A fresh directory in memory where there is one: a killed process leaves the page cache intact, so flushing to a
// disk would only slow the runs down.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                            : fs::temp_directory_path();
        std::string pattern = (base / "brivant-queue-crash-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~ScratchDirectory() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Points the process's container at a directory until destroyed.
class ContainerAt {
public:
    explicit ContainerAt(const fs::path& root) : previous_(fnd::FileManager::containerRoot()) {
        fnd::FileManager::setContainerRoot(root);
        fnd::FileManager::setShared(nullptr);
    }
    ~ContainerAt() { fnd::FileManager::setContainerRoot(previous_); }
    ContainerAt(const ContainerAt&) = delete;
    ContainerAt& operator=(const ContainerAt&) = delete;

private:
    fs::path previous_;
};

// What the server saw of one upload: its results before and after the kill, and its photo. (A file request
// carries no token, so it does not tell which process sent it.)
struct Seen {
    int results[2] = {0, 0};
    int files = 0;
    std::set<std::string> resultKeys;
    std::set<std::string> fileKeys;
};

// The server of every run: it asks for each upload's photo and counts what arrives.
class CountingServer {
public:
    CountingServer() {
        server.route("POST", "/upload", [this](const testsupport::LoopbackRequest& request) {
            std::string id = uploadId(request.body);
            std::lock_guard lock(mutex);
            auto& seen = uploads[id];
            ++seen.results[fromRecovery(request)];
            seen.resultKeys.insert(request.header("Idempotency-Key"));
            std::string answer = R"({"binary_urls": [{"identifier": "photo.jpg", "url": "files/)" + id +
                                 R"(", "method": "PUT"}, {"identifier": "unlisted", "url": "files/x"}]})";
            return testsupport::LoopbackResponse{200, {}, answer};
        });
        for (int i = 0; i < crashChildUploads; ++i) {
            std::string id = std::to_string(i);
            server.route("PUT", "/files/" + id, [this, id](const testsupport::LoopbackRequest& request) {
                std::lock_guard lock(mutex);
                auto& seen = uploads[id];
                ++seen.files;
                seen.fileKeys.insert(request.header("Idempotency-Key"));
                EXPECT_EQ(fnd::stringFromData(request.body), "jpeg-" + id);
                return testsupport::LoopbackResponse{201, {}, ""};
            });
        }
    }

    // The child and the recovering run sign in to one account with tokens of their own.
    static int fromRecovery(const testsupport::LoopbackRequest& request) {
        return request.header("Authorization").ends_with(".recovery") ? 1 : 0;
    }

    std::mutex mutex;
    std::map<std::string, Seen> uploads;
    // Last, so that it stops, and its handlers with it, before what they count goes away.
    testsupport::LoopbackServer server;
};

// What a stored upload still had to send when the child was killed.
struct Left {
    bool results = false;
    bool files = false;
};

// The uploads the killed child left stored, by form id.
std::map<std::string, Left> storedAtKill(const std::shared_ptr<fnd::FileManager>& files, int& temporaries) {
    std::map<std::string, Left> stored;
    brivant::QueueRepository repository(files);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(files->documentsDirectory() / ".queue", ec)) {
        if (entry.path().extension() != ".backup") {
            ++temporaries; // a temporary file the kill interrupted
            continue;
        }
        auto loaded =
            repository.loadQueueItem(entry.path(), brivant::QueueControllerNetworkAsyncTaskService::taskMapper());
        if (!loaded) {
            ADD_FAILURE() << entry.path() << ": " << loaded.error().localizedDescription();
            continue;
        }
        for (const auto& file : loaded->session.fetchFiles()) {
            EXPECT_TRUE(fs::exists(file.fileURL.path())) << "a stored item lost its file " << file.fileURL.path();
        }
        auto form = loaded->session.fetchValue("form.id");
        auto id = form.as<std::string>().value_or("");
        auto fileUpload = std::dynamic_pointer_cast<const brivant::MultipleFileUploadTask>(loaded->task);
        stored[id] = fileUpload ? Left{false, !fileUpload->input().empty()} : Left{true, true};
    }
    return stored;
}

// Runs as many rounds as fit in the time budget (BRIVANT_QUEUE_CRASH_SECONDS, 15 by default), or exactly
// BRIVANT_QUEUE_CRASH_RUNS rounds when that is set; BRIVANT_QUEUE_CRASH_SEED replays a round's seed.
TEST(UploadQueueCrash, AKilledProcessLosesNothingAndRepeatsOnlyWhatWasInFlight) {
    const char* runsSetting = std::getenv("BRIVANT_QUEUE_CRASH_RUNS");
    const char* secondsSetting = std::getenv("BRIVANT_QUEUE_CRASH_SECONDS");
    const char* seedSetting = std::getenv("BRIVANT_QUEUE_CRASH_SEED");
    const int runs = runsSetting ? std::atoi(runsSetting) : 0;
    const auto budget = std::chrono::seconds(secondsSetting ? std::atoi(secondsSetting) : 15);
    const auto testStart = Clock::now();

    Clock::duration fullRun{};
    Clock::duration sendingFrom{};
    int rounds = 0;
    int killedWhileStoring = 0;
    int killedWhileSending = 0;
    int inFlightAtKills = 0;
    int repeated = 0;
    int resultsResent = 0;
    int filesResent = 0;
    int temporariesLeft = 0;
    for (;; ++rounds) {
        // The first round runs to its end, unkilled, to learn how long a whole run takes.
        if (rounds > 1 && (runs > 0 ? rounds > runs : Clock::now() - testStart > budget)) {
            break;
        }
        unsigned seed = seedSetting && rounds == 1 ? static_cast<unsigned>(std::strtoul(seedSetting, nullptr, 10))
                                                   : std::random_device{}();
        SCOPED_TRACE("round " + std::to_string(rounds) + ", seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::optional<Clock::duration> killAfter;
        if (rounds > 0) {
            // Most kills fall while sending, where a repeat can happen; the rest anywhere, storing included.
            auto from = std::bernoulli_distribution(0.75)(random) ? sendingFrom : Clock::duration{};
            std::uniform_int_distribution<long> at(
                std::chrono::duration_cast<std::chrono::microseconds>(from).count(),
                std::chrono::duration_cast<std::chrono::microseconds>(fullRun).count());
            killAfter = std::chrono::microseconds(at(random));
        }

        ScratchDirectory root;
        ASSERT_FALSE(root.path().empty());
        CountingServer counting;
        ChildRun child = runChild(root.path(), counting.server.url("/"), killAfter);
        if (rounds == 0) {
            ASSERT_TRUE(child.finished) << "an unkilled run must finish";
            ASSERT_TRUE(child.sendingAfter);
            fullRun = child.lasted;
            sendingFrom = *child.sendingAfter;
            continue;
        }
        if (!child.killed) {
            continue; // the kill came after the end
        }
        ++(child.enqueued.size() == crashChildUploads ? killedWhileSending : killedWhileStoring);

        ContainerAt container(root.path());
        auto files = fnd::FileManager::shared();
        auto stored = storedAtKill(files, temporariesLeft);

        // A new run, online, over the real network stack: every stored item is sent.
        auto online = std::make_shared<net::ScriptedReachabilitySource>();
        net::ReachabilitySource::setShared(online);
        auto tokens = std::make_shared<uploadqueue::TokenStore>();
        tokens->setToken(std::string(uploadqueue::crashAccountToken) + ".recovery");
        auto service = brivant::QueueControllerNetworkAsyncTaskService::create(
            "recovery", {}, tokens, uploadqueue::realNetwork(tokens), brivant::Reachability(uploadqueue::probeHost));
        net::ReachabilitySource::setShared(nullptr);
        ASSERT_TRUE(dispatch::runMainUntil([&] { return service->queueItems().empty(); }, dispatch::Seconds(60)));
        std::error_code ec;
        EXPECT_TRUE(fs::is_empty(files->documentsDirectory() / ".queue", ec)) << "items or temporaries left";

        std::lock_guard lock(counting.mutex);
        for (const auto& id : child.enqueued) {
            const Seen& seen = counting.uploads[id];
            EXPECT_GE(seen.results[0] + seen.results[1], 1) << "the results of " << id << " were lost";
            EXPECT_GE(seen.files, 1) << "the photo of " << id << " was lost";
        }
        for (const auto& [id, seen] : counting.uploads) {
            SCOPED_TRACE("upload " + id);
            EXPECT_LE(seen.results[0], 1);
            auto left = stored.find(id);
            // After the kill only what the stored item still had to send goes out.
            bool resultsLeft = left != stored.end() && left->second.results;
            bool filesLeft = left != stored.end() && left->second.files;
            EXPECT_EQ(seen.results[1], resultsLeft ? 1 : 0);
            // A photo goes twice only when the killed child had sent it without recording that.
            EXPECT_LE(seen.files, filesLeft ? 2 : 1);
            bool inFlight = (resultsLeft && seen.results[0] > 0) || (filesLeft && seen.files > 1);
            inFlightAtKills += inFlight ? 1 : 0;
            repeated += seen.results[0] + seen.results[1] > 1 || seen.files > 1 ? 1 : 0;
            resultsResent += std::max(0, seen.results[0] + seen.results[1] - 1);
            filesResent += std::max(0, seen.files - 1);
            // Every request of an upload names it, and a repeat names it the same way.
            ASSERT_EQ(seen.resultKeys.size(), 1u);
            const std::string& key = *seen.resultKeys.begin();
            EXPECT_EQ(key.size(), 36u);
            EXPECT_EQ(seen.fileKeys, std::set<std::string>{key + "/photo.jpg"});
        }
        for (const auto& request : counting.server.requests()) {
            EXPECT_NE(request.path, "/files/x") << "a file the upload never listed";
        }
    }
    std::cout << "rounds: " << rounds - 1 << "; killed " << killedWhileStoring << " while storing, "
              << killedWhileSending << " while sending (a whole run took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(fullRun).count() << " ms, sending from "
              << std::chrono::duration_cast<std::chrono::milliseconds>(sendingFrom).count()
              << " ms); uploads in flight at the kills: " << inFlightAtKills << "; uploads sent twice: " << repeated
              << " (results " << resultsResent << ", files " << filesResent
              << "); temporaries left by the kills: " << temporariesLeft << "\n";
    RecordProperty("killedWhileSending", killedWhileSending);
    RecordProperty("repeatedUploads", repeated);
}

} // namespace
