#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"

#include "UploadQueueFixture.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <cstdio>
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

using brivant::QueueControllerNetworkAsyncTaskService;
namespace fs = std::filesystem;

namespace {

using Service = QueueControllerNetworkAsyncTaskService;

using uploadqueue::uploadId;

struct ChildRun {
    std::set<std::string> enqueued;
    std::set<std::string> deleted;
    bool finished = false;
    bool killed = false;
};

// Starts the child program and kills it with SIGKILL once it has reported `killAfter` lines.
ChildRun runChild(const fs::path& root, const std::string& serverURL, int killAfter) {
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
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << spawned;
        ::close(fds[0]);
        return run;
    }

    FILE* lines = ::fdopen(fds[0], "r");
    char* line = nullptr;
    std::size_t capacity = 0;
    int count = 0;
    // A child that stops reporting is stuck: it is killed rather than waited for.
    pollfd readable{fds[0], POLLIN, 0};
    while (::poll(&readable, 1, 20000) > 0 && ::getline(&line, &capacity, lines) > 0) {
        std::string entry(line);
        entry.pop_back();
        if (entry.starts_with("E ")) {
            run.enqueued.insert(entry.substr(2));
        } else if (entry.starts_with("D ")) {
            run.deleted.insert(entry.substr(2));
        } else if (entry == "X") {
            run.finished = true;
        }
        if (++count == killAfter) {
            ::kill(pid, SIGKILL);
        }
    }
    ::kill(pid, SIGKILL);
    std::free(line);
    std::fclose(lines);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(count >= killAfter || run.finished) << "the child stopped after " << count << " reports";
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

TEST(UploadQueueCrash, AKilledProcessLosesNoStoredUploadAndAResendRepeatsOnlyWhatRacedTheKill) {
    std::mt19937 random(20261215);
    // Half the runs die while storing, half while sending.
    std::uniform_int_distribution<int> killPoint(1, 2 * uploadqueue::crashChildUploads);
    int killedWhileSending = 0;
    int repeated = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        ScratchDirectory root;
        ASSERT_FALSE(root.path().empty());
        testsupport::LoopbackServer server;
        std::mutex mutex;
        std::map<std::string, int> received;
        server.route("POST", "/upload", [&](const testsupport::LoopbackRequest& request) {
            std::lock_guard lock(mutex);
            ++received[uploadId(request.body)];
            return testsupport::LoopbackResponse{200, {}, "{}"};
        });
        ChildRun child = runChild(root.path(), server.url("/"), killPoint(random));
        if (child.enqueued.size() == uploadqueue::crashChildUploads && child.killed) {
            ++killedWhileSending;
        }

        ContainerAt container(root.path());
        auto files = fnd::FileManager::shared();
        fs::path queue = files->documentsDirectory() / ".queue";
        brivant::QueueRepository repository(files);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(queue, ec)) {
            if (entry.path().extension() != ".backup") {
                continue; // a temporary file the kill interrupted
            }
            auto loaded = repository.loadQueueItem(entry.path(), [](const std::string&) {
                return brivant::queueableTaskDecoder<brivant::ResultsUploadTask>();
            });
            ASSERT_TRUE(loaded.has_value()) << entry.path() << ": " << loaded.error().localizedDescription();
            for (const auto& file : loaded->session.fetchFiles()) {
                EXPECT_TRUE(fs::exists(file.fileURL.path())) << "a stored item lost its file " << file.fileURL.path();
            }
        }

        // A new run, online: every whole item is sent during its creation.
        auto online = std::make_shared<net::ScriptedReachabilitySource>();
        net::ReachabilitySource::setShared(online);
        auto service = brivant::QueueControllerNetworkAsyncTaskService::create(
            "recovery", {}, std::make_shared<uploadqueue::TokenStore>(),
            std::make_shared<uploadqueue::BlockingService>(), brivant::Reachability(uploadqueue::probeHost));
        net::ReachabilitySource::setShared(nullptr);
        EXPECT_TRUE(service->queueItems().empty());
        ASSERT_TRUE(repository.reloadQueueItems());
        EXPECT_TRUE(repository.queueItems().empty());

        std::lock_guard lock(mutex);
        for (const auto& id : child.enqueued) {
            EXPECT_GE(received[id], 1) << "upload " << id << " was lost";
        }
        for (const auto& [id, count] : received) {
            EXPECT_FALSE(id.empty());
            EXPECT_LE(count, 2) << "upload " << id;
            if (child.deleted.contains(id)) {
                EXPECT_EQ(count, 1) << "upload " << id << " was sent again after its deletion";
            }
            repeated += count > 1 ? 1 : 0;
        }
    }
    std::cout << "killed while sending: " << killedWhileSending << " of 20 runs; uploads sent twice: " << repeated
              << "\n";
    RecordProperty("killedWhileSending", killedWhileSending);
    RecordProperty("repeatedUploads", repeated);
}

} // namespace
