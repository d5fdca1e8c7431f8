/*
 * Turns an app definition, read from a file, the cache or a server, into an app configuration.
 * File and cache loads go through deliverConfiguration, which builds on the operation queue and
 * keeps the running delivery in currentTask_; a server load parses, caches and builds inside the
 * parser of its network task. Freshly parsed app data goes to one process-wide write queue, and a
 * cache load waits for that queue before it reads. Callbacks that need the manager hold it weakly
 * and return an error when it is gone. currentTask_ has no lock, so loads must start on one
 * thread.
 */
#include "Shell/AppConfigurationManager.h"

#include "Network/CachedImageLoadingService.h"
#include "Network/CredentialStore.h"
#include "Network/CryptoManager.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/NetworkService.h"
#include "Network/SecurityStore.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "Steps/Shared/BVVideoConverter.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "reactive/Fail.h"
#include "reactive/Just.h"

#include <utility>

namespace brivant {

// The enumerator's position becomes the code: localDataNotAvailable is 0 and fileDataNotAvailable
// is 1, so reordering the cases changes the codes callers see.
fnd::Error toError(ConfigurationLoaderError error) {
    return fnd::errorFromEnumeration("ConfigurationLoaderError", static_cast<long>(error));
}

namespace {

// Takes the first label present: the override, the bundle identifier, then the default. The label
// picks the key of both the definition cache and the image cache, so it has to stay the same
// between launches for earlier files to be readable.
std::string keyLabelFor(const AppConfigurationManager::Parts& parts) {
    if (parts.keyLabel) {
        return *parts.keyLabel;
    }
    if (parts.bundle) {
        if (auto identifier = parts.bundle->bundleIdentifier()) {
            return *identifier;
        }
    }
    return std::string(AppConfigurationManager::defaultKeyLabel);
}

// One queue for the definition writes of every manager: a cache load, of this manager or another, waits for the
// writes started before it.
const dispatch::Queue& definitionWriteQueue() {
    // Allocated once and never deleted, so a write still running while the process exits does not
    // find its queue destroyed by static destruction.
    static const auto* queue = new dispatch::Queue(std::string(AppConfigurationManager::operationQueueLabel) + ".Cache",
                                                   dispatch::QoS::background);
    return *queue;
}

// An override is used as it is and keyLabel then has no effect on it. Otherwise the cache lies in
// the documents directory of the session's own file manager, so it follows a container root set by
// the host.
CacheStorage definitionCache(const AppConfigurationManager::Parts& parts, const std::string& keyLabel) {
    if (parts.cacheStorage) {
        return *parts.cacheStorage;
    }
    auto files = parts.session->fileManager();
    return CacheStorage(files->documentsDirectory(), files, CryptoManager(keyLabel));
}

} // namespace

std::shared_ptr<InterceptedNetworkAsyncTaskService>
AppConfigurationManager::makeNetworkService(const std::vector<std::shared_ptr<const Plugin>>& plugins,
                                            const std::shared_ptr<CredentialStoreProtocol>& credentialStore,
                                            std::shared_ptr<net::URLSession> urlSession) {
    // Each call asks every plugin for its interceptors again, so the definition service and the
    // image service get their own lists. The plugin pointers are dereferenced unchecked and must
    // not be null.
    InterceptedNetworkAsyncTaskService::Interceptors interceptors;
    for (const auto& plugin : plugins) {
        auto added = plugin->buildInterceptors(credentialStore);
        interceptors.insert(interceptors.end(), added.begin(), added.end());
    }
    return InterceptedNetworkAsyncTaskService::create(std::make_shared<NetworkAsyncTaskService>(std::move(urlSession)),
                                                      interceptors, credentialStore);
}

std::shared_ptr<AppConfigurationManager>
AppConfigurationManager::create(const AppConfigurationDependencies& dependencies,
                                std::shared_ptr<net::URLSession> urlSession,
                                std::shared_ptr<net::URLSession> configUrlSession) {
    // Copied to a local because the fallback store must be one object: both network services and
    // the manager itself receive this same pointer.
    auto credentialStore = dependencies.credentialStore;
    if (!credentialStore) {
        credentialStore = std::make_shared<CredentialStore>(std::make_shared<SecurityStore>());
    }
    auto files = dependencies.fileManager ? dependencies.fileManager : fnd::FileManager::defaultManager();
    auto session = std::make_shared<Session>(Session::ProviderTable{}, files, ValueFormatter(), URLFormatter(),
                                             std::nullopt, std::nullopt, std::make_shared<BVVideoConverter>());
    // cacheStorage, imageLoadingService and keyLabel stay empty here, which makes the constructor
    // build its own caches with a label taken from the main bundle.
    Parts parts;
    parts.session = std::move(session);
    parts.credentialStore = credentialStore;
    parts.eventService = dependencies.eventService;
    parts.asyncServices = dependencies.asyncServices;
    parts.plugins = dependencies.plugins;
    parts.configLoadingNetworkService =
        makeNetworkService(dependencies.plugins, credentialStore, std::move(configUrlSession));
    parts.imageNetworkService = makeNetworkService(dependencies.plugins, credentialStore, std::move(urlSession));
    parts.queueController = dependencies.queueController;
    parts.responseErrorTypes = dependencies.responseErrorTypes;
    parts.outputDirectory = files->temporaryDirectory().string();
    parts.bundle = fnd::Bundle::main();
    return create(std::move(parts));
}

// The manager has to be owned by a shared_ptr, since its loads call weak_from_this(); the Passkey
// keeps other code from constructing one directly.
std::shared_ptr<AppConfigurationManager> AppConfigurationManager::create(Parts parts) {
    return std::make_shared<AppConfigurationManager>(Passkey{}, std::move(parts));
}

// Parts are copied, not moved, into the members: definitionCache still reads parts.session after
// session_ is set, and the body reads the key label and image service again. Members initialise in
// the order the header declares them, whatever the order here.
AppConfigurationManager::AppConfigurationManager(Passkey, Parts parts)
    : operationQueue_(std::string(operationQueueLabel), dispatch::QoS::background),
      plugins_(parts.plugins), factories_{std::make_shared<BVStepFactory>(parts.plugins),
                                          std::make_shared<PollarisStepFactory>()},
      session_(parts.session), credentialStore_(parts.credentialStore), eventService_(parts.eventService),
      asyncServices_(parts.asyncServices), outputDirectory_(parts.outputDirectory),
      configLoadingNetworkService_(parts.configLoadingNetworkService), queueController_(parts.queueController),
      responseErrorTypes_(parts.responseErrorTypes), cacheStorage_(definitionCache(parts, keyLabelFor(parts))),
      imageLoadingService_(parts.imageLoadingService) {
    // Has to happen before this manager can read a definition, because parsing and building need
    // the built-in types to be known.
    AppConfigurationDependencies::registerBuiltIns();
    // Pollaris and step screens write captured files through the shared manager.
    fnd::FileManager::setShared(session_->fileManager());
    if (!imageLoadingService_) {
        auto files = session_->fileManager();
        // Images go to the caches directory, apart from the definition in documents, but are
        // sealed under the same key label. parts.imageNetworkService is used only on this path; an
        // image loader passed in replaces it altogether.
        imageLoadingService_ = CachedImageLoadingService::create(
            CacheStorage(files->cachesDirectory(), files, CryptoManager(keyLabelFor(parts))),
            parts.imageNetworkService);
    }
    // Definition downloads read their servers' refusals only in the simple form; the app's own types go to steps.
    if (auto customisable = std::dynamic_pointer_cast<CustomisableErrorTypes>(configLoadingNetworkService_)) {
        // A service that does not implement CustomisableErrorTypes is left as it is.
        customisable->addResponseErrorsTypes({ResponseErrorType::of<SimpleResponseError>()});
    }
}

// The last step of file, cache and server loads alike. It runs on the operation queue for the
// first two and inside the task's parser for a download, so it only reads members that stay
// unchanged after construction.
std::expected<AppConfiguration, fnd::Error>
AppConfigurationManager::makeConfiguration(const SharedAppData& appData) const {
    AppConfigurationBuildDependencies dependencies{imageLoadingService_, credentialStore_,   plugins_,
                                                   eventService_,        asyncServices_,     factories_,
                                                   queueController_,     responseErrorTypes_};
    return AppData::makeAppConfiguration(appData, session_, dependencies);
}

AppConfigurationManager::CacheWrite AppConfigurationManager::storeAppDataCache(SharedAppData appData) const {
    // A promise can only be moved; sharing it keeps the block copyable. The future comes from a
    // promise and not from std::async, so a caller that drops it does not wait for the write.
    auto written = std::make_shared<std::promise<std::expected<void, fnd::Error>>>();
    CacheWrite result = written->get_future().share();
    // The block owns copies of the storage and the shared app data, so a write already queued
    // completes even if the manager is released.
    definitionWriteQueue().async([storage = cacheStorage_, appData = std::move(appData), written] {
        written->set_value(storage.storeCachedValue(*appData, std::string(cacheKey), true));
    });
    return result;
}

void AppConfigurationManager::awaitCacheWrites() {
    // The empty block gets its turn only after the blocks queued earlier, so returning from sync
    // means they have finished. Calling this from a block on the write queue would make the queue
    // wait for itself.
    definitionWriteQueue().sync([] {});
}

std::expected<AppData, fnd::Error> AppConfigurationManager::parseAppData(const fnd::Data& bytes,
                                                                         std::optional<std::int64_t> serverId) const {
    auto json = fnd::jsonRead(bytes);
    if (!json) {
        return std::unexpected(json.error());
    }
    // Valid JSON is not enough: a root such as [1, 2] reads well but is refused here, for files as
    // well as downloads, because a definition must be an object.
    if (!json->is_object()) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badServerResponse));
    }
    auto appData = AppData::parse(*json, serverId, *imageLoadingService_, session_);
    if (!appData) {
        return std::unexpected(appData.error().toError());
    }
    return std::move(*appData);
}

rx::AnyPublisher<AppConfigurationManager::SharedAppData, fnd::Error>
AppConfigurationManager::parseAppDataPipeline(rx::AnyPublisher<fnd::Data, fnd::Error> data,
                                              std::optional<std::int64_t> serverId) {
    // Held weakly: the manager keeps the delivery, and releasing the manager cancels it.
    return data.tryMap(
        [weakSelf = weak_from_this(), serverId](const fnd::Data& bytes) -> std::expected<SharedAppData, fnd::Error> {
            // The lock keeps the manager alive for the whole parse, which uses its image loader
            // and session.
            auto self = weakSelf.lock();
            if (!self) {
                return std::unexpected(fnd::URLError::make(fnd::URLError::cancelled));
            }
            auto appData = self->parseAppData(bytes, serverId);
            if (!appData) {
                return std::unexpected(appData.error());
            }
            auto shared = std::make_shared<const AppData>(std::move(*appData));
            // A cache that cannot be written keeps the earlier one; the load goes on.
            (void)self->storeAppDataCache(shared);
            return shared;
        });
}

void AppConfigurationManager::deliverConfiguration(rx::AnyPublisher<SharedAppData, fnd::Error> appData,
                                                   dispatch::Queue answerQueue, Completion completion) {
    // Both sink handlers need the one completion. A load calls it once: a failure comes through
    // the first handler, while a value comes through the second and the normal end that follows
    // has no failure to report.
    auto shared = std::make_shared<Completion>(std::move(completion));
    // Assigning releases the previous cancellable, which cancels that delivery. The manager owns
    // this one, so capturing the manager strongly in the chain would form a cycle and neither
    // would be freed.
    currentTask_ = appData
                       .tryMap([weakSelf = weak_from_this()](
                                   const SharedAppData& data) -> std::expected<AppConfiguration, fnd::Error> {
                           auto self = weakSelf.lock();
                           if (!self) {
                               return std::unexpected(fnd::URLError::make(fnd::URLError::cancelled));
                           }
                           return self->makeConfiguration(data);
                       })
                       .subscribeOn(operationQueue_)
                       .receiveOn(std::move(answerQueue))
                       .sink(
                           [shared](const rx::Completion<fnd::Error>& end) {
                               if (end.failure) {
                                   (*shared)(std::unexpected(*end.failure));
                               }
                           },
                           [shared](const AppConfiguration& configuration) { (*shared)(configuration); });
}

void AppConfigurationManager::loadFromFile(const std::string& path, std::optional<std::int64_t> serverId,
                                           dispatch::Queue answerQueue, Completion completion) {
    // The file is read at once on the calling thread; only parsing and building move to the
    // operation queue. A missing file becomes a failing publisher, so its error takes the same
    // route and also replaces the delivery in flight.
    auto contents = session_->fileManager()->contents(path);
    auto source = contents ? rx::Just<fnd::Data, fnd::Error>(std::move(*contents)).eraseToAnyPublisher()
                           : rx::Fail<fnd::Data, fnd::Error>(toError(ConfigurationLoaderError::fileDataNotAvailable))
                                 .eraseToAnyPublisher();
    deliverConfiguration(parseAppDataPipeline(std::move(source), serverId), std::move(answerQueue),
                         std::move(completion));
}

void AppConfigurationManager::loadFromCache(dispatch::Queue answerQueue, Completion completion) {
    // Read on the operation queue, behind the writes of the loads before it, so that it finds their definition.
    auto source = rx::Just<bool, fnd::Error>(true)
                      .tryMap([storage = cacheStorage_](bool) -> std::expected<SharedAppData, fnd::Error> {
                          // Blocks the operation queue, not the caller, until earlier writes end.
                          awaitCacheWrites();
                          auto cached = storage.load<AppData>(std::string(cacheKey));
                          // A missing entry and one that cannot be read give the same error; the
                          // underlying cause is not passed on.
                          if (!cached) {
                              return std::unexpected(toError(ConfigurationLoaderError::localDataNotAvailable));
                          }
                          return std::make_shared<const AppData>(std::move(*cached));
                      })
                      .eraseToAnyPublisher();
    // Skips parseAppDataPipeline, so a definition from the cache is not written back to it.
    deliverConfiguration(std::move(source), std::move(answerQueue), std::move(completion));
}

void AppConfigurationManager::loadFromServer(const std::string& urlTemplate, std::optional<std::int64_t> serverId,
                                             Completion completion) {
    // Comes before the URL check, so a template that does not resolve has still cancelled the
    // earlier file or cache load. The download itself is not stored in currentTask_, which is why
    // later loads leave it running.
    if (currentTask_) {
        currentTask_->cancel();
    }
    auto url = session_->resolveURL(urlTemplate);
    if (!url) {
        completion(std::unexpected(fnd::URLError::make(fnd::URLError::badURL)));
        return;
    }
    std::weak_ptr<AppConfigurationManager> weakSelf = weak_from_this();
    auto parser = [weakSelf, serverId](const fnd::Data& body) -> TaskResult<AppConfiguration> {
        auto json = fnd::jsonRead(body);
        if (!json) {
            return std::unexpected(json.error());
        }
        // A manager released during the download gives the same badServerResponse as a root that
        // is not an object.
        auto self = weakSelf.lock();
        if (!json->is_object() || !self) {
            return std::unexpected(fnd::URLError::make(fnd::URLError::badServerResponse));
        }
        auto appData = AppData::parse(*json, serverId, *self->imageLoadingService_, self->session_);
        if (!appData) {
            return std::unexpected(appData.error().toError());
        }
        auto shared = std::make_shared<const AppData>(std::move(*appData));
        // Queued before the build so that the two overlap; the wait for the result comes after it.
        // With a build of 300 ms and a write of 200 ms the parser takes about 300 ms, not 500.
        auto stored = self->storeAppDataCache(shared);
        auto configuration = self->makeConfiguration(shared);
        // Here a cache that cannot be written fails the load.
        if (auto written = stored.get(); !written) {
            // A write error wins over the build's own: if both fail, the caller sees only this
            // one.
            return std::unexpected(written.error());
        }
        return configuration;
    };
    auto task = URLAsyncTask<AppConfiguration>::build(std::move(*url), HTTPMethod::GET, std::nullopt, session_,
                                                      std::nullopt, {}, false, std::move(parser));
    configLoadingNetworkService_->perform(task, session_, std::move(completion));
}

} // namespace brivant
