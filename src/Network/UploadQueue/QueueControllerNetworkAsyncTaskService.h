#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/ServiceConfiguration.h"
#include "Network/UploadQueue/QueueControllerConfiguration.h"
#include "Network/UploadQueue/QueueRepository.h"
#include "Network/UploadQueue/Reachability.h"
#include "foundation/NotificationCenter.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

class InMemorySession;
class SnapshotSession;

// Stands in front of another task service and keeps uploads on disk while the device is offline. A results or
// file upload that may be queued is stored, with a snapshot of its session, when the last known status is offline,
// and answered at once with ItemEnqueued; so is one sent at once that gets no HTTP answer at all (refused, no such
// host, timed out, connection lost). Everything else goes to the wrapped service. When the status turns online (or
// a wrapped service arrives while online) the stored items are sent through the wrapped service, each deleted with
// its files once the server accepted it. An item remembers which account queued it and goes out only while that
// account is signed in (see maySendUnder); an item held longer than kHeldItemAgeLimit is discarded with its files and
// reported as an error in the log.
// Every request of a queueable upload carries "Idempotency-Key": a UUID given before its first send, which is also
// the name it is stored under, so a repeat after a lost answer carries the same key. Once an item's results are
// accepted the item records that, in one step, and from then on sends only the files still missing.
// Passes, status changes and answers to resent items run on the main queue; a pass hands the items on in the listed
// order, a few per turn, and an item in flight is not sent again by a later pass.
class QueueControllerNetworkAsyncTaskService final
    : public AsyncTaskService,
      public std::enable_shared_from_this<QueueControllerNetworkAsyncTaskService> {
public:
    enum class Exceptions { ItemEnqueued };
    // Domain "BrivantCore.QueueControllerNetworkAsyncTaskService.Exceptions", the case's position as code.
    static fnd::Error toError(Exceptions exception);
    // The case an error carries, when it is one of these.
    static std::optional<Exceptions> exception(const fnd::Error& error);
    // The answer to a task that is to be sent while no wrapped service is set.
    static fnd::Error noNetworkServiceError();

    static constexpr std::string_view kQueuedSessionIdentifier = "com.brivant.core.upload-queue.background";
    // How long an item waits for the account that queued it before it is discarded.
    static constexpr std::chrono::hours kHeldItemAgeLimit{24 * 30};
    // How many stored items one turn of the main queue reads and hands on in a pass.
    static constexpr std::size_t kItemsReadPerTurn = 32;
    // The host the parameterless construction watches.
    static constexpr std::string_view kDefaultProbeHost = "example.com";

    // No wrapped service, the badge off, a credential store over the keychain, a watcher of the default host.
    static std::shared_ptr<QueueControllerNetworkAsyncTaskService> create();
    static std::shared_ptr<QueueControllerNetworkAsyncTaskService>
    create(std::string sessionIdentifier, QueueControllerConfiguration configuration,
           std::shared_ptr<CredentialStoreProtocol> credentialStore,
           std::shared_ptr<AsyncTaskService> shadowNetworkService, Reachability reachability);
    ~QueueControllerNetworkAsyncTaskService() override;
    QueueControllerNetworkAsyncTaskService(const QueueControllerNetworkAsyncTaskService&) = delete;
    QueueControllerNetworkAsyncTaskService& operator=(const QueueControllerNetworkAsyncTaskService&) = delete;

    const std::string& sessionIdentifier() const { return sessionIdentifier_; }
    const Reachability& reachability() const { return reachability_; }
    QueueControllerConfiguration configuration() const;
    std::shared_ptr<AsyncTaskService> shadowNetworkService() const;
    std::shared_ptr<CredentialStoreProtocol> credentialStore() const;
    ReachabilityStatus networkStatus() const;
    // The item files this run knows of.
    std::vector<std::filesystem::path> queueItems() const;

    // Queueable uploads whatever the status; otherwise what the wrapped service says.
    bool canPerform(const AsyncTask& task) const override;
    // A stored task is answered on the calling thread before this returns: ItemEnqueued, or the storage error.
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override;

    // True for kQueuedSessionIdentifier only, whose completion is then kept.
    bool handleEvents(const std::string& sessionIdentifier, std::function<void()> completion);
    // The badge follows the properties' "badgeAppIconWithQueueCount" when it is a Boolean or a number.
    void loadConfiguration(const ServiceConfiguration& configuration);
    // A pass starts when a first wrapped service arrives while online.
    void updateShadowNetworkService(std::shared_ptr<AsyncTaskService> shadowNetworkService);
    void updateCredentialStore(std::shared_ptr<CredentialStoreProtocol> credentialStore);
    // The reachability notification: a change to online starts a pass.
    void receive(const fnd::Notification& notification);

    // Reads stored items back by their task kind; anything else is read as a results upload.
    static QueueRepository::TaskMapper taskMapper();

private:
    QueueControllerNetworkAsyncTaskService(std::string sessionIdentifier, QueueControllerConfiguration configuration,
                                           std::shared_ptr<CredentialStoreProtocol> credentialStore,
                                           std::shared_ptr<AsyncTaskService> shadowNetworkService,
                                           Reachability reachability);
    void start();

    static bool isQueueable(const AsyncTask& task);
    // The completion of a queueable task sent at once: a send that got no HTTP answer is stored from the snapshot,
    // under the name whose key the send carried, and answered with ItemEnqueued, as when offline.
    AnyTaskCompletion keepingUnanswered(std::shared_ptr<const AsyncTask> task, InMemorySession snapshot,
                                        std::string name, AnyTaskCompletion completion);
    // Who is signed in now (the credential store's accountIdentity).
    std::string currentAccount() const;
    QueueRepository& repository();
    void storeTask(const AsyncTask& task, const ContentProvider& session, const AnyTaskCompletion& completion,
                   std::optional<std::string> name = std::nullopt);
    void refreshBadge();
    void networkStatusDidChange(ReachabilityStatus oldValue);
    void startPass();

    // Main queue only, from here on.
    // Lists the stored items and starts sending them, in the listed order.
    void resendAll();
    // Reads and hands on the next few items of the pass; the rest follow in later turns of the main queue, so that
    // a long queue never holds the main thread (or the app's start) for long.
    void continuePass();
    void resendItem(const std::filesystem::path& item, QueueRepository::LoadedItem loaded);
    void resultsAnswered(const std::filesystem::path& item, const std::shared_ptr<SnapshotSession>& session,
                         bool queueFollowUp, const std::set<std::string>& listed, const std::string& key,
                         AnyTaskResult result);
    void sendFiles(const std::filesystem::path& item, const std::shared_ptr<SnapshotSession>& session,
                   MultipleFileUploadTask files);
    // `left` is what the item still has to send; it shrinks with every file uploaded.
    void fileUploadAnswered(const std::filesystem::path& item, const std::shared_ptr<SnapshotSession>& session,
                            MultipleFileUploadTask& left, AnyTaskResult result);
    // A failed item is kept for a later pass; a succeeded one is deleted with its files, and so is a discarded one,
    // which is reported as the failure it is.
    enum class Outcome { succeeded, failed, discarded };
    void finishItem(const std::filesystem::path& item, const InMemorySession& session, Outcome outcome);

    const std::string sessionIdentifier_;
    const Reachability reachability_;
    fnd::NotificationCenter::Token observation_;

    mutable std::mutex mutex_;
    std::shared_ptr<AsyncTaskService> shadowNetworkService_;
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    QueueControllerConfiguration configuration_;
    ReachabilityStatus networkStatus_ = ReachabilityStatus::unknown;
    std::optional<QueueRepository> repository_;
    std::function<void()> handlingCompletion_;

    // Main queue only: the items whose upload has been handed on and not yet answered.
    std::set<std::string> inFlight_;
    // Main queue only: the items of the pass still to read, and whether its next turn is queued.
    std::deque<std::filesystem::path> passLeft_;
    bool passScheduled_ = false;
};

} // namespace brivant
