/*
 * Runs the image loading service against a loopback HTTP server, a cache in a temporary directory
 * and a session with fake file providers. The sources hold pictures of different widths, so a
 * loaded width tells which source answered, and the server's request count tells whether the
 * network was used. Downloads answer on the main queue, so blocking loads run on a worker thread
 * while the test thread serves that queue; publishers and callbacks are awaited by serving it
 * until their outcome lands.
 */
#include "Network/CachedImageLoadingService.h"

#include "Network/HexDigest.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/ResponseHelpers.h"
#include "Network/URLAsyncTask.h"
#include "Session/SessionFakes.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "net/URLSession.h"
#include "security/InMemoryKeychain.h"
#include "support/HeldAnswer.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using brivant::AnyTaskCompletion;
using brivant::AnyURLAsyncTask;
using brivant::AsyncTask;
using brivant::CachedImageLoadingService;
using brivant::Session;

namespace {
// The limit handed to each runMainUntil wait. The waits are for a condition, so this bounds a
// failing test and does not pace a passing one.
constexpr auto downloadPatience = 20s;

// A PNG of one colour; the loaders are told apart by the size of what they answer.
fnd::Data png(int side) {
    // Every byte is 0xff, which is opaque white in RGBA. A side of 3 takes 3 * 3 * 4 = 36 bytes,
    // in rows of 12. The product is computed as int before the cast, so the side has to stay
    // small.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side * 4), 0xff);
    return ui::Image::create(
               ui::Bitmap::fromRGBA(side, side, pixels.data(), static_cast<std::size_t>(side) * 4).value())
        ->pngData()
        .value();
}

// Each call makes a URL session of its own, so a second service shares no connection with the
// first.
std::shared_ptr<brivant::NetworkAsyncTaskService> networkService() {
    return std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());
}

// Null counts as width 0, which no test picture has, so a failed load shows up as a wrong width
// instead of a null dereference.
double widthOf(const std::shared_ptr<ui::Image>& image) {
    return image ? image->size().width : 0;
}

// Members are built in the order they are declared and destroyed in reverse. The file manager
// needs the directory, the cache needs the file manager, and the service needs the cache and the
// network, so moving one changes what exists when the next is built.
class CachedImageLoadingServiceTest : public ::testing::Test {
protected:
    // Outlives the services, so that their URL sessions close before it stops.
    testsupport::LoopbackServer server;
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path() / "container");
    // The keychain is in memory, so what the crypto manager keeps there ends with the fixture. A
    // test that plays a restart therefore reuses this cache object and does not build another.
    brivant::CacheStorage cache{files->cachesDirectory(), files,
                                brivant::CryptoManager("AppCryptor", std::make_shared<sec::InMemoryKeychain>())};
    std::shared_ptr<brivant::NetworkAsyncTaskService> network = networkService();
    std::shared_ptr<CachedImageLoadingService> service = CachedImageLoadingService::create(cache, network);
    std::shared_ptr<Session> session = testsupport::makeSession(files);
    // Read while the fixture is constructed, which is before SetUp swaps the main bundle, so
    // TearDown has the right one to put back.
    std::shared_ptr<fnd::Bundle> previousMain = fnd::Bundle::main();

    // Lays out one reference for each way a load can go: an asset of width 1, a download of width
    // 3, a 200 answer whose body is no image, and a 404. The logo is on disk before the bundle
    // over its directory is made.
    void SetUp() override {
        fs::create_directories(directory.path() / "App");
        ASSERT_TRUE(files->createFile(directory.path() / "App" / "logo.png", png(1)));
        fnd::Bundle::setMain(fnd::Bundle::create(directory.path() / "App"));
        server.route("GET", "/images/a.png",
                     testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, text(png(3))});
        server.route("GET", "/images/text", testsupport::LoopbackResponse{200, {}, "hello"});
        server.route("GET", "/images/missing", testsupport::LoopbackResponse{404, {}, ""});
    }
    // The main bundle is shared by the whole process, so later tests would otherwise look for
    // assets in a directory that is gone.
    void TearDown() override { fnd::Bundle::setMain(previousMain); }

    static std::string text(const fnd::Data& bytes) { return fnd::stringFromData(bytes); }
    // Works out the expected path apart from the service: the hex SHA-256 of the URL text,
    // directly under the caches directory. The file name alone doubles as the key for cache.load.
    fs::path cacheFile(const std::string& url) const {
        return files->cachesDirectory() / brivant::sha256HexDigest(fnd::dataFromString(url));
    }

    // The blocking load as the definition readers use it: on a background thread, with the main queue served.
    std::shared_ptr<ui::Image> loadOffMain(const std::string& reference) {
        // A reference of its own keeps the service alive for the length of the load.
        auto loader = service;
        std::atomic<bool> done = false;
        std::shared_ptr<ui::Image> image;
        std::thread worker([&] {
            image = loader->syncLoad(reference, session);
            // Set after the image is written. The image itself needs no lock, because it is read
            // only after the join.
            done = true;
        });
        // A timeout is recorded but does not leave the function: destroying a thread that is still
        // joinable would terminate the process. The join then waits for syncLoad to return by
        // itself.
        EXPECT_TRUE(dispatch::runMainUntil([&] { return done.load(); }, downloadPatience));
        worker.join();
        return image;
    }

    using Outcome = std::optional<std::expected<std::shared_ptr<ui::Image>, fnd::Error>>;

    // Subscribes to the publisher, which has started its load already; the image or the error lands in `outcome`.
    rx::AnyCancellable subscribe(const std::string& reference, Outcome& outcome) {
        // Both closures hold a reference to the outcome, so it must outlive the subscription;
        // declare it first.
        return service->loadPublisher(reference, session)
            .sink(
                [&outcome](const rx::Completion<fnd::Error>& finish) {
                    // A normal finish carries no failure and must leave the delivered image in
                    // place.
                    if (finish.failure) {
                        outcome = std::unexpected(*finish.failure);
                    }
                },
                [&outcome](const std::shared_ptr<ui::Image>& image) { outcome = image; });
    }

    // What the publisher delivers: the image, or the error.
    std::expected<std::shared_ptr<ui::Image>, fnd::Error> published(const std::string& reference) {
        Outcome outcome;
        auto subscription = subscribe(reference, outcome);
        EXPECT_TRUE(dispatch::runMainUntil([&] { return outcome.has_value(); }, downloadPatience));
        // A timeout turns into an error of a domain the service does not use, so checks on the
        // domain fail as well.
        return outcome.value_or(std::unexpected(fnd::Error("NoAnswer", 0)));
    }
};

TEST_F(CachedImageLoadingServiceTest, EachSourceIsTriedInOrder) {
    auto photo = testsupport::fileAt(directory.path() / "photo.png", "image/png", "file", text(png(2)));
    auto note = testsupport::fileAt(directory.path() / "note.txt", "text/plain", "file", "not an image");
    session->appendProvider(std::make_shared<testsupport::FilesResult>("photo", std::vector{photo}), "photo");
    session->appendProvider(std::make_shared<testsupport::FilesResult>("note", std::vector{note}), "note");

    EXPECT_EQ(widthOf(loadOffMain("logo")), 1) << "the asset";
    EXPECT_EQ(widthOf(loadOffMain("{photo.file}")), 2) << "the session file";
    // The asset and the session file were both found without a request, so the server is only
    // reached once the local sources have nothing.
    EXPECT_EQ(server.requestCount(), 0u);

    std::string url = server.url("/images/a.png");
    EXPECT_EQ(widthOf(loadOffMain(url)), 3) << "the download";
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(files->fileExists(cacheFile(url)));
    EXPECT_EQ(cacheFile(url).filename().string().size(), 64u);
    // Compares with the PNG bytes the server sent, which shows that the cache keeps the body and
    // not a re-encoded picture.
    EXPECT_EQ(cache.load<fnd::Data>(cacheFile(url).filename().string()), png(3)) << "the bytes as they came";
    EXPECT_EQ(widthOf(loadOffMain(url)), 3) << "the cache";
    // Still the one request from the download, so the second load was answered from the cache.
    EXPECT_EQ(server.requestCount(), 1u);

    // A session file that is no image passes on; the reference then names no URL.
    EXPECT_EQ(loadOffMain("{note.file}"), nullptr);
    EXPECT_EQ(loadOffMain("{nothing.here}"), nullptr);
}

TEST_F(CachedImageLoadingServiceTest, CachedImageLoadsWithTheServerStopped) {
    std::string url = server.url("/images/a.png");
    ASSERT_EQ(widthOf(loadOffMain(url)), 3);
    // A new service over the same cache, as after a restart; the old one's connection goes with it.
    service = CachedImageLoadingService::create(cache, networkService());
    // The fixture holds a reference to the old network service too. Both it and the old image
    // service have to go before the server stops.
    network.reset();
    server.stop();

    EXPECT_EQ(widthOf(loadOffMain(url)), 3);
    // With false as the last argument the network is ruled out. This call also runs on the test
    // thread with nobody serving the main queue, so the cache has to answer by itself.
    EXPECT_EQ(widthOf(service->syncLoad(url, session, false)), 3);
    auto emitted = published(url);
    ASSERT_TRUE(emitted);
    EXPECT_EQ(widthOf(*emitted), 3);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(CachedImageLoadingServiceTest, BodyThatIsNoImageAnswersTheImageError) {
    std::string url = server.url("/images/text");
    EXPECT_EQ(loadOffMain(url), nullptr);
    // The bytes are cached all the same, until a later download replaces them.
    EXPECT_EQ(cache.load<fnd::Data>(cacheFile(url).filename().string()), fnd::dataFromString("hello"));

    // The blocking load reports a failure only as null; the publisher for the same URL carries the
    // error.
    auto failed = published(url);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain(), "BrivantCore.CachedImageLoadingService.ImageError");
    EXPECT_EQ(failed.error(), toError(CachedImageLoadingService::ImageError::UnableToLoadCache));
    EXPECT_TRUE(files->fileExists(cacheFile(url))) << "bytes that are no image are a miss, not a damaged file";
}

TEST_F(CachedImageLoadingServiceTest, FailedDownloadAnswersTheNetworkErrorAndCachesNothing) {
    std::string url = server.url("/images/missing");
    auto failed = published(url);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain(), fnd::URLError::domain);
    // The HTTP status becomes the code of the URL error.
    EXPECT_EQ(failed.error().code(), 404);
    EXPECT_FALSE(files->fileExists(cacheFile(url)));
    EXPECT_EQ(loadOffMain(url), nullptr);

    // This reference matches no session value and is no URL, so no download is tried and the error
    // is the cache one, not a network one.
    auto nothing = published("{no.url}");
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), toError(CachedImageLoadingService::ImageError::UnableToLoadCache));
    EXPECT_EQ(service->syncLoad(url, session, false), nullptr) << "a miss without network answers at once";
}

TEST_F(CachedImageLoadingServiceTest, AsyncLoadDeliversOnTheMainQueueAndCachesWithoutACompletion) {
    std::string url = server.url("/images/a.png");
    auto onlyCached = service->asyncLoad(url, session, nullptr);
    ASSERT_TRUE(onlyCached.has_value());
    // Without a completion nothing reports the end of the load, so the cache file appearing is the
    // signal.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return files->fileExists(cacheFile(url)); }, downloadPatience));

    // The outer optional tells "not called yet" from "called with null", which the failing load
    // below depends on.
    std::optional<std::shared_ptr<ui::Image>> delivered;
    bool onMain = false;
    auto loading = service->asyncLoad(url, session, [&](std::shared_ptr<ui::Image> image) {
        onMain = dispatch::isMainThread();
        delivered = std::move(image);
    });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return delivered.has_value(); }, downloadPatience));
    EXPECT_EQ(widthOf(*delivered), 3);
    EXPECT_TRUE(onMain);

    std::optional<std::shared_ptr<ui::Image>> failed;
    auto failing = service->asyncLoad(server.url("/images/missing"), session,
                                      [&](std::shared_ptr<ui::Image> image) { failed = std::move(image); });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return failed.has_value(); }, downloadPatience));
    EXPECT_EQ(*failed, nullptr);
    // One request for a.png and one for the missing picture: the second load of a.png came from
    // the cache.
    EXPECT_EQ(server.requestCount(), 2u);
}

// Rows that show one picture ask for it while it downloads: the server is asked once and every row still waiting
// gets the picture, also when another row has stopped waiting.
TEST_F(CachedImageLoadingServiceTest, CallersOfAURLThatIsDownloadingShareTheOneDownload) {
    testsupport::HeldAnswer held(testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, text(png(4))});
    server.route("GET", "/images/shared.png", held.handler());
    std::string url = server.url("/images/shared.png");

    // A publisher starts its load when it is made, so these three have joined before the answer is let go.
    Outcome first, second, leaving;
    auto firstRow = subscribe(url, first);
    auto secondRow = subscribe(url, second);
    auto leavingRow = subscribe(url, leaving);
    std::optional<std::shared_ptr<ui::Image>> callback;
    auto callbackRow = service->asyncLoad(url, session, [&](std::shared_ptr<ui::Image> image) { callback = image; });
    // Waits until the request has reached the server, so the download is under way, and held
    // there, when one row leaves.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return server.requestCount() == 1; }, downloadPatience));
    leavingRow.cancel();
    held.release();

    // Tests only that each outcome has arrived; whether it is an image is checked below.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return first && second && callback; }, downloadPatience));
    for (const auto* outcome : {&first, &second}) {
        ASSERT_TRUE(outcome->value());
        EXPECT_EQ(widthOf(*outcome->value()), 4);
    }
    EXPECT_EQ(widthOf(*callback), 4);
    // Neither an image nor an error may reach a subscriber after it cancelled.
    EXPECT_FALSE(leaving.has_value());
    EXPECT_EQ(server.requestCount(), 1u);
}

// A picture that failed is answered its failure each time its row shows again, without asking the server, until
// the retry delay has passed or the cached images are removed.
TEST_F(CachedImageLoadingServiceTest, AFailedPictureIsAskedForOnceUntilItsRetryDelayHasPassed) {
    // Declared before the override, so the override is gone before the clock it points to. The
    // service was built earlier, in the fixture, so it has to read the clock at each load for the
    // advances to count.
    dispatch::ManualClock clock;
    dispatch::ClockOverride use(clock);
    struct Case {
        const char* path;
        fnd::Error error;
    };
    const Case cases[] = {
        {"/images/missing", fnd::URLError::make(404)},
        {"/images/text", toError(CachedImageLoadingService::ImageError::UnableToLoadCache)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string url = server.url(c.path);
        // Counts by path because both cases share one server, whose total would mix them.
        auto asked = [&] {
            std::size_t count = 0;
            for (const auto& request : server.requests()) {
                count += request.path == c.path;
            }
            return count;
        };
        for (int showing = 0; showing < 3; ++showing) {
            auto failed = published(url);
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error().domain(), c.error.domain());
            EXPECT_EQ(failed.error().code(), c.error.code());
        }
        std::optional<std::shared_ptr<ui::Image>> shown;
        // The callback form is answered from the same remembered failure as the publisher, so the
        // count stays at 1.
        auto row = service->asyncLoad(url, session, [&](std::shared_ptr<ui::Image> image) { shown = image; });
        ASSERT_TRUE(dispatch::runMainUntil([&] { return shown.has_value(); }, downloadPatience));
        EXPECT_EQ(*shown, nullptr);
        EXPECT_EQ(asked(), 1u);

        // One second short of the delay the failure still stands. The next advance lands exactly
        // on the delay, which is already enough to ask again; it also shows that asking in between
        // did not restart the delay.
        clock.advance(CachedImageLoadingService::failedDownloadRetryDelay - dispatch::Seconds(1));
        EXPECT_FALSE(published(url));
        EXPECT_EQ(asked(), 1u);
        clock.advance(dispatch::Seconds(1));
        EXPECT_FALSE(published(url));
        EXPECT_EQ(asked(), 2u);

        // The second failure has just begun a new delay and the clock has not moved, so only the
        // removal can explain the third request.
        service->removeCachedImages();
        EXPECT_FALSE(published(url));
        EXPECT_EQ(asked(), 3u);
    }
}

// A download answers on the main queue, so a blocking load there could only time out: it answers at once instead,
// and the download still fills the cache.
TEST_F(CachedImageLoadingServiceTest, BlockingLoadOnTheMainThreadDoesNotWaitForTheNetwork) {
    std::string url = server.url("/images/a.png");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(service->syncLoad(url, session), nullptr);
    // A loose bound: it only has to tell an immediate answer from one that waited for a time
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Serving the main queue now lets the download that the blocking call started finish and write
    // its file.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return files->fileExists(cacheFile(url)); }, downloadPatience));
    EXPECT_EQ(widthOf(service->syncLoad(url, session)), 3);
}

} // namespace
