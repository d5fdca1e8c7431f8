/*
 * Sends uploads through a wrapped network service and stores those that cannot go out. A queueable
 * task is stored when the network is offline or its send gets no answer; a pass over the stored
 * items starts when the network comes online or a first service is set. A results item goes from
 * its results to the files its server asks for, and is removed when done. mutex_ guards the
 * repository, the settings and the network status, while the pass and the in-flight marks are used
 * on the main queue without it.
 */
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"

#include "Network/AccountIdentity.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/NetworkStepResponse.h"
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/SnapshotSession.h"
#include "dispatch/MainLoop.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/Json.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "ui/Application.h"

#include <set>
#include <type_traits>
#include <utility>
#include <variant>

namespace brivant {
namespace {

using Path = std::filesystem::path;

// Written as a JSON string, a message with line breaks or quotes in it stays one escaped line, and
// bytes that are not valid UTF-8 are replaced instead of making dump() throw.
void printLine(const std::string& line, fnd::LogLevel level = fnd::LogLevel::debug) {
    fnd::DiagnosticsLog::write(level, fnd::Json(line).dump(-1, ' ', false, fnd::Json::error_handler_t::replace));
}

std::string urlText(const Path& item) {
    return fnd::URL::fileURLWithPath(item.string()).absoluteString();
}

// On the main thread the work runs before this returns, elsewhere some time later. The work passed
// here takes mutex_, so callers must not hold it.
void onMain(std::function<void()> work) {
    if (dispatch::isMainThread()) {
        work();
    } else {
        dispatch::Queue::main().async(std::move(work));
    }
}

// Bytes that do not parse give a null value, which fails the is_object() checks of the callers
// just as a wrong type does.
fnd::Json readJSON(const fnd::Data& bytes) {
    auto json = fnd::jsonRead(bytes);
    return json ? std::move(*json) : fnd::Json();
}

// The identifiers a results upload listed in its "binaries": the only files its server may ask for.
std::set<std::string> listedFiles(const std::optional<fnd::Data>& body) {
    // Entries without a string identifier are skipped: binaries of {"identifier":"a"} and
    // {"identifier":3} give only "a". An empty set means that resultsAnswered() sends no file at
    // all.
    std::set<std::string> listed;
    auto json = body ? readJSON(*body) : fnd::Json();
    if (!json.is_object() || !json.contains("binaries") || !json["binaries"].is_array()) {
        return listed;
    }
    for (const auto& entry : json["binaries"]) {
        if (entry.is_object() && entry.contains("identifier") && entry["identifier"].is_string()) {
            listed.insert(entry["identifier"].get<std::string>());
        }
    }
    return listed;
}

// A send that got no HTTP answer at all: the server may never have seen it, so it is kept rather than lost.
bool gotNoAnswer(const fnd::Error& error) {
    // Errors of other domains, and other URL codes such as badURL, go back to the caller, since
    // storing the same upload again would not help it.
    if (error.domain() != fnd::URLError::domain) {
        return false;
    }
    switch (error.code()) {
    case fnd::URLError::timedOut:
    case fnd::URLError::cannotFindHost:
    case fnd::URLError::cannotConnectToHost:
    case fnd::URLError::networkConnectionLost:
    case fnd::URLError::notConnectedToInternet:
        return true;
    default:
        return false;
    }
}

// The POST of a results upload, built from the session as the wrapped service would, carrying `key` as its
// "Idempotency-Key".
std::expected<std::shared_ptr<const AnyURLAsyncTask>, fnd::Error>
keyedResultsRequest(const ResultsUploadTask& task, const ContentProvider& session,
                    const std::shared_ptr<fnd::FileManager>& files, const std::optional<Credential>& credential,
                    const std::string& key) {
    // Without a file manager the upload's files cannot be read, so this fails before anything is
    // built.
    if (!files) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badURL));
    }
    auto built = buildResultsUploadTask(task.input(), task.requestPropertyIdentifiers(), session, "application/json",
                                        credential, true, *files);
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    return built->addingHeaders({{"Idempotency-Key", key}});
}

// A session that already is a snapshot hands out its own; any other is asked to make one. Nothing
// comes back when that fails, and the upload is then sent without being kept for a repeat.
std::optional<InMemorySession> snapshotOf(const Session& session) {
    if (auto* stored = dynamic_cast<const SnapshotSession*>(&session)) {
        return stored->snapshot();
    }
    auto taken = session.makeInMemorySnapshot();
    return taken ? std::optional<InMemorySession>(std::move(*taken)) : std::nullopt;
}

} // namespace

fnd::Error QueueControllerNetworkAsyncTaskService::toError(Exceptions exception) {
    return fnd::errorFromEnumeration("QueueControllerNetworkAsyncTaskService.Exceptions", static_cast<long>(exception));
}

// The way back from toError(), for ItemEnqueued alone. A caller uses it to tell an upload that was
// kept for later from one that failed, as both arrive as errors.
std::optional<QueueControllerNetworkAsyncTaskService::Exceptions>
QueueControllerNetworkAsyncTaskService::exception(const fnd::Error& error) {
    if (error == toError(Exceptions::ItemEnqueued)) {
        return Exceptions::ItemEnqueued;
    }
    return std::nullopt;
}

fnd::Error QueueControllerNetworkAsyncTaskService::noNetworkServiceError() {
    return fnd::Error::described("BrivantCore.QueueControllerNetworkAsyncTaskService", 1,
                                 "No network service is set to send the task");
}

// Starts without a wrapped service, so stored items wait until updateShadowNetworkService()
// provides the first one.
std::shared_ptr<QueueControllerNetworkAsyncTaskService> QueueControllerNetworkAsyncTaskService::create() {
    return create(std::string(kQueuedSessionIdentifier), QueueControllerConfiguration::disabled(),
                  std::make_shared<CredentialStore>(), nullptr, Reachability(std::string(kDefaultProbeHost)));
}

std::shared_ptr<QueueControllerNetworkAsyncTaskService> QueueControllerNetworkAsyncTaskService::create(
    std::string sessionIdentifier, QueueControllerConfiguration configuration,
    std::shared_ptr<CredentialStoreProtocol> credentialStore, std::shared_ptr<AsyncTaskService> shadowNetworkService,
    Reachability reachability) {
    std::shared_ptr<QueueControllerNetworkAsyncTaskService> service(new QueueControllerNetworkAsyncTaskService(
        std::move(sessionIdentifier), configuration, std::move(credentialStore), std::move(shadowNetworkService),
        std::move(reachability)));
    // start() needs shared_from_this() and weak_from_this(), which work only once a shared_ptr
    // owns the object, so it cannot be part of the constructor.
    service->start();
    return service;
}

QueueControllerNetworkAsyncTaskService::QueueControllerNetworkAsyncTaskService(
    std::string sessionIdentifier, QueueControllerConfiguration configuration,
    std::shared_ptr<CredentialStoreProtocol> credentialStore, std::shared_ptr<AsyncTaskService> shadowNetworkService,
    Reachability reachability)
    : sessionIdentifier_(std::move(sessionIdentifier)), reachability_(std::move(reachability)),
      shadowNetworkService_(std::move(shadowNetworkService)), credentialStore_(std::move(credentialStore)),
      configuration_(configuration) {
    // The status is read once here so that start() can decide on a first pass before any
    // notification arrives. Unknown starts no pass, but it does not hold back sends either: only
    // offline does.
    auto flags = net::ReachabilitySource::shared()->flagsForAnyAddress();
    networkStatus_ = flags ? reachabilityStatus(*flags) : ReachabilityStatus::unknown;
}

void QueueControllerNetworkAsyncTaskService::start() {
    // Observing comes before monitoring, or a status posted as monitoring starts could be missed.
    observation_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), &QueueControllerNetworkAsyncTaskService::receive,
        Reachability::kReachabilityStatusNotificationName());
    reachability_.startMonitoring();
    if (networkStatus() == ReachabilityStatus::online && shadowNetworkService()) {
        startPass();
    }
}

// Work still waiting on the main queue or in a completion holds only a weak pointer, so it finds
// the service gone and does nothing.
QueueControllerNetworkAsyncTaskService::~QueueControllerNetworkAsyncTaskService() {
    fnd::NotificationCenter::defaultCenter()->removeObserver(observation_);
}

QueueControllerConfiguration QueueControllerNetworkAsyncTaskService::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

std::shared_ptr<AsyncTaskService> QueueControllerNetworkAsyncTaskService::shadowNetworkService() const {
    std::lock_guard lock(mutex_);
    return shadowNetworkService_;
}

std::shared_ptr<CredentialStoreProtocol> QueueControllerNetworkAsyncTaskService::credentialStore() const {
    std::lock_guard lock(mutex_);
    return credentialStore_;
}

ReachabilityStatus QueueControllerNetworkAsyncTaskService::networkStatus() const {
    std::lock_guard lock(mutex_);
    return networkStatus_;
}

std::vector<Path> QueueControllerNetworkAsyncTaskService::queueItems() const {
    std::lock_guard lock(mutex_);
    // Until something has called repository(), the list is empty even if items are stored, as
    // nothing has been read yet.
    return repository_ ? repository_->queueItems() : std::vector<Path>{};
}

// Created on first use. The caller must hold mutex_, both for the creation and for as long as it
// uses the returned reference.
QueueRepository& QueueControllerNetworkAsyncTaskService::repository() {
    if (!repository_) {
        repository_.emplace(fnd::FileManager::shared());
    }
    return *repository_;
}

// Any type name other than "MultipleFileUploadTask" is decoded as a results upload, so a new kind
// of queueable task needs its own case here as well as in isQueueable() and resendItem().
QueueRepository::TaskMapper QueueControllerNetworkAsyncTaskService::taskMapper() {
    return [](const std::string& taskType) {
        if (taskType == "MultipleFileUploadTask") {
            return queueableTaskDecoder<MultipleFileUploadTask>();
        }
        return queueableTaskDecoder<ResultsUploadTask>();
    };
}

bool QueueControllerNetworkAsyncTaskService::isQueueable(const AsyncTask& task) {
    if (auto* results = dynamic_cast<const ResultsUploadTask*>(&task)) {
        return results->queueNetworkUploads();
    }
    if (auto* files = dynamic_cast<const MultipleFileUploadTask*>(&task)) {
        return files->queueNetworkUploads();
    }
    return false;
}

// Queueable tasks are accepted even without a wrapped service, because they can be stored while
// offline. When not offline, performErasedOn() answers them with noNetworkServiceError().
bool QueueControllerNetworkAsyncTaskService::canPerform(const AsyncTask& task) const {
    if (isQueueable(task)) {
        return true;
    }
    auto shadow = shadowNetworkService();
    return shadow && shadow->canPerform(task);
}

void QueueControllerNetworkAsyncTaskService::performErasedOn(std::shared_ptr<const AsyncTask> task,
                                                             std::shared_ptr<Session> session,
                                                             dispatch::Queue respondOn, AnyTaskCompletion completion) {
    // Only a known offline state stores at once; with an unknown status the send is tried, and
    // keepingUnanswered() catches it if no answer comes.
    if (isQueueable(*task) && networkStatus() == ReachabilityStatus::offline) {
        // A stored item needs a snapshot of the session's content, so without a session there is
        // nothing to save it from.
        if (!session) {
            completion(std::unexpected(QueueRepository::toError(QueueRepository::Exceptions::unableToSaveItem)));
            return;
        }
        storeTask(*task, *session, completion);
        return;
    }
    auto shadow = shadowNetworkService();
    if (!shadow) {
        notify(std::unexpected(noNetworkServiceError()), respondOn, std::move(completion));
        return;
    }
    // Other tasks, and uploads without a session, pass straight through: they get no key and are
    // not stored if the send fails.
    if (!isQueueable(*task) || !session) {
        shadow->performErasedOn(std::move(task), std::move(session), std::move(respondOn), std::move(completion));
        return;
    }
    // The upload's name is given before it is first sent: a repeat of it, from the queue, carries the same key.
    std::string name = fnd::UUID().uuidString();
    // Two forms are kept apart from here on: request is what goes out now, task is what would be
    // stored. A results upload is stored in its own form, not as the built request, so that a
    // later pass can build it again with the token of that time.
    std::shared_ptr<const AsyncTask> request = task;
    if (auto* results = dynamic_cast<const ResultsUploadTask*>(task.get())) {
        auto keyed = keyedResultsRequest(*results, *session, session->fileManager(), results->credential(), name);
        if (!keyed) {
            notify(std::unexpected(std::move(keyed.error())), respondOn, std::move(completion));
            return;
        }
        request = std::move(*keyed);
    } else if (auto* files = dynamic_cast<const MultipleFileUploadTask*>(task.get()); !files->idempotencyKey()) {
        // An upload that already has a key keeps it; one without gets the name, and is replaced in
        // both forms so that a stored copy repeats the same key.
        task = std::make_shared<const MultipleFileUploadTask>(files->input(), files->queueNetworkUploads(), name);
        request = task;
    }
    if (auto snapshot = snapshotOf(*session)) {
        completion = keepingUnanswered(task, std::move(*snapshot), std::move(name), std::move(completion));
    }
    shadow->performErasedOn(std::move(request), std::move(session), std::move(respondOn), std::move(completion));
}

AnyTaskCompletion QueueControllerNetworkAsyncTaskService::keepingUnanswered(std::shared_ptr<const AsyncTask> task,
                                                                            InMemorySession snapshot, std::string name,
                                                                            AnyTaskCompletion completion) {
    // The files a multiple-file upload has already sent are not stored again.
    auto sent = std::make_shared<std::set<std::string>>();
    // Called for each result, possibly several times for a multiple-file upload. Progress and
    // answered errors pass through to the caller; an error without an answer stores the upload,
    // and the caller then hears ItemEnqueued or the storing error in its place.
    return [weak = weak_from_this(), task = std::move(task), snapshot = std::move(snapshot), name = std::move(name),
            sent, completion = std::move(completion)](AnyTaskResult result) {
        auto self = weak.lock();
        std::optional<fnd::Error> unanswered;
        if (!result) {
            // Both a failed task and a single failed file inside a successful update can be a send
            // without an answer, so the two are brought into one variable.
            unanswered = result.error();
        } else if (auto* update = std::any_cast<FileUploadUpdate>(&*result)) {
            if (auto* uploaded = std::get_if<FileUploadUploaded>(update)) {
                sent->insert(uploaded->identifier);
            } else if (auto* failed = std::get_if<FileUploadFailed>(update)) {
                unanswered = failed->error;
            }
        }
        if (!self || !unanswered || !gotNoAnswer(*unanswered)) {
            completion(std::move(result));
            return;
        }
        if (auto* files = dynamic_cast<const MultipleFileUploadTask*>(task.get()); files && !sent->empty()) {
            // Of files a, b and c, with a uploaded before b times out, only b and c are stored,
            // under the same key and name.
            auto left = files->input();
            std::erase_if(left, [&](const NetworkStepBinaryResponse& file) { return sent->contains(file.identifier); });
            self->storeTask(
                MultipleFileUploadTask(std::move(left), files->queueNetworkUploads(), files->idempotencyKey()),
                snapshot, completion, name);
            return;
        }
        self->storeTask(*task, snapshot, completion, name);
    };
}

// Without a credential store the name is empty, the same as when no one is signed in.
std::string QueueControllerNetworkAsyncTaskService::currentAccount() const {
    auto store = credentialStore();
    return store ? store->accountIdentity() : std::string();
}

void QueueControllerNetworkAsyncTaskService::storeTask(const AsyncTask& task, const ContentProvider& session,
                                                       const AnyTaskCompletion& completion,
                                                       std::optional<std::string> name) {
    std::expected<std::optional<Path>, fnd::Error> stored;
    // Read before the lock is taken, since credentialStore() locks mutex_ itself.
    std::string account = currentAccount();
    {
        std::lock_guard lock(mutex_);
        stored = repository().enqueueTask(task, session, std::move(account), std::move(name));
    }
    // Three outcomes: a path means stored, an empty optional means the repository saved nothing,
    // and an error says why it failed. Even the first reaches the caller as an error, because the
    // upload has not been sent.
    if (stored && *stored) {
        completion(std::unexpected(toError(Exceptions::ItemEnqueued)));
    } else {
        // Nothing is dropped silently: the caller learns that the upload was neither stored nor sent.
        fnd::Error error =
            stored ? QueueRepository::toError(QueueRepository::Exceptions::unableToSaveItem) : stored.error();
        printLine("Error storing task: " + error.localizedDescription());
        completion(std::unexpected(std::move(error)));
    }
    // Comes after the lock is released, as refreshBadge() locks mutex_ again to read the
    // configuration and the count.
    refreshBadge();
}

void QueueControllerNetworkAsyncTaskService::refreshBadge() {
    if (!configuration().showQueueOnBadge()) {
        return;
    }
    // The count is read on the main queue too, so badges set in turn never go back to an older count.
    onMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        long count = static_cast<long>(self->queueItems().size());
        ui::Application::shared()->setApplicationIconBadgeNumber(count);
    });
}

bool QueueControllerNetworkAsyncTaskService::handleEvents(const std::string& sessionIdentifier,
                                                          std::function<void()> completion) {
    if (sessionIdentifier != kQueuedSessionIdentifier) {
        return false;
    }
    std::lock_guard lock(mutex_);
    handlingCompletion_ = std::move(completion);
    return true;
}

void QueueControllerNetworkAsyncTaskService::loadConfiguration(const ServiceConfiguration& configuration) {
    // A missing key or a value of another type turns the badge off, even if an earlier
    // configuration had it on. Numbers count as Booleans: 1 shows the badge, 0 does not.
    bool show = false;
    if (configuration.properties.is_object()) {
        auto found = configuration.properties.find("badgeAppIconWithQueueCount");
        if (found != configuration.properties.end()) {
            if (found->is_boolean()) {
                show = found->get<bool>();
            } else if (found->is_number()) {
                show = found->get<double>() != 0;
            }
        }
    }
    std::lock_guard lock(mutex_);
    configuration_.showQueueOnBadge_ = show;
}

void QueueControllerNetworkAsyncTaskService::updateShadowNetworkService(
    std::shared_ptr<AsyncTaskService> shadowNetworkService) {
    std::shared_ptr<AsyncTaskService> oldValue;
    bool online = false;
    {
        std::lock_guard lock(mutex_);
        // The swap and the reading of the status share one lock, so the decision below rests on a
        // matching pair.
        oldValue = std::exchange(shadowNetworkService_, shadowNetworkService);
        online = networkStatus_ == ReachabilityStatus::online;
    }
    // Only the step from no service to a first one starts a pass. When one service replaces
    // another, waiting items stay until the network next comes online.
    if (!oldValue && shadowNetworkService && online) {
        startPass();
    }
}

void QueueControllerNetworkAsyncTaskService::updateCredentialStore(
    std::shared_ptr<CredentialStoreProtocol> credentialStore) {
    std::lock_guard lock(mutex_);
    credentialStore_ = std::move(credentialStore);
}

void QueueControllerNetworkAsyncTaskService::receive(const fnd::Notification& notification) {
    auto* status = notification.userInfoValue<ReachabilityStatus>(std::string(Reachability::kStatusUserInfo));
    if (!status) {
        return;
    }
    // The status is changed on the main queue, so changes are applied one at a time and
    // networkStatusDidChange() sees the true previous value.
    onMain([weak = weak_from_this(), status = *status] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        ReachabilityStatus oldValue;
        {
            std::lock_guard lock(self->mutex_);
            oldValue = std::exchange(self->networkStatus_, status);
        }
        self->networkStatusDidChange(oldValue);
    });
}

void QueueControllerNetworkAsyncTaskService::networkStatusDidChange(ReachabilityStatus oldValue) {
    ReachabilityStatus status = networkStatus();
    // Only a change to online counts, from offline or from unknown; a repeated online notice does
    // not list the items again.
    if (status != oldValue && status == ReachabilityStatus::online && shadowNetworkService()) {
        resendAll();
    }
}

void QueueControllerNetworkAsyncTaskService::startPass() {
    onMain([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->resendAll();
        }
    });
}

// Must run on the main queue, as it replaces passLeft_ without a lock. The items are copied out
// under mutex_, so the pass itself never holds it while sending.
void QueueControllerNetworkAsyncTaskService::resendAll() {
    std::vector<Path> items;
    {
        std::lock_guard lock(mutex_);
        // A directory that cannot be listed leaves the known list to work through.
        (void)repository().reloadQueueItems();
        items = repository().queueItems();
    }
    // A pass that is still going on goes on over the new listing.
    passLeft_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    continuePass();
}

// Reads a limited number of items, then leaves the rest to a later turn of the main queue, so a
// long queue does not block the interface.
void QueueControllerNetworkAsyncTaskService::continuePass() {
    passScheduled_ = false;
    if (!shadowNetworkService() || networkStatus() == ReachabilityStatus::offline) {
        // Offline again: the next pass lists what is left anew.
        passLeft_.clear();
        return;
    }
    auto mapper = taskMapper();
    std::optional<std::string> account;
    for (std::size_t read = 0; read < kItemsReadPerTurn && !passLeft_.empty();) {
        Path item = std::move(passLeft_.front());
        passLeft_.pop_front();
        // The new listing also names items whose requests are still running; sending them again
        // would double the upload. They do not count against the turn's limit, since nothing is
        // read for them.
        if (inFlight_.contains(item.string())) {
            continue;
        }
        ++read;
        std::expected<QueueRepository::LoadedItem, fnd::Error> loaded = [&] {
            std::lock_guard lock(mutex_);
            return repository().loadQueueItem(item, mapper);
        }();
        // An item that cannot be loaded is neither deleted nor tried again in this pass; it stays
        // stored for the next one.
        if (!loaded) {
            printLine("Error loading item " + urlText(item) + ". Error: " + loaded.error().localizedDescription());
            continue;
        }
        // An item goes out only under the account that queued it; under any other (or none) it waits, for a while.
        if (!account) {
            // Looked up once per turn, and only when an item has loaded, so a turn of unreadable
            // items does not touch the credential store.
            account = currentAccount();
        }
        if (!maySendUnder(loaded->account, *account)) {
            // An item with a queue time in the future gives a negative age and is held. One
            // exactly at the limit is no longer held.
            std::chrono::duration<double> held(fnd::Date::now().timeIntervalSince(loaded->queuedAt));
            if (held < kHeldItemAgeLimit) {
                printLine("Holding item " + urlText(item) + " for the account that queued it");
                continue;
            }
            // The item was never marked in flight, so finishItem() has no mark to take off; it
            // reports the loss and removes the item with its snapshot.
            finishItem(item, loaded->session, Outcome::discarded);
            continue;
        }
        resendItem(item, std::move(*loaded));
    }
    if (!passLeft_.empty() && !std::exchange(passScheduled_, true)) {
        dispatch::Queue::main().async([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->continuePass();
            }
        });
    }
}

// Sends one stored item according to its phase: a results upload goes out as a newly built
// request, a file upload straight to sendFiles(). Once the item is marked in flight, each way to
// end it goes through finishItem().
void QueueControllerNetworkAsyncTaskService::resendItem(const Path& item, QueueRepository::LoadedItem loaded) {
    auto shadow = shadowNetworkService();
    // Offline again: the stored item waits for the next pass as it is, rather than being stored a second time.
    if (!shadow || networkStatus() == ReachabilityStatus::offline) {
        return;
    }
    // One session object serves all requests of the item, and its snapshot is what finishItem()
    // passes on for the removal.
    auto session = std::make_shared<SnapshotSession>(std::move(loaded.session));
    // From here until finishItem() a new pass skips the item. A path that ended without that call
    // would keep it from being sent for as long as this object lives.
    inFlight_.insert(item.string());
    std::weak_ptr<QueueControllerNetworkAsyncTaskService> weak = weak_from_this();

    auto results = std::dynamic_pointer_cast<const ResultsUploadTask>(loaded.task);
    if (!results) {
        auto files = std::dynamic_pointer_cast<const MultipleFileUploadTask>(loaded.task);
        if (!files) {
            // A task of neither kind cannot be sent; the failed outcome leaves it stored.
            finishItem(item, session->snapshot(), Outcome::failed);
            return;
        }
        // Every request of a queued item names the item, so that its server can recognise a repeat.
        sendFiles(item, session,
                  MultipleFileUploadTask(files->input(), files->queueNetworkUploads(),
                                         files->idempotencyKey().value_or(loaded.name)));
        return;
    }

    // The request is built from the snapshot here, with the token as the credential store holds it now.
    std::optional<Credential> credential;
    // The token can have changed since the item was queued. If none can be read, the request is
    // built without a credential.
    if (auto store = credentialStore()) {
        if (auto token = store->retrieveCredential(CredentialType::token, false); token && *token) {
            credential = **token;
        }
    }
    std::string key = loaded.name;
    auto built = keyedResultsRequest(*results, session->snapshot(), session->fileManager(), credential, key);
    if (!built) {
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    // Taken from the body that is really sent, and before the request is moved away in the call
    // below.
    auto listed = listedFiles((*built)->input().body);
    bool queueFollowUp = results->queueNetworkUploads();
    // The answer is asked for on the main queue, because resultsAnswered() and finishItem() change
    // inFlight_ without a lock.
    shadow->performErasedOn(std::move(*built), session, dispatch::Queue::main(),
                            [weak, item, session, queueFollowUp, listed, key](AnyTaskResult result) {
                                if (auto self = weak.lock()) {
                                    self->resultsAnswered(item, session, queueFollowUp, listed, key, std::move(result));
                                }
                            });
}

// Decides what follows the results: an error or an unusable answer keeps the item, an answer that
// asks for no listed file finishes it, and any other moves it on to its files.
void QueueControllerNetworkAsyncTaskService::resultsAnswered(const Path& item,
                                                             const std::shared_ptr<SnapshotSession>& session,
                                                             bool queueFollowUp, const std::set<std::string>& listed,
                                                             const std::string& key, AnyTaskResult result) {
    // A success that carries something other than data is treated like an error, and the item
    // stays stored for a later pass.
    auto* bytes = result ? std::any_cast<fnd::Data>(&*result) : nullptr;
    if (!bytes) {
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    // A page that is not the server's answer (a captive portal's) must not cost the files the server never asked for.
    if (!listed.empty() && !bytes->empty() && !readJSON(*bytes).is_object()) {
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    auto response = NetworkStepResponse::fromData(*bytes);
    std::vector<NetworkStepBinaryResponse> requested;
    // With a and b listed, an answer naming a and c leaves a to be sent and c logged. An answer
    // that cannot be decoded gives an empty list and so asks for nothing.
    for (const auto& file : response ? response->binariesURL : std::vector<NetworkStepBinaryResponse>{}) {
        // Only the files the upload offered go out, whatever else an answer names.
        if (listed.contains(file.identifier)) {
            requested.push_back(file);
        } else {
            printLine("Not sending the unlisted file " + file.identifier + " a server asked for");
        }
    }
    if (requested.empty()) {
        finishItem(item, session->snapshot(), Outcome::succeeded);
        return;
    }

    // The item now records that its results were accepted: a restart sends only the files.
    MultipleFileUploadTask files(std::move(requested), queueFollowUp, key);
    std::expected<void, fnd::Error> recorded;
    {
        std::lock_guard lock(mutex_);
        recorded = repository().replaceTask(item, files);
    }
    // A failed rewrite does not stop the files from going out. A later pass may then repeat the
    // results, which carry the same key.
    if (!recorded) {
        printLine("Error updating item " + urlText(item) + ". Error: " + recorded.error().localizedDescription());
    }
    if (networkStatus() == ReachabilityStatus::offline) {
        // Offline since the results went: the item waits, in its file phase, for the next pass.
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    sendFiles(item, session, std::move(files));
}

void QueueControllerNetworkAsyncTaskService::sendFiles(const Path& item,
                                                       const std::shared_ptr<SnapshotSession>& session,
                                                       MultipleFileUploadTask files) {
    auto shadow = shadowNetworkService();
    if (!shadow) {
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    // A second copy, as the first is moved into the request. Every call of the completion shares
    // it, so each uploaded file shortens the same list.
    auto left = std::make_shared<MultipleFileUploadTask>(files);
    std::weak_ptr<QueueControllerNetworkAsyncTaskService> weak = weak_from_this();
    shadow->performErasedOn(std::make_shared<const MultipleFileUploadTask>(std::move(files)), session,
                            dispatch::Queue::main(), [weak, item, session, left](AnyTaskResult result) {
                                if (auto self = weak.lock()) {
                                    self->fileUploadAnswered(item, session, *left, std::move(result));
                                }
                            });
}

// Called once per update of the file upload. A completed or failed update ends the item; an
// uploaded file only shortens its record, and the item stays in flight for the next update.
void QueueControllerNetworkAsyncTaskService::fileUploadAnswered(const Path& item,
                                                                const std::shared_ptr<SnapshotSession>& session,
                                                                MultipleFileUploadTask& left, AnyTaskResult result) {
    // An error, or a value that is no file update, ends this attempt; the item keeps the files
    // still recorded as left.
    auto* update = result ? std::any_cast<FileUploadUpdate>(&*result) : nullptr;
    if (!update) {
        finishItem(item, session->snapshot(), Outcome::failed);
        return;
    }
    std::visit(
        [&](const auto& answer) {
            using Answer = std::decay_t<decltype(answer)>;
            if constexpr (std::is_same_v<Answer, FileUploadCompleted>) {
                finishItem(item, session->snapshot(), Outcome::succeeded);
            } else if constexpr (std::is_same_v<Answer, FileUploadFailed>) {
                finishItem(item, session->snapshot(), Outcome::failed);
            } else {
                // A file the server has is not sent again after a restart.
                auto files = left.input();
                std::erase_if(
                    files, [&](const NetworkStepBinaryResponse& file) { return file.identifier == answer.identifier; });
                // With a, b and c left and a uploaded, the record becomes b and c, under the
                // unchanged key.
                left = MultipleFileUploadTask(std::move(files), left.queueNetworkUploads(), left.idempotencyKey());
                {
                    // The result of the rewrite is ignored: an outdated record can only make a
                    // later pass repeat a file, under the same key.
                    std::lock_guard lock(mutex_);
                    (void)repository().replaceTask(item, left);
                }
                refreshBadge();
            }
        },
        *update);
}

void QueueControllerNetworkAsyncTaskService::finishItem(const Path& item, const InMemorySession& session,
                                                        Outcome outcome) {
    // Taken off for every outcome, or a failed item would be skipped by all later passes.
    inFlight_.erase(item.string());
    if (outcome == Outcome::discarded) {
        // A failure, not a success: the user's upload never reached its server. Told at the error level, which a
        // log shows by default.
        printLine("Error discarding item " + urlText(item) + ": it waited " +
                      std::to_string(kHeldItemAgeLimit.count() / 24) +
                      " days for the account that queued it, and is deleted with its files",
                  fnd::LogLevel::error);
    }
    // Succeeded and discarded items are both removed; only a failed one stays for another pass. A
    // removal that fails is logged, and the item may then turn up again in a later listing.
    if (outcome != Outcome::failed) {
        std::expected<void, fnd::Error> removed;
        {
            std::lock_guard lock(mutex_);
            removed = repository().removeQueueItem(item, session);
        }
        if (!removed) {
            printLine("Error deleting item: " + urlText(item) + ". Error: " + removed.error().localizedDescription());
        }
    }
    refreshBadge();
}

} // namespace brivant
