/*
 * Finds an image by trying asset, session file, encrypted cache and download in turn, and reports
 * through a completion. The blocking, publisher and asynchronous loads all end up in loadImage.
 * Downloads gathers the callers of one URL under its digest and is shared with the network
 * answers, so waiting callers can be answered after the service is gone. Its mutex guards the
 * maps, the service's own use of cache files goes through cacheQueue_, and completions run outside
 * both.
 */
#include "Network/CachedImageLoadingService.h"

#include "Network/HexDigest.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "dispatch/Group.h"
#include "dispatch/MainLoop.h"
#include "reactive/Future.h"
#include "reactive/Just.h"

#include <map>
#include <mutex>
#include <vector>

namespace brivant {
namespace {
fnd::Error unableToLoadCache() {
    return toError(CachedImageLoadingService::ImageError::UnableToLoadCache);
}

// A download stopped on purpose says nothing about the picture.
bool isCancellation(const fnd::Error& error) {
    return error.domain() == fnd::URLError::domain && error.code() == fnd::URLError::cancelled;
}
} // namespace

// A key sits in waiting from the join that returns download until finish takes it out. Whoever
// receives download must therefore see to it that finish is called for that key, or later callers
// join a wait that nobody ends.
struct CachedImageLoadingService::Downloads {
    struct Failure {
        fnd::Error error;
        dispatch::Clock::TimePoint retryAfter;
    };
    enum class Start { download, wait, failed };

    std::mutex mutex;
    std::map<std::string, std::vector<LoadCompletion>> waiting;
    std::map<std::string, Failure> failures;

    // Under one lock, so that no caller starts a second download or misses the answer of the first.
    Start join(const std::string& key, LoadCompletion& completion, std::optional<fnd::Error>& failure) {
        std::lock_guard lock(mutex);
        if (auto failed = failures.find(key); failed != failures.end()) {
            // With a delay of 60 seconds, a call 59 seconds after the failure gets the stored
            // error; from 60 seconds on the entry is dropped and a new download may start.
            if (dispatch::clock().now() < failed->second.retryAfter) {
                failure = failed->second.error;
                return Start::failed;
            }
            failures.erase(failed);
        }
        auto [entry, first] = waiting.try_emplace(key);
        // The completion is moved away here, so a caller may still use its own only when the
        // answer was failed.
        entry->second.push_back(std::move(completion));
        return first ? Start::download : Start::wait;
    }

    void finish(const std::string& key, const LoadResult& result) {
        // The callers are taken out under the lock but called after it is released: a completion
        // may load the same image again, which would lock this non-recursive mutex a second time.
        std::vector<LoadCompletion> callers;
        {
            std::lock_guard lock(mutex);
            if (auto entry = waiting.find(key); entry != waiting.end()) {
                callers = std::move(entry->second);
                waiting.erase(entry);
            }
            // A cancelled download reaches its callers as an error but is not remembered, so the
            // next request may try at once.
            if (!result && !isCancellation(result.error())) {
                failures.insert_or_assign(key,
                                          Failure{result.error(), dispatch::clock().after(failedDownloadRetryDelay)});
            }
        }
        for (auto& caller : callers) {
            caller(result);
        }
    }
};

fnd::Error toError(CachedImageLoadingService::ImageError error) {
    return fnd::errorFromEnumeration("CachedImageLoadingService.ImageError", static_cast<long>(error));
}

std::shared_ptr<CachedImageLoadingService>
CachedImageLoadingService::create(CacheStorage cache, std::shared_ptr<AsyncTaskService> networkService) {
    return std::make_shared<CachedImageLoadingService>(std::move(cache), std::move(networkService));
}

CachedImageLoadingService::CachedImageLoadingService(CacheStorage cache,
                                                     std::shared_ptr<AsyncTaskService> networkService)
    : cache_(std::move(cache)),
      cacheQueue_(std::string(fnd::frameworkModuleName) + ".CachedImageLoadingService", dispatch::QoS::userInteractive),
      loadQueue_(dispatch::Queue::global(dispatch::QoS::userInteractive)), networkService_(std::move(networkService)),
      downloads_(std::make_shared<Downloads>()) {}

// The completion may run on the calling thread before this returns, as it does for assets, session
// files, cache hits and early errors; otherwise it runs when a download ends.
void CachedImageLoadingService::loadImage(const std::string& image, const std::shared_ptr<Session>& session,
                                          bool allowsNetwork, LoadCompletion completion) {
    if (auto asset = ui::Image::named(image)) {
        completion(asset);
        return;
    }
    if (!session) {
        completion(std::unexpected(unableToLoadCache()));
        return;
    }
    // A session file that does not decode as an image is not an error; the lookup goes on with the
    // URL.
    if (auto file = session->loadBinary(image)) {
        if (auto decoded = ui::Image::fromData(file->data)) {
            completion(decoded);
            return;
        }
    }
    auto resolved = session->resolveURL(image);
    auto url = resolved ? fnd::URL::parse(resolved->absoluteString()) : std::nullopt;
    if (!url) {
        completion(std::unexpected(unableToLoadCache()));
        return;
    }
    // The digest makes a plain file name out of a URL full of slashes, which fileFor would refuse.
    // References that resolve to the same URL text share one file and one download.
    std::string key = sha256HexDigest(fnd::dataFromString(url->absoluteString()));
    auto cached = cachedImage(key);
    if (cached) {
        completion(cached);
        return;
    }
    if (!allowsNetwork || !networkService_) {
        completion(std::unexpected(unableToLoadCache()));
        return;
    }
    std::optional<fnd::Error> failure;
    // The cache was tried first, so a remembered failure does not hide a cached image.
    switch (downloads_->join(key, completion, failure)) {
    case Downloads::Start::failed:
        completion(std::unexpected(std::move(*failure)));
        break;
    case Downloads::Start::wait:
        break;
    case Downloads::Start::download:
        // A download that ended since the look above has filled the cache.
        if (auto filled = cachedImage(key)) {
            // The completion now belongs to Downloads, and others may have joined since, so the
            // answer must go through finish.
            downloads_->finish(key, filled);
        } else {
            download(*url, key, session);
        }
        break;
    }
}

// The load can delete a damaged file, so even this lookup belongs on the cache queue.
std::shared_ptr<ui::Image> CachedImageLoadingService::cachedImage(const std::string& key) {
    return cacheQueue_.sync([&] {
        auto bytes = cache_.load<fnd::Data>(key, fnd::JSONDecoder());
        return bytes ? ui::Image::fromData(*bytes) : nullptr;
    });
}

void CachedImageLoadingService::download(const fnd::URL& url, const std::string& key,
                                         const std::shared_ptr<Session>& session) {
    auto task = URLAsyncTask<fnd::Data>::build(url, HTTPMethod::GET, std::nullopt, session, std::nullopt, {}, false,
                                               [](const fnd::Data& body) -> TaskResult<fnd::Data> { return body; });
    // The service is held weakly and Downloads strongly: if the service has gone, the body is not
    // cached but the callers still get their image.
    networkService_->perform(
        task, session, [weak = weak_from_this(), downloads = downloads_, key](TaskResult<fnd::Data> result) {
            if (!result) {
                downloads->finish(key, std::unexpected(std::move(result.error())));
                return;
            }
            // Stored before decoding: what the server sent stays until a later download replaces it.
            if (auto self = weak.lock()) {
                // Storing must come before finish. Once finish drops the key, a new caller can
                // become the downloader, and its second look at the cache would miss an image not
                // yet written. A failed store is ignored, since the image can still be delivered.
                self->cacheQueue_.sync(
                    [&] { (void)self->cache_.storeCachedValue(*result, key, true, fnd::JSONEncoder()); });
            }
            auto image = ui::Image::fromData(*result);
            // A body that is no image counts as a failure and is remembered, so the URL is not
            // fetched again until the delay has passed.
            downloads->finish(key, image ? LoadResult(image) : LoadResult(std::unexpected(unableToLoadCache())));
        });
}

std::shared_ptr<ui::Image> CachedImageLoadingService::syncLoad(const std::string& image,
                                                               const std::shared_ptr<Session>& session,
                                                               bool allowsNetwork) {
    // Shared ownership lets a late answer write here after the waiting call has timed out and
    // returned.
    struct Box {
        std::mutex mutex;
        std::shared_ptr<ui::Image> image;
    };
    auto box = std::make_shared<Box>();
    dispatch::Group group;
    group.enter();
    loadImage(image, session, allowsNetwork, [box, group](LoadResult result) {
        {
            std::lock_guard lock(box->mutex);
            // The error is lost here: callers of the blocking load see null for every failure.
            box->image = result.value_or(nullptr);
        }
        group.leave();
    });
    // The download's answer needs the main queue: waiting for it there would only hold the main thread up.
    if (!dispatch::isMainThread()) {
        // On a timeout the image is still null; the download is not cancelled and can still fill
        // the cache.
        group.wait(syncLoadTimeout);
    }
    std::lock_guard lock(box->mutex);
    return box->image;
}

rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
CachedImageLoadingService::loadPublisher(const std::string& image, const std::shared_ptr<Session>& session) {
    // With the network disallowed, loadImage answers before it returns, so this call does not wait
    // for a download.
    if (auto cached = syncLoad(image, session, false)) {
        return rx::Just<std::shared_ptr<ui::Image>, fnd::Error>(cached).eraseToAnyPublisher();
    }
    using ImageFuture = rx::Future<std::shared_ptr<ui::Image>, fnd::Error>;
    // The outer closure borrows the arguments by reference and so relies on Future running it
    // during construction; the inner one outlives this call and owns its promise.
    return ImageFuture([&](ImageFuture::Promise promise) {
               loadImage(image, session, true, [promise = std::move(promise)](LoadResult result) { promise(result); });
           })
        .eraseToAnyPublisher();
}

std::optional<rx::AnyCancellable> CachedImageLoadingService::asyncLoad(const std::string& image,
                                                                       const std::shared_ptr<Session>& session,
                                                                       Completion completion) {
    // loadPublisher itself runs on the calling thread, lookups included; only the subscription
    // moves to loadQueue_.
    return loadPublisher(image, session)
        .subscribeOn(loadQueue_)
        .receiveOn(dispatch::Queue::main())
        .sink(
            [completion](const rx::Completion<fnd::Error>& finish) {
                // A normal finish stays silent because the value closure has already delivered the
                // image; a failure is reported as null.
                if (!finish.isFinished() && completion) {
                    completion(nullptr);
                }
            },
            [completion](const std::shared_ptr<ui::Image>& loaded) {
                if (completion) {
                    completion(loaded);
                }
            });
}

void CachedImageLoadingService::removeCachedImages() {
    {
        // Only failures are cleared: downloads under way keep their callers and may store their
        // image after this removal.
        std::lock_guard lock(downloads_->mutex);
        downloads_->failures.clear();
    }
    cacheQueue_.sync([&] {
        auto names = cache_.fileManager()->contentsOfDirectory(cache_.path());
        if (!names) {
            return;
        }
        for (const auto& name : *names) {
            // A SHA-256 digest is 64 lowercase hex digits here; files with other names in the
            // directory are left alone.
            bool digest = name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
            if (digest) {
                (void)cache_.remove(name);
            }
        }
    });
}

} // namespace brivant
