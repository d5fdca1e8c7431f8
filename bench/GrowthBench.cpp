// Costs as apps grow: each benchmark runs a small and a large case, judged by their ratio (flat cost per item).

#include "AppHost.h"
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Session/Session.h"
#include "Steps/NetworkList/BVNetworkListStepViewController.h"
#include "Steps/PDF/BVPDFStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "net/ScriptedReachabilitySource.h"
#include "platform/pdf/PdfFixtures.h"
#include "support/TempDirectory.h"
#include "support/WorkflowHarness.h"
#include "ui/TableView.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using benchsupport::appHost;

// Resident memory of the process in MiB.
double residentMiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string uuidFor(int workflow, int step) {
    char text[40];
    std::snprintf(text, sizeof text, "6a1e0000-%04d-4c11-9a01-%012d", workflow % 10000, step);
    return text;
}

// The example definition grown to `workflows` workflows with generated ones of `steps` steps each (instructions,
// a choice question and a form in turn) that no tab opens.
fnd::Json grownDefinition(int workflows, int steps) {
    auto definition = benchsupport::AppHost::exampleDefinition();
    auto& list = definition["workflows"];
    for (int id = 1000; list.size() < std::size_t(workflows); ++id) {
        fnd::Json made = {{"id", id},
                          {"identifier", "generated-" + std::to_string(id)},
                          {"name", "Generated " + std::to_string(id)},
                          {"steps", fnd::Json::array()}};
        for (int step = 0; step < steps; ++step) {
            std::string identifier = "s" + std::to_string(step);
            fnd::Json made_step = {
                {"identifier", identifier}, {"uuid", uuidFor(id, step)}, {"title", "Step " + std::to_string(step)}};
            switch (step % 3) {
            case 0:
                made_step["type"] = "instructions";
                made_step["text"] = "Check the mooring lines and fenders of berth " + std::to_string(step) + ".";
                break;
            case 1:
                made_step["type"] = "question";
                made_step["answerFormat"] = {
                    {"_class", "PLQTextChoiceAnswerFormat"},
                    {"style", "singleChoice"},
                    {"textChoices",
                     {{{"_class", "PLQTextChoice"}, {"text", "North quay"}, {"value", "north"}},
                      {{"_class", "PLQTextChoice"}, {"text", "South quay"}, {"value", "south"}}}}};
                break;
            default:
                made_step["type"] = "form";
                made_step["formItems"] = {{{"_class", "PLQFormItem"},
                                           {"identifier", "note"},
                                           {"text", "Note"},
                                           {"answerFormat", {{"_class", "PLQTextAnswerFormat"}}}}};
                break;
            }
            made["steps"].push_back(std::move(made_step));
        }
        list.push_back(std::move(made));
    }
    return definition;
}

// Definition text to first screen drawn: the example app (arg 0) against it grown to 200 workflows of 25 steps
// (arg 1). Judged by the ratio: start must not grow with workflows nobody opens.
void BM_GrowthStartToFirstScreen(benchmark::State& state) {
    auto& host = appHost();
    host.useDefinition(state.range(0) == 0 ? benchsupport::AppHost::exampleDefinition() : grownDefinition(200, 25));
    benchsupport::startToFirstScreen(state, host);
    state.counters["resident_MiB"] = residentMiB();
    host.useDefinition(benchsupport::AppHost::exampleDefinition());
}
BENCHMARK(BM_GrowthStartToFirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string listWorkflow(int items) {
    // The step types, as the app's configuration manager registers them (this benchmark may run alone).
    brivant::AppConfigurationDependencies::registerBuiltIns();
    fnd::Json rows = fnd::Json::array();
    for (int id = 1; id <= items; ++id) {
        rows.push_back(
            {{"id", id}, {"text", "Item " + std::to_string(id)}, {"detailText", "Shelf " + std::to_string(id % 40)}});
    }
    fnd::Json workflow = {{"id", "1"},
                          {"identifier", "pick"},
                          {"name", "Pick"},
                          {"steps",
                           {{{"type", "list"},
                             {"identifier", "items"},
                             {"uuid", "6a1e0000-0001-4c11-9a01-000000000001"},
                             {"title", "Items"},
                             {"items", rows}}}}};
    return workflow.dump();
}

std::shared_ptr<ui::TableView> tableOf(const testsupport::WorkflowHarness& harness) {
    auto screen = harness.top<ui::ViewController>();
    return screen ? testsupport::WorkflowHarness::findTable(*screen->view()) : nullptr;
}

// A list step: opened (built from its definition) to its first screen drawn, for 100 and 10 000 items.
void BM_ListStepOpenToFirstScreen(benchmark::State& state) {
    auto json = listWorkflow(int(state.range(0)));
    for (auto _ : state) {
        testsupport::WorkflowHarness harness;
        if (!harness.start(json) || !tableOf(harness)) {
            state.SkipWithError("the list did not show");
            break;
        }
        benchmark::DoNotOptimize(benchsupport::drawWindow(*harness.window));
        state.PauseTiming();
        harness.window->setRootViewController(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListStepOpenToFirstScreen)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One scroll of a screen's height, laid out and drawn, in a list of 100 and 10 000 items (goal: one 120 Hz frame).
void BM_ListStepScrollOneScreen(benchmark::State& state) {
    testsupport::WorkflowHarness harness;
    auto table = harness.start(listWorkflow(int(state.range(0)))) ? tableOf(harness) : nullptr;
    if (!table) {
        state.SkipWithError("the list did not show");
        return;
    }
    benchsupport::drawWindow(*harness.window);
    const double page = table->bounds().size.height;
    for (auto _ : state) {
        auto offset = table->contentOffset();
        offset.y += page;
        if (offset.y + page > table->contentSize().height) {
            offset.y = 0;
        }
        table->setContentOffset(offset);
        benchmark::DoNotOptimize(benchsupport::drawWindow(*harness.window));
    }
}
BENCHMARK(BM_ListStepScrollOneScreen)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A network list: opened, the loopback server's answer of 10 and 1 000 items read and the list drawn.
void BM_NetworkListAnswerToListDrawn(benchmark::State& state) {
    const int items = int(state.range(0));
    fnd::Json answer = fnd::Json::array();
    for (int id = 1; id <= items; ++id) {
        answer.push_back(
            {{"id", id}, {"text", "Rope " + std::to_string(id)}, {"detailText", std::to_string(id) + " m"}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<stepstest::FixtureApp>("networklist");
        // A content type the loopback server sends as it is: compressing each answer at its slowest setting would
        // be the server's cost, not the app's.
        app->server().route(
            "GET", "/ropes",
            testsupport::LoopbackResponse{200, {{"Content-Type", "application/json; charset=utf-8"}}, answer.dump()});
        state.ResumeTiming();
        // Settled only once shown: a fixture that did not load leaves no workflow to settle.
        bool shown = app->run("sorted") && app->pumpUntilAnswers(1);
        if (shown) {
            app->harness.settle();
        }
        auto screen = shown ? app->harness.top<brivant::BVNetworkListStepViewController>() : nullptr;
        if (!screen || screen->tableView()->numberOfRows(0) != items) {
            state.SkipWithError("the list did not show the answer");
            break;
        }
        benchmark::DoNotOptimize(benchsupport::drawWindow(*app->harness.window));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NetworkListAnswerToListDrawn)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// A PDF viewer step: opened, the loopback server's document of 2 and 200 pages read and its first page drawn.
void BM_PdfStepOpenToFirstPage(benchmark::State& state) {
    const auto document = fnd::stringFromData(pdffixtures::numberedTermsPages(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<stepstest::FixtureApp>("pdf");
        // The scale it is drawn at below, as a host's window is drawn at its own.
        app->harness.window->setScale(2);
        app->setToken("reader-token");
        app->server().route("GET", "/files/terms.pdf",
                            testsupport::LoopbackResponse{200, {{"Content-Type", "application/pdf"}}, document});
        state.ResumeTiming();
        bool shown = app->run("read") && app->pumpUntil([&] {
            auto screen = app->harness.top<brivant::BVPDFStepViewController>();
            return screen && screen->pdfView()->document() && screen->loadingView()->isHidden();
        });
        if (!shown) {
            state.SkipWithError("the document did not show");
            break;
        }
        benchmark::DoNotOptimize(benchsupport::drawWindow(*app->harness.window));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PdfStepOpenToFirstPage)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);

// Takes every upload handed to it and never answers: the queue's first pass ends when all are in flight.
class CountingService final : public brivant::AsyncTaskService {
public:
    std::size_t performed = 0;
    bool canPerform(const brivant::AsyncTask&) const override { return true; }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask>, std::shared_ptr<brivant::Session>, dispatch::Queue,
                         brivant::AnyTaskCompletion) override {
        ++performed;
    }
};

// An app container whose upload queue holds `items` uploads, stored while offline; online once filled.
struct StoredQueue {
    testsupport::TempDirectory root;
    std::shared_ptr<net::ScriptedReachabilitySource> source = std::make_shared<net::ScriptedReachabilitySource>();
    bool filled = false;

    explicit StoredQueue(int items) {
        fnd::FileManager::setContainerRoot(root.path());
        fnd::FileManager::setShared(nullptr);
        source->setFlagsForAnyAddress(0);
        net::ReachabilitySource::setShared(source);
        auto filling = brivant::QueueControllerNetworkAsyncTaskService::create("bench.grown", {}, nullptr, nullptr,
                                                                               brivant::Reachability("probe.bench"));
        brivant::ResultsUploadTask task("upload", {"form"}, std::nullopt, true);
        for (int i = 0; i < items; ++i) {
            auto session = std::make_shared<brivant::Session>(
                brivant::Session::ProviderTable{}, fnd::FileManager::shared(), brivant::ValueFormatter(),
                brivant::URLFormatter(), brivant::Server{1, *fnd::URL::parse("https://api.example.com/")},
                std::optional<std::string>("en"));
            session->appendSessionValues({{"form", fnd::Any::Map{{"id", std::to_string(i)}, {"name", "Ada"}}}});
            filling->perform(task, session, dispatch::Queue::main(),
                             [](brivant::TaskResult<fnd::Data> result) { benchmark::DoNotOptimize(result); });
        }
        dispatch::drainMain();
        filled = filling->queueItems().size() == std::size_t(items);
        source->setFlagsForAnyAddress(net::ReachabilityFlag::reachable);
    }
    ~StoredQueue() { net::ReachabilitySource::setShared(nullptr); }
    StoredQueue(const StoredQueue&) = delete;
    StoredQueue& operator=(const StoredQueue&) = delete;
};

// The queue service made at start, online, with 1 000 and 10 000 uploads on disk: to the queue ready (its uploads
// listed, the first ones handed to the network, the main thread free again), or to every upload read and handed
// on. Goals: linear, and ready within 100 ms for 10 000.
void startQueue(benchmark::State& state, bool untilAllHandedOn) {
    const int items = int(state.range(0));
    StoredQueue stored(items);
    if (!stored.filled) {
        state.SkipWithError("not every upload was stored");
        return;
    }
    auto handedOn = [&](const CountingService& network) {
        return dispatch::runMainUntil([&] { return network.performed == std::size_t(items); }, dispatch::Seconds(60));
    };
    for (auto _ : state) {
        auto network = std::make_shared<CountingService>();
        auto service = brivant::QueueControllerNetworkAsyncTaskService::create("bench.grown", {}, nullptr, network,
                                                                               brivant::Reachability("probe.bench"));
        bool all = !untilAllHandedOn || handedOn(*network);
        state.PauseTiming();
        if (!all || !handedOn(*network)) {
            state.SkipWithError("the queue did not hand over every upload");
            break;
        }
        service.reset();
        dispatch::drainMain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_UploadQueueStartToReady(benchmark::State& state) {
    startQueue(state, false);
}
BENCHMARK(BM_UploadQueueStartToReady)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UploadQueueStartToAllHandedOn(benchmark::State& state) {
    startQueue(state, true);
}
BENCHMARK(BM_UploadQueueStartToAllHandedOn)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
