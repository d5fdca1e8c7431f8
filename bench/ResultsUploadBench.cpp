/*
 * Times a thousand small POSTs to a loopback server by two routes: through the async task service,
 * and through a libcurl multi handle driven on the calling thread. Both take their form values
 * from the same session helper and post to the same address. One iteration is a whole batch, and
 * both report items per second of wall-clock time, so the two rates can be set side by side.
 */
#include "Network/NetworkAsyncTaskService.h"
#include "Network/ResultsUploadTask.h"
#include "Session/Session.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <string>
#include <vector>

namespace {
constexpr int uploadCount = 1000;
constexpr long connectionsPerHost = 6; // the session's default

// The static reference is bound on the first call, so both benchmarks and the session's base URL
// reach one and the same server.
testsupport::LoopbackServer& server() {
    static testsupport::LoopbackServer& loopback =
        benchsupport::serverAnswering("POST", "/results", R"({"response":{"id":1}})");
    return loopback;
}

std::shared_ptr<brivant::Session> uploadSession() {
    auto session = std::make_shared<brivant::Session>(
        brivant::Session::ProviderTable{}, fnd::FileManager::create(std::filesystem::temp_directory_path()),
        brivant::ValueFormatter(), brivant::URLFormatter(), brivant::Server{1, *fnd::URL::parse(server().url("/"))},
        std::optional<std::string>("en"));
    session->appendSessionValues({{"form", fnd::Any::Map{{"name", "Ada"}, {"city", "Zürich"}}}});
    return session;
}

void BM_ThousandResultsUploadsService(benchmark::State& state) {
    auto service = std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());
    auto session = uploadSession();
    brivant::ResultsUploadTask task(server().url("/results"), {"form"}, std::nullopt, false);
    // Atomic because the completions run on a global queue, away from the thread that reads the
    // total.
    std::atomic<int> failed = 0;
    for (auto _ : state) {
        // A latch cannot be reset, so each iteration makes its own. The completions hold it by
        // reference, and the wait below keeps it alive until the last of them has counted down.
        std::latch answered(uploadCount);
        for (int i = 0; i < uploadCount; ++i) {
            service->perform(task, session, dispatch::Queue::global(),
                             [&answered, &failed](brivant::TaskResult<fnd::Data> result) {
                                 if (!result) {
                                     // A failed upload still counts down afterwards, or the wait
                                     // would never end. Counting the failure first makes the total
                                     // complete once the wait returns.
                                     ++failed;
                                 }
                                 answered.count_down();
                             });
        }
        answered.wait();
    }
    state.SetItemsProcessed(state.iterations() * uploadCount);
    // Every upload must succeed for the time to mean anything.
    state.counters["failed"] = failed.load();
}
// Real time, because the benchmark thread mostly waits: its own CPU time would leave out work done
// on other threads.
BENCHMARK(BM_ThousandResultsUploadsService)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same POSTs on one multi handle driven on the calling thread, with the body the service sends.
void BM_ThousandResultsUploadsLibcurlDirect(benchmark::State& state) {
    auto session = uploadSession();
    // Built once before the loop, so the timed part holds the handles' setup and the transfers but
    // not the encoding of the form.
    auto built = brivant::buildResultsUploadTask(server().url("/results"), {"form"}, *session, "application/json",
                                                 std::nullopt, true, *session->fileManager());
    // libcurl keeps the pointer given as POSTFIELDS and does not copy the bytes, so this string
    // has to outlive the transfers.
    const std::string body = fnd::stringFromData(*built->input().body);
    const std::string url = server().url("/results");
    curl_slist* headers = nullptr;
    // Each append returns the list's head, which must be kept. The text itself is copied, so the
    // temporary string of the next line may go.
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(body.size())).c_str());
    headers = curl_slist_append(headers, "Content-Accept: application/json");
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    // Sized once and never resized: each handle holds the address of its own element while it
    // runs.
    std::vector<std::string> answers(uploadCount);
    for (auto _ : state) {
        std::vector<CURL*> handles;
        for (int i = 0; i < uploadCount; ++i) {
            answers[i].clear();
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &benchsupport::collectBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answers[i]);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
            handles.push_back(easy);
        }
        benchsupport::performAll(multi, handles);
    }
    curl_multi_cleanup(multi);
    // The handles share this list and libcurl does not copy it, so it is freed only after the last
    // batch.
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * uploadCount);
}
BENCHMARK(BM_ThousandResultsUploadsLibcurlDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
