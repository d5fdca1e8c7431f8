#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/CacheStorage.h"
#include "Network/ImageLoadingService.h"
#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "foundation/URL.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace brivant {

// Looks an image reference up as an asset, then as a session file, then as a URL: first in the encrypted cache (one
// file per URL, named by the SHA-256 of its text), then through the network service, whose answer is cached.
// Every caller of a URL that is downloading waits for that one download; a URL whose download failed answers its
// failure without asking again until failedDownloadRetryDelay has passed. No image is kept in memory.
class CachedImageLoadingService : public ImageLoadingService,
                                  public std::enable_shared_from_this<CachedImageLoadingService> {
public:
    enum class ImageError { UnableToLoadCache };

    // The longest a blocking load waits for its answer.
    static constexpr dispatch::Seconds syncLoadTimeout{30};
    // How long a failed download is answered from memory: a row shown again and again asks the server once.
    static constexpr dispatch::Seconds failedDownloadRetryDelay{60};

    static std::shared_ptr<CachedImageLoadingService> create(CacheStorage cache,
                                                             std::shared_ptr<AsyncTaskService> networkService);
    CachedImageLoadingService(CacheStorage cache, std::shared_ptr<AsyncTaskService> networkService);

    // Waits at most syncLoadTimeout. Downloads answer on the main queue, so on the main thread the call does not
    // wait for one: it answers at once from the asset, the session or the cache, and a download it starts only fills
    // the cache.
    virtual std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session,
                                                bool allowsNetwork);
    std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session) override {
        return syncLoad(image, session, true);
    }
    // Subscribes on the global user-interactive queue and delivers on the main queue; without a completion the
    // image is only cached.
    std::optional<rx::AnyCancellable> asyncLoad(const std::string& image, const std::shared_ptr<Session>& session,
                                                Completion completion) override;
    // A cached image is emitted at once; otherwise the download starts now, not on subscription. Fails with
    // UnableToLoadCache, or with the network service's own error when the download fails.
    rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
    loadPublisher(const std::string& image, const std::shared_ptr<Session>& session) override;

    const CacheStorage& cache() const { return cache_; }
    // Deletes every cached image (the files named by a digest in the cache's directory), on the cache's queue, and
    // forgets the failed downloads.
    void removeCachedImages();

private:
    using LoadResult = std::expected<std::shared_ptr<ui::Image>, fnd::Error>;
    using LoadCompletion = std::function<void(LoadResult)>;

    void loadImage(const std::string& image, const std::shared_ptr<Session>& session, bool allowsNetwork,
                   LoadCompletion completion);
    // Bytes that are no image count as a miss.
    std::shared_ptr<ui::Image> cachedImage(const std::string& key);
    // Answers every caller waiting for the key.
    void download(const fnd::URL& url, const std::string& key, const std::shared_ptr<Session>& session);

    // The downloads under way and the failures remembered, by cache key; shared with the downloads' answers, which
    // may come after the service has gone.
    struct Downloads;

    CacheStorage cache_;
    dispatch::Queue cacheQueue_;
    dispatch::Queue loadQueue_;
    std::shared_ptr<AsyncTaskService> networkService_;
    std::shared_ptr<Downloads> downloads_;
};

// Domain "BrivantCore.CachedImageLoadingService.ImageError", the case's position as code.
fnd::Error toError(CachedImageLoadingService::ImageError error);

} // namespace brivant
