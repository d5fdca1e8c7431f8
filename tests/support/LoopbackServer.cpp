#include "support/LoopbackServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>

namespace testsupport {

namespace {

// The library's workers wait out the keep-alive timeout (seconds) on idle connections before a stop can finish;
// shutting the server's ends of its connections down wakes them at once. They are this process's sockets bound to
// the server's port that have a peer (the listening socket has none).
void shutDownConnections(int port, std::optional<int> peerPort = std::nullopt) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port) {
            continue;
        }
        sockaddr_in peer{};
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            (!peerPort || ntohs(peer.sin_port) == *peerPort)) {
            shutdown(fd, SHUT_RDWR);
        }
    }
}

} // namespace

std::string LoopbackRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return {};
}

bool LoopbackRequest::hasHeader(std::string_view name) const {
    for (const auto& entry : headers) {
        if (entry.first.size() == name.size() && strncasecmp(entry.first.data(), name.data(), name.size()) == 0) {
            return true;
        }
    }
    return false;
}

struct LoopbackServer::State {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> loopEnded{false};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<LoopbackRequest> requests;

    void answer(const httplib::Request& request, httplib::Response& response) {
        LoopbackRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        if (auto mark = request.target.find('?'); mark != std::string::npos) {
            recorded.query = request.target.substr(mark + 1);
        }
        for (const auto& [name, value] : request.headers) {
            // The library adds these itself; they never came over the wire.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
                recorded.headers.emplace_back(name, value);
            }
        }
        recorded.body.assign(request.body.begin(), request.body.end());

        Handler handler;
        {
            std::lock_guard lock(mutex);
            requests.push_back(recorded);
            if (auto it = routes.find({recorded.method, recorded.path}); it != routes.end()) {
                handler = it->second;
            }
        }
        LoopbackResponse reply;
        if (handler) {
            reply = handler(recorded);
        } else {
            reply.status = 404;
        }
        if (reply.lost) {
            shutDownConnections(request.local_port, request.remote_port);
            return;
        }
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        response.status = reply.status;
        std::string contentType = "application/octet-stream";
        for (const auto& [name, value] : reply.headers) {
            if (strcasecmp(name.c_str(), "Content-Type") == 0) {
                contentType = value;
            } else {
                response.set_header(name, value);
            }
        }
        if (!reply.body.empty()) {
            response.set_content(reply.body, contentType);
        }
    }
};

LoopbackServer::LoopbackServer() : state_(std::make_shared<State>()) {
    auto* state = state_.get();
    // Enough workers that idle keep-alive connections of several clients never starve a new one.
    state->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    state->server.set_keep_alive_max_count(10'000);
    // Headers and body go out in separate writes; without this each answer waits for a delayed acknowledgement.
    state->server.set_tcp_nodelay(true);
    // One catch-all per method: the library reads the body only for its regular handlers.
    auto answer = [state](const httplib::Request& request, httplib::Response& response) {
        state->answer(request, response);
    };
    const std::string any = ".*";
    state->server.Get(any, answer).Post(any, answer).Put(any, answer).Patch(any, answer).Delete(any, answer);
    state->server.Options(any, answer);
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port <= 0) {
        throw std::runtime_error("the loopback server cannot bind a port");
    }
    state->thread = std::thread([state] {
        state->server.listen_after_bind();
        state->loopEnded = true;
    });
    // The library ignores a stop that comes before its loop runs; wait for the loop (it starts at once).
    while (!state->server.is_running() && !state->loopEnded) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void LoopbackServer::route(std::string method, std::string path, LoopbackResponse response) {
    route(std::move(method), std::move(path), [response](const LoopbackRequest&) { return response; });
}

int LoopbackServer::port() const {
    return state_->port;
}

std::string LoopbackServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(pathAndQuery);
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

void LoopbackServer::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->stopped.notify_all();
    state_->server.stop();
    shutDownConnections(state_->port);
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

} // namespace testsupport
