#pragma once

#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

namespace benchsupport {

// A loopback server kept for the whole run, answering one route with 200 and the body. The type is one the server
// does not compress: the clients are measured, not the server's encoder.
inline testsupport::LoopbackServer& serverAnswering(std::string method, std::string path, std::string body) {
    auto* server = new testsupport::LoopbackServer;
    server->route(std::move(method), std::move(path),
                  testsupport::LoopbackResponse{.status = 200,
                                                .headers = {{"Content-Type", "application/octet-stream"}},
                                                .body = std::move(body),
                                                .delay = {}});
    return *server;
}

// A libcurl write callback that appends the body to the std::string given as user data.
inline size_t collectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Runs every handle on the multi handle on the calling thread until all are done, then removes and frees them.
inline void performAll(CURLM* multi, std::vector<CURL*>& handles) {
    for (CURL* easy : handles) {
        curl_multi_add_handle(multi, easy);
    }
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        if (running > 0) {
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        benchmark::DoNotOptimize(message->data.result);
    }
    for (CURL* easy : handles) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    handles.clear();
}

} // namespace benchsupport
