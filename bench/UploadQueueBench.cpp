/*
 * Measures what storing a thousand uploads in the queue costs beyond writing the same bytes to
 * disk. QueueRun sets up a queue over its own temporary folder with the network scripted as down,
 * so that items stay stored. One such run also supplies the file contents that the plain writes
 * repeat. The setup replaces process-wide shared objects, so two QueueRuns must not be alive
 * together.
 */
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/Session.h"
#include "net/ScriptedReachabilitySource.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int items = 1000;

// A session as an upload step leaves it: a few form values and one attached photo.
std::shared_ptr<brivant::Session> sessionFor(const std::shared_ptr<fnd::FileManager>& files, int index) {
    auto session = std::make_shared<brivant::Session>(
        brivant::Session::ProviderTable{}, files, brivant::ValueFormatter(), brivant::URLFormatter(),
        brivant::Server{1, *fnd::URL::parse("https://api.example.com/")}, std::optional<std::string>("en"));
    session->appendSessionValues({{"form", fnd::Any::Map{{"id", std::to_string(index)},
                                                         {"name", "Ada Lovelace"},
                                                         {"street", "12 Analytical Row"},
                                                         {"notes", std::string(200, 'n')}}}});
    return session;
}

// The folder is declared first and so destroyed last, after the service and the sessions that work
// in it. The destructor's body runs before any member goes, so the scripted source is withdrawn
// while the service still exists.
struct QueueRun {
    testsupport::TempDirectory root;
    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService> service;
    std::vector<std::shared_ptr<brivant::Session>> sessions;

    QueueRun() {
        fnd::FileManager::setContainerRoot(root.path());
        // Cleared after the new root is set, so that shared() below cannot hand out the manager of
        // an earlier run, whose folder is gone.
        fnd::FileManager::setShared(nullptr);
        auto source = std::make_shared<net::ScriptedReachabilitySource>();
        source->setFlagsForAnyAddress(0);
        // Installed before the Reachability below is made, so that it meets the scripted flags and
        // not the machine's real network.
        net::ReachabilitySource::setShared(source);
        service = brivant::QueueControllerNetworkAsyncTaskService::create("bench.queue", {}, nullptr, nullptr,
                                                                          brivant::Reachability("probe.bench"));
        // The sessions are made here, so that enqueue has only the storing to do.
        for (int i = 0; i < items; ++i) {
            sessions.push_back(sessionFor(fnd::FileManager::shared(), i));
        }
    }
    ~QueueRun() { net::ReachabilitySource::setShared(nullptr); }

    // Takes the half-open range from "from" to "to", cut off at the number of sessions: 995 to
    // 1005 stores five items, and a start of 1000 stores none.
    void enqueue(std::size_t from, std::size_t to) {
        brivant::ResultsUploadTask task("upload", {"form"}, std::nullopt, true);
        for (std::size_t i = from; i < to && i < sessions.size(); ++i) {
            service->perform(task, sessions[i], dispatch::Queue::main(),
                             [](brivant::TaskResult<fnd::Data> result) { benchmark::DoNotOptimize(result); });
        }
    }
    void enqueueAll() { enqueue(0, sessions.size()); }
};

// The floor for one item: its bytes written to a new file, flushed and renamed into place, nothing else.
bool writeFsyncRename(const fs::path& directory, int index, const std::string& bytes) {
    fs::path target = directory / (std::to_string(index) + ".backup");
    // In the same folder as the target, because a rename is atomic only within one file system.
    // Index 7 goes from ".7.tmp" to "7.backup".
    fs::path temporary = directory / ("." + std::to_string(index) + ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Stops at the first step that fails, and a short write counts as a failure. The flush comes
    // before the rename, so the final name never stands for bytes that were not yet flushed.
    bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return written && ::rename(temporary.c_str(), target.c_str()) == 0;
}

// The bytes of the stored items, as the queue writes them.
std::vector<std::string> storedContents() {
    // The contents are held in memory because the sample's folder is removed when this function
    // returns.
    std::vector<std::string> contents;
    QueueRun sample;
    sample.enqueueAll();
    for (const auto& item : sample.service->queueItems()) {
        std::ifstream in(item, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

// Stores 1 000 uploads offline: snapshot, item encoding, an atomic private file each.
void BM_UploadQueueEnqueueThousand(benchmark::State& state) {
    for (auto _ : state) {
        // The clock stands still while the queue and its thousand sessions are made, and again for
        // the count and the teardown. The run is held by pointer so that reset can destroy it
        // before the clock resumes.
        state.PauseTiming();
        auto run = std::make_unique<QueueRun>();
        state.ResumeTiming();
        run->enqueueAll();
        state.PauseTiming();
        if (run->service->queueItems().size() != items) {
            state.SkipWithError("not every item was stored");
        }
        run.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}
// A fixed count, because each iteration has a costly untimed setup: left to itself, the library
// would repeat it until the timed part alone was long enough.
BENCHMARK(BM_UploadQueueEnqueueThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same item bytes written, flushed and renamed into place, nothing else.
void BM_UploadQueuePlainWriteFsyncRenameThousand(benchmark::State& state) {
    // Read before the loop, so that the queue run which produces the bytes is not timed.
    const auto contents = storedContents();
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_unique<testsupport::TempDirectory>();
        fs::path directory = root->path() / ".queue";
        fs::create_directory(directory);
        state.ResumeTiming();
        for (std::size_t index = 0; index < contents.size(); ++index) {
            if (!writeFsyncRename(directory, int(index), contents[index])) {
                state.SkipWithError("write failed");
                // Leaves only the inner loop, so the folder is still removed with the clock
                // stopped.
                break;
            }
        }
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_UploadQueuePlainWriteFsyncRenameThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two above in turn, ten items at a time: the disk's flush time swings with the machine's load far more than the
// difference looked for, and taken in turn both see the same swings. Judged by the counter "ratio".
void BM_UploadQueueEnqueueAgainstWriteFsyncRename(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto contents = storedContents();
    Clock::duration enqueued{};
    Clock::duration floor{};
    for (auto _ : state) {
        auto run = std::make_unique<QueueRun>();
        testsupport::TempDirectory root;
        fs::path directory = root.path() / ".queue";
        fs::create_directory(directory);
        // A thousand items make a hundred turns per iteration, each storing ten through the queue
        // and then writing the same ten plainly.
        for (std::size_t from = 0; from < contents.size(); from += 10) {
            auto start = Clock::now();
            run->enqueue(from, from + 10);
            // One reading ends the queue's share and starts the plain writes' share, so no time
            // between them is lost or counted twice.
            auto middle = Clock::now();
            for (std::size_t index = from; index < from + 10 && index < contents.size(); ++index) {
                if (!writeFsyncRename(directory, int(index), contents[index])) {
                    state.SkipWithError("write failed");
                }
            }
            enqueued += middle - start;
            floor += Clock::now() - middle;
        }
        if (run->service->queueItems().size() != contents.size()) {
            state.SkipWithError("not every item was stored");
        }
    }
    // Totals over all iterations become a mean in milliseconds: 900 ms over 3 iterations gives
    // 300. The benchmark's own time also covers setup and both halves, so the counters carry the
    // result.
    auto perIteration = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
    };
    state.counters["enqueue_ms"] = perIteration(enqueued);
    state.counters["floor_ms"] = perIteration(floor);
    // The iteration count cancels out. A ratio of 1.5 means the queue took half as long again as
    // the plain writes.
    state.counters["ratio"] = perIteration(enqueued) / perIteration(floor);
}
BENCHMARK(BM_UploadQueueEnqueueAgainstWriteFsyncRename)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
