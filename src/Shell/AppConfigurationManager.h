#pragma once

#include "Configuration/AppData.h"
#include "Network/CacheStorage.h"
#include "Network/ImageLoadingService.h"
#include "Network/InterceptedNetworkAsyncTaskService.h"
#include "Shell/AppConfiguration.h"
#include "Shell/AppConfigurationDependencies.h"
#include "dispatch/Queue.h"
#include "foundation/Bundle.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "net/URLSession.h"
#include "reactive/Cancellable.h"
#include "reactive/Publisher.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

class Session;

// Why a load found no definition to read.
enum class ConfigurationLoaderError { localDataNotAvailable, fileDataNotAvailable };

// Domain "BrivantCore.ConfigurationLoaderError", the case's position as code, the platform's generic description.
fnd::Error toError(ConfigurationLoaderError error);

// Owns the services of a running app and turns app definitions (a file, the sealed cache of the last one, or a
// download) into app configurations. Loads start on the main thread.
class AppConfigurationManager : public std::enable_shared_from_this<AppConfigurationManager> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Completion = std::function<void(std::expected<AppConfiguration, fnd::Error>)>;

    static constexpr std::string_view cacheKey = ".env";
    static constexpr std::string_view defaultKeyLabel = "AppCryptor";
    static constexpr std::string_view operationQueueLabel = "WorkflowsManager.Background.Queue";

    // The finished pieces a manager is made of. The last three are overrides; absent, the manager makes its own.
    struct Parts {
        std::shared_ptr<Session> session;
        std::shared_ptr<CredentialStoreProtocol> credentialStore;
        std::shared_ptr<EventService> eventService;
        std::vector<std::shared_ptr<AsyncTaskService>> asyncServices;
        std::vector<std::shared_ptr<const Plugin>> plugins;
        // Downloads definitions.
        std::shared_ptr<AsyncTaskService> configLoadingNetworkService;
        // Serves the image loader only.
        std::shared_ptr<AsyncTaskService> imageNetworkService;
        std::shared_ptr<QueueControllerNetworkAsyncTaskService> queueController;
        std::vector<ResponseErrorType> responseErrorTypes;
        std::string outputDirectory;
        std::shared_ptr<fnd::Bundle> bundle;
        std::optional<CacheStorage> cacheStorage;
        std::shared_ptr<ImageLoadingService> imageLoadingService;
        std::optional<std::string> keyLabel;
    };

    // `urlSession` carries image traffic, `configUrlSession` definition downloads.
    static std::shared_ptr<AppConfigurationManager> create(const AppConfigurationDependencies& dependencies,
                                                           std::shared_ptr<net::URLSession> urlSession,
                                                           std::shared_ptr<net::URLSession> configUrlSession);
    // Makes the session's file manager the shared one.
    static std::shared_ptr<AppConfigurationManager> create(Parts parts);

    AppConfigurationManager(Passkey, Parts parts);

    // The plugins' interceptors in plugin order, after the standard ones, around a network service over the session.
    static std::shared_ptr<InterceptedNetworkAsyncTaskService>
    makeNetworkService(const std::vector<std::shared_ptr<const Plugin>>& plugins,
                       const std::shared_ptr<CredentialStoreProtocol>& credentialStore,
                       std::shared_ptr<net::URLSession> urlSession);

    const std::vector<std::shared_ptr<const Plugin>>& plugins() const { return plugins_; }
    // The app's own step factory, then the Pollaris one.
    const std::vector<std::shared_ptr<const StepFactory>>& factories() const { return factories_; }
    const std::shared_ptr<ImageLoadingService>& imageLoadingService() const { return imageLoadingService_; }
    // The root session.
    const std::shared_ptr<Session>& session() const { return session_; }
    const std::shared_ptr<EventService>& eventService() const { return eventService_; }
    const std::vector<std::shared_ptr<AsyncTaskService>>& asyncServices() const { return asyncServices_; }
    const std::string& outputDirectory() const { return outputDirectory_; }
    // The sealed definition cache, over the documents directory.
    const CacheStorage& cacheStorage() const { return cacheStorage_; }
    const std::shared_ptr<CredentialStoreProtocol>& credentialStore() const { return credentialStore_; }
    const std::shared_ptr<QueueControllerNetworkAsyncTaskService>& queueController() const { return queueController_; }
    const std::vector<ResponseErrorType>& responseErrorTypes() const { return responseErrorTypes_; }
    const std::shared_ptr<AsyncTaskService>& configLoadingNetworkService() const {
        return configLoadingNetworkService_;
    }
    const dispatch::Queue& operationQueue() const { return operationQueue_; }

    // The answer comes on `answerQueue`, also for a missing file. A later file or cache load, or a download, drops it.
    void loadFromFile(const std::string& path, std::optional<std::int64_t> serverId, dispatch::Queue answerQueue,
                      Completion completion);
    // The last definition loaded, without parsing it again; read once the cache writes started before it are done.
    void loadFromCache(dispatch::Queue answerQueue, Completion completion);
    // Answers on the main queue; a template that resolves to no URL is answered before this returns. Nothing later
    // drops it.
    void loadFromServer(const std::string& urlTemplate, std::optional<std::int64_t> serverId, Completion completion);

    // Bytes to app data, each one also handed to the cache (a failure to write is ignored here). The write goes on
    // beside the build and after the answer.
    // The data is shared, never changed, by the cache write and the configuration it becomes.
    using SharedAppData = std::shared_ptr<const AppData>;
    rx::AnyPublisher<SharedAppData, fnd::Error> parseAppDataPipeline(rx::AnyPublisher<fnd::Data, fnd::Error> data,
                                                                     std::optional<std::int64_t> serverId);
    // Builds on the operation queue and answers on `answerQueue`; replaces the delivery in flight, which then never
    // answers. The configuration is answered uncommitted.
    void deliverConfiguration(rx::AnyPublisher<SharedAppData, fnd::Error> appData, dispatch::Queue answerQueue,
                              Completion completion);

    // Returns once the definitions handed to the cache so far, by any manager, are on disk (or failed to be).
    static void awaitCacheWrites();

private:
    using CacheWrite = std::shared_future<std::expected<void, fnd::Error>>;

    // Writes the definition on the cache queue (encoding, sealing, the disk's wait), so that the writing
    // overlaps the build and the first screen; cache loads wait for the writes started before them.
    CacheWrite storeAppDataCache(SharedAppData appData) const;
    std::expected<AppData, fnd::Error> parseAppData(const fnd::Data& bytes, std::optional<std::int64_t> serverId) const;
    std::expected<AppConfiguration, fnd::Error> makeConfiguration(const SharedAppData& appData) const;

    dispatch::Queue operationQueue_;
    std::optional<rx::AnyCancellable> currentTask_;
    std::vector<std::shared_ptr<const Plugin>> plugins_;
    std::vector<std::shared_ptr<const StepFactory>> factories_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<CredentialStoreProtocol> credentialStore_;
    std::shared_ptr<EventService> eventService_;
    std::vector<std::shared_ptr<AsyncTaskService>> asyncServices_;
    std::string outputDirectory_;
    std::shared_ptr<AsyncTaskService> configLoadingNetworkService_;
    std::shared_ptr<QueueControllerNetworkAsyncTaskService> queueController_;
    std::vector<ResponseErrorType> responseErrorTypes_;
    CacheStorage cacheStorage_;
    std::shared_ptr<ImageLoadingService> imageLoadingService_;
};

} // namespace brivant
