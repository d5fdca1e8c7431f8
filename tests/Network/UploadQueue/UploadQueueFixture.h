#pragma once

#include "Network/CredentialStore.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/SessionFakes.h"
#include "dispatch/MainLoop.h"
#include "foundation/Json.h"
#include "net/ScriptedReachabilitySource.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryContainer.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace uploadqueue {

// Holds one session token, as the keychain-backed store would.
class TokenStore final : public brivant::CredentialStoreProtocol {
public:
    std::string token = "first-token";

    std::expected<void, brivant::CredentialError> updateCredential(const brivant::Credential& credential) override {
        token = credential.value;
        return {};
    }
    std::expected<std::optional<brivant::Credential>, brivant::CredentialError>
    retrieveCredential(brivant::CredentialType type, bool) override {
        if (type != brivant::CredentialType::token) {
            return std::nullopt;
        }
        return brivant::Credential(brivant::CredentialType::token, token, fnd::Date());
    }
    std::expected<void, brivant::CredentialError> removeCredential(brivant::CredentialType) override { return {}; }
    std::expected<void, brivant::CredentialError> wipeCredentials() override { return {}; }
    std::expected<void, fnd::Error> updateCredentials(const std::vector<brivant::Credential>&) override { return {}; }
};

// Hands tasks to the network service and counts the answers its callers have finished handling.
class CountingService final : public brivant::AsyncTaskService {
public:
    explicit CountingService(std::shared_ptr<brivant::AsyncTaskService> inner) : inner_(std::move(inner)) {}

    std::atomic<int> answered{0};

    bool canPerform(const brivant::AsyncTask& task) const override { return inner_->canPerform(task); }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session> session,
                         dispatch::Queue respondOn, brivant::AnyTaskCompletion completion) override {
        inner_->performErasedOn(std::move(task), std::move(session), std::move(respondOn),
                                [this, completion = std::move(completion)](brivant::AnyTaskResult result) {
                                    completion(std::move(result));
                                    ++answered;
                                });
    }

private:
    std::shared_ptr<brivant::AsyncTaskService> inner_;
};

inline constexpr const char* probeHost = "probe.brivant.test";

// The crash test's child program: how many uploads it stores, and the descriptor it reports on ("E <id>" once an
// upload is stored, "D <id>" once a sent one is deleted, "X" when all are sent).
inline constexpr int crashChildUploads = 200;
inline constexpr int crashChildReportFd = 3;

// The form id an upload carries, from its JSON body.
inline std::string uploadId(const fnd::Data& body) {
    auto json = fnd::Json::parse(fnd::stringFromData(body), nullptr, false);
    if (!json.is_object() || !json.contains("payload") || !json["payload"].is_object()) {
        return {};
    }
    const auto& form = json["payload"]["form"];
    return form.is_object() && form.contains("id") && form["id"].is_string() ? form["id"].get<std::string>() : "";
}

// A session on the server holding form.id and one attached photo of its own, "photo-<id>.jpg" in the documents.
inline std::shared_ptr<brivant::Session> uploadSession(const std::shared_ptr<fnd::FileManager>& files,
                                                       const std::string& serverURL, const std::string& id) {
    auto made = testsupport::makeSession(files, testsupport::server(serverURL));
    made->appendSessionValues({{"form", fnd::Any::Map{{"id", id}}}});
    auto photo =
        testsupport::fileAt(files->documentsDirectory() / ("photo-" + id + ".jpg"), "image/jpeg", "jpg", "jpeg-" + id);
    made->appendProvider(
        std::make_shared<testsupport::FilesResult>("photo", std::vector<brivant::FileInformation>{photo}), "photo");
    return made;
}

// A fresh app container, a scripted reachability source and a loopback server with a real network service.
class QueueTest {
public:
    testsupport::TemporaryContainer container;
    std::shared_ptr<net::ScriptedReachabilitySource> source = std::make_shared<net::ScriptedReachabilitySource>();
    testsupport::LoopbackServer server;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<CountingService> network = std::make_shared<CountingService>(
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()));

    QueueTest() { net::ReachabilitySource::setShared(source); }
    ~QueueTest() { net::ReachabilitySource::setShared(nullptr); }
    QueueTest(const QueueTest&) = delete;
    QueueTest& operator=(const QueueTest&) = delete;

    std::shared_ptr<fnd::FileManager> files() const { return fnd::FileManager::shared(); }
    std::filesystem::path documents() const { return files()->documentsDirectory(); }
    std::filesystem::path queueDirectory() const { return documents() / ".queue"; }

    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService>
    makeService(bool online, bool withNetwork = true,
                brivant::QueueControllerConfiguration configuration = brivant::QueueControllerConfiguration()) {
        source->setFlagsForAnyAddress(online ? net::ReachabilityFlag::reachable : 0);
        return brivant::QueueControllerNetworkAsyncTaskService::create(
            "test.queue", configuration, tokens, withNetwork ? network : nullptr, brivant::Reachability(probeHost));
    }

    void report(bool online) {
        source->report(probeHost,
                       online ? net::ReachabilityFlag::reachable : net::ReachabilityFlag::connectionRequired);
    }

    // An upload session on this container and server.
    std::shared_ptr<brivant::Session> session(const std::string& id) {
        return uploadSession(files(), server.url("/"), id);
    }
    std::filesystem::path photo(const std::string& id) const { return documents() / ("photo-" + id + ".jpg"); }

    static brivant::ResultsUploadTask upload(bool withFiles = false, bool queue = true) {
        std::vector<std::string> keys{"form"};
        if (withFiles) {
            keys.push_back("photo.jpg");
        }
        return brivant::ResultsUploadTask(
            "upload", keys, brivant::Credential(brivant::CredentialType::token, "stored-token", fnd::Date()), queue);
    }

    // The ".backup" files on disk.
    std::vector<std::filesystem::path> storedItems() const {
        std::vector<std::filesystem::path> items;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(queueDirectory(), ec)) {
            if (entry.path().extension() == ".backup") {
                items.push_back(entry.path());
            }
        }
        return items;
    }

    bool waitUntil(const std::function<bool()>& condition) {
        return dispatch::runMainUntil(condition, dispatch::Seconds(20));
    }
};

// A blocking HTTP/1.1 POST to a loopback URL over a plain socket, on the calling thread; the status and the body.
inline std::optional<std::pair<int, std::string>> blockingPost(const brivant::URLTaskInput& input) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(input.url.port().value_or(80)));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return std::nullopt;
    }
    std::string body = input.body ? fnd::stringFromData(*input.body) : "";
    std::string request = "POST " + input.url.path() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while (sent && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    auto headEnd = answer.find("\r\n\r\n");
    if (!sent || answer.size() < 12 || headEnd == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{std::stoi(answer.substr(9, 3)), answer.substr(headEnd + 4)};
}

// The crash test's wrapped service: each upload is sent and answered before perform returns, so that hundreds of
// them take moments; `onAccepted` hears the body of each upload after its caller has handled the answer.
class BlockingService final : public brivant::AsyncTaskService {
public:
    using Accepted = std::function<void(const fnd::Data& body)>;
    explicit BlockingService(Accepted onAccepted = {}) : onAccepted_(std::move(onAccepted)) {}

    bool canPerform(const brivant::AsyncTask& task) const override {
        return dynamic_cast<const brivant::AnyURLAsyncTask*>(&task) != nullptr;
    }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session>,
                         dispatch::Queue, brivant::AnyTaskCompletion completion) override {
        auto* request = dynamic_cast<const brivant::AnyURLAsyncTask*>(task.get());
        auto answer = request ? blockingPost(request->input()) : std::nullopt;
        if (!answer || answer->first / 100 != 2) {
            completion(std::unexpected(fnd::URLError::make(fnd::URLError::badServerResponse)));
            return;
        }
        completion(std::any(fnd::dataFromString(answer->second)));
        if (onAccepted_ && request->input().body) {
            onAccepted_(*request->input().body);
        }
    }

private:
    Accepted onAccepted_;
};

} // namespace uploadqueue
