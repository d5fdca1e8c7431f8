#pragma once

#include "foundation/Data.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the server received it.
struct LoopbackRequest {
    std::string method;
    std::string path;
    std::string query; // the raw text after "?", empty when there is none
    std::vector<std::pair<std::string, std::string>> headers;
    fnd::Data body;

    // The first value of a header field, its name compared without letter case; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

struct LoopbackResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Waited on the server before answering; cut short when the server stops.
    std::chrono::milliseconds delay{0};
    // The request is recorded, then its connection is shut down with no answer: an answer lost on the way.
    bool lost = false;
};

// A JSON answer with its content type.
inline LoopbackResponse jsonResponse(std::string body, int status = 200) {
    return LoopbackResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// A JSON answer of megabytes under a JSON type the server sends uncompressed: it would compress application/json
// for a client that accepts it, and at its compressor's quality that takes longer than reading the answer.
inline LoopbackResponse largeJsonResponse(std::string body) {
    return LoopbackResponse{200, {{"Content-Type", "application/vnd.loopback+json"}}, std::move(body)};
}

// A real HTTP server on 127.0.0.1 with an ephemeral port, listening from construction until stop() or destruction.
// Every request is recorded; a request without a route is answered 404. Stopping closes the connections clients
// keep alive, so it does not wait for them to time out.
class LoopbackServer {
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes match the method and the path exactly; a later route for the same pair replaces the earlier one.
    void route(std::string method, std::string path, Handler handler);
    void route(std::string method, std::string path, LoopbackResponse response);

    int port() const;
    // "http://127.0.0.1:<port>" followed by the given path and query.
    std::string url(std::string_view pathAndQuery = "/") const;

    std::vector<LoopbackRequest> requests() const;
    std::size_t requestCount() const;

    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace testsupport
