#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/Session.h"
#include "net/ScriptedReachabilitySource.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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

struct QueueRun {
    testsupport::TempDirectory root;
    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService> service;
    std::vector<std::shared_ptr<brivant::Session>> sessions;

    QueueRun() {
        fnd::FileManager::setContainerRoot(root.path());
        fnd::FileManager::setShared(nullptr);
        auto source = std::make_shared<net::ScriptedReachabilitySource>();
        source->setFlagsForAnyAddress(0);
        net::ReachabilitySource::setShared(source);
        service = brivant::QueueControllerNetworkAsyncTaskService::create("bench.queue", {}, nullptr, nullptr,
                                                                          brivant::Reachability("probe.bench"));
        for (int i = 0; i < items; ++i) {
            sessions.push_back(sessionFor(fnd::FileManager::shared(), i));
        }
    }
    ~QueueRun() { net::ReachabilitySource::setShared(nullptr); }

    void enqueueAll() {
        brivant::ResultsUploadTask task("upload", {"form"}, std::nullopt, true);
        for (const auto& session : sessions) {
            service->perform(task, session, dispatch::Queue::main(),
                             [](brivant::TaskResult<fnd::Data> result) { benchmark::DoNotOptimize(result); });
        }
    }
};

// Stores 1 000 uploads offline: snapshot, item encoding, an atomic private file each.
void BM_UploadQueueEnqueueThousand(benchmark::State& state) {
    for (auto _ : state) {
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
BENCHMARK(BM_UploadQueueEnqueueThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same item bytes written, flushed and renamed into place, nothing else.
void BM_UploadQueuePlainWriteFsyncRenameThousand(benchmark::State& state) {
    std::vector<std::string> contents;
    {
        QueueRun sample;
        sample.enqueueAll();
        for (const auto& item : sample.service->queueItems()) {
            std::ifstream in(item, std::ios::binary);
            contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_unique<testsupport::TempDirectory>();
        fs::path directory = root->path() / ".queue";
        fs::create_directory(directory);
        state.ResumeTiming();
        int index = 0;
        for (const auto& bytes : contents) {
            fs::path target = directory / (std::to_string(index++) + ".backup");
            fs::path temporary = directory / ("." + std::to_string(index) + ".tmp");
            int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                           ::fsync(fd) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
            if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
                state.SkipWithError("write failed");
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

} // namespace
