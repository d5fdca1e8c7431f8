#pragma once

#include "Network/CredentialStore.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/SessionFakes.h"
#include "dispatch/MainLoop.h"
#include "net/ScriptedReachabilitySource.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryContainer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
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

    // A session on the loopback server holding form.id and one attached photo of its own.
    std::shared_ptr<brivant::Session> session(const std::string& id) {
        auto made = testsupport::makeSession(files(), testsupport::server(server.url("/")));
        made->appendSessionValues({{"form", fnd::Any::Map{{"id", id}}}});
        auto photo = testsupport::fileAt(documents() / ("photo-" + id + ".jpg"), "image/jpeg", "jpg", "jpeg-" + id);
        made->appendProvider(
            std::make_shared<testsupport::FilesResult>("photo", std::vector<brivant::FileInformation>{photo}), "photo");
        return made;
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
