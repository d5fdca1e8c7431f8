/*
 * Times a thousand GET requests to a loopback server, once through the URL session and once
 * through libcurl directly, so that the difference shows what the session adds. Both build their
 * URLs before the loop, which also starts the server outside the timed part, and both keep their
 * session or multi handle across iterations, so connections can be reused.
 */
#include "net/URLSession.h"
#include "support/LoopbackServer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <latch>
#include <string>
#include <vector>

namespace {
constexpr int requestCount = 1000;
constexpr long connectionsPerHost = 6; // the session's default

testsupport::LoopbackServer& server() {
    // Being a static local, it is set up once, on the first call, and both benchmarks then share
    // it.
    static testsupport::LoopbackServer& loopback =
        benchsupport::serverAnswering("GET", "/item", R"({"id":1,"name":"item"})");
    return loopback;
}

std::string itemURL(int i) {
    return server().url("/item?n=" + std::to_string(i));
}

void BM_ThousandGetsURLSession(benchmark::State& state) {
    auto session = net::URLSession::create();
    std::vector<fnd::URL> urls;
    for (int i = 0; i < requestCount; ++i) {
        urls.push_back(*fnd::URL::parse(itemURL(i)));
    }
    for (auto _ : state) {
        // A latch counts down only once, so each iteration needs its own. The completions hold it
        // by reference, and the wait below keeps it in scope until all have counted down; a
        // completion that never came would block the benchmark.
        std::latch answered(requestCount);
        for (const auto& url : urls) {
            session
                ->dataTask(net::URLRequest(url), dispatch::Queue::global(),
                           [&answered](net::DataTaskResult result) {
                               benchmark::DoNotOptimize(result);
                               answered.count_down();
                           })
                ->resume();
        }
        answered.wait();
    }
    state.SetItemsProcessed(state.iterations() * requestCount);
}
// Wall time is what counts here, since the calling thread spends much of the run waiting for work
// done on others.
BENCHMARK(BM_ThousandGetsURLSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same requests on one multi handle driven on the calling thread: the work without the session around it.
void BM_ThousandGetsLibcurlDirect(benchmark::State& state) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    std::vector<std::string> urls;
    for (int i = 0; i < requestCount; ++i) {
        urls.push_back(itemURL(i));
    }
    // Sized once and never resized, so the pointers handed to libcurl as write targets stay valid.
    std::vector<std::string> bodies(requestCount);
    for (auto _ : state) {
        std::vector<CURL*> handles;
        for (int i = 0; i < requestCount; ++i) {
            bodies[i].clear();
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &benchsupport::collectBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L); // as any threaded program must
            // The same request on the wire: the session asks for compressed answers, as the platform does.
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
            handles.push_back(easy);
        }
        benchsupport::performAll(multi, handles);
    }
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * requestCount);
}
BENCHMARK(BM_ThousandGetsLibcurlDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
