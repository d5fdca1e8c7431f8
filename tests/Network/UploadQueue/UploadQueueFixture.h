#pragma once

#include "Network/CredentialStore.h"
#include "Network/InterceptedNetworkAsyncTaskService.h"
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

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace uploadqueue {

// The token of an account in JSON Web Token form: its subject, then a part of its own (a refresh changes that part).
inline std::string subjectToken(const std::string& payloadBase64, const std::string& own) {
    return "e30." + payloadBase64 + "." + own;
}
// {"sub": "ada"} and {"sub": "bob"}, Base64 without padding.
inline constexpr const char* adaClaims = "eyJzdWIiOiJhZGEifQ";
inline constexpr const char* bobClaims = "eyJzdWIiOiJib2IifQ";

// Holds one session token and the user stored at sign-in, as the keychain-backed store would; an empty token means
// no one is signed in.
class TokenStore final : public brivant::CredentialStoreProtocol {
public:
    void setToken(std::string token, std::string user = "") {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
        user_ = std::move(user);
    }

    std::expected<void, brivant::CredentialError> updateCredential(const brivant::Credential& credential) override {
        std::lock_guard lock(mutex_);
        token_ = credential.value;
        return {};
    }
    std::expected<std::optional<brivant::Credential>, brivant::CredentialError>
    retrieveCredential(brivant::CredentialType type, bool) override {
        std::lock_guard lock(mutex_);
        const std::string& value = type == brivant::CredentialType::token                   ? token_
                                   : type == brivant::CredentialType::appleIdCredentialUser ? user_
                                                                                            : none_;
        if (value.empty()) {
            return std::nullopt;
        }
        return brivant::Credential(type, value, fnd::Date());
    }
    std::expected<void, brivant::CredentialError> removeCredential(brivant::CredentialType) override { return {}; }
    std::expected<void, brivant::CredentialError> wipeCredentials() override { return {}; }
    std::expected<void, fnd::Error> updateCredentials(const std::vector<brivant::Credential>&) override { return {}; }

private:
    std::mutex mutex_;
    std::string token_ = subjectToken(adaClaims, "first");
    std::string user_;
    const std::string none_;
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
// upload is stored, "S" when it goes online to send them, "X" when all are sent).
inline constexpr int crashChildUploads = 60;
inline constexpr int crashChildReportFd = 3;
// A token of the crash test's account: the one subject in JSON Web Token form, followed by a part of its own.
inline constexpr const char* crashAccountToken = "e30.eyJzdWIiOiJhZGEifQ";

// The network stack an app runs: the interceptors over the network service over libcurl.
inline std::shared_ptr<brivant::AsyncTaskService>
realNetwork(std::shared_ptr<brivant::CredentialStoreProtocol> tokens) {
    return brivant::InterceptedNetworkAsyncTaskService::create(
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()), {}, std::move(tokens));
}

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

} // namespace uploadqueue
