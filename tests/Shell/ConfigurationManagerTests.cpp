/*
 * Drives AppConfigurationManager through its three sources of a definition, a file, the sealed
 * cache and a server, with a loopback server and a temporary container in place of the real ones.
 * A shared fixture builds the manager from hand-made parts, and the loads report to completions
 * that append to a vector while the test runs the main loop until enough answers are there. Loads
 * of different kinds meet at one cache file, so several tests depend on when its write happens:
 * they await it, hold it back or make it impossible. Building a configuration leaves the session's
 * environment alone until commit is called on it.
 */
#include "Shell/AppConfigurationManager.h"

#include "Configuration/FakeImageLoadingService.h"
#include "Network/AuthenticationService.h"
#include "Network/AuthenticationTaskInterceptor.h"
#include "Network/CachedImageLoadingService.h"
#include "Network/UploadQueue/UploadQueueFixture.h"
#include "Shell/EventService.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/TestPlugin.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using brivant::AppConfigurationManager;
using brivant::ConfigurationLoaderError;
using Answer = std::expected<brivant::AppConfiguration, fnd::Error>;

namespace {

// A definition of one workflow of one "note" step, on the given server.
std::string managerDefinition(const std::string& serverURL, const std::string& name = "Harbour") {
    // The server address is the part the tests compare later: after a commit it becomes the
    // session's environment. The name tells two downloads apart where a test serves more than one
    // definition.
    return fnd::Json{{"id", 12},
                     {"name", name},
                     {"navigationStyle", "list"},
                     {"servers", {{{"id", 1}, {"url", serverURL}}}},
                     {"workflows",
                      {{{"id", 7},
                        {"identifier", "rounds"},
                        {"steps", {{{"type", "note"}, {"identifier", "a"}, {"uuid", "u-a"}, {"text", "Hi"}}}}}}}}
        .dump();
}

// Plays both roles makeDefault can be given, so one object can be passed as the delegator, as the
// queue provider, or as both.
class AppDelegateStandIn final : public brivant::AppEventDelegator, public brivant::QueueControllerProvider {
public:
    // Left null until makeDefault sets it, which shows whether the object was used as the
    // delegator.
    std::shared_ptr<brivant::AppEventDelegate> delegate;
    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService> queue;

    std::shared_ptr<brivant::AppEventDelegate> eventDelegate() const override { return delegate; }
    void setEventDelegate(std::shared_ptr<brivant::AppEventDelegate> given) override { delegate = std::move(given); }
    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService> queueController() const override { return queue; }
};

// The container's files, with the definition cache's writes held until released, as on a slow disk.
class HeldCacheWrites final : public fnd::FileManager {
public:
    using FileManager::FileManager;
    // Setting this lets the held write go on, and later ones pass without waiting, because the
    // shared future made from it stays ready. It can be set only once.
    std::promise<void> release;
    // Atomic because the test polls it from its own thread while the write may run on another.
    std::atomic<int> entered = 0;

    std::expected<void, fnd::Error> createFile(const Path& path, const fnd::Data& contents,
                                               fnd::FileProtection protection) override {
        // Only the cache file is held; other files are written at once. The count goes up before
        // the wait, so a test can tell that a write has arrived and is being held. The wait ends
        // after 20 seconds even if nothing releases it, and the write then goes through.
        if (path.filename() == ".env") {
            ++entered;
            held_.wait_for(std::chrono::seconds(20));
        }
        return FileManager::createFile(path, contents, protection);
    }

private:
    // Initialised from release, so it has to stay declared after it. The future is shared because
    // createFile may wait on it more than once, which a plain future's get_future could not serve.
    std::shared_future<void> held_ = release.get_future().share();
};

// Both suites are aliases of this fixture, so their tests share its set-up and differ only in the
// suite name they report. The members are built before the constructor's body runs and destroyed
// after the destructor's.
class ManagerTestBase : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the files stay in place while the other members go.
    testsupport::TemporaryContainer container;
    testsupport::LoopbackServer server;
    std::shared_ptr<uploadqueue::TokenStore> tokens = std::make_shared<uploadqueue::TokenStore>();
    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    std::shared_ptr<brivant::EventServiceImplementation> events = std::make_shared<brivant::EventServiceImplementation>(
        fnd::NotificationCenter::create(),
        std::make_shared<brivant::ApplicationAPNSRegister>(ui::Application::shared()));

    ManagerTestBase() {
        // These two are process-wide, so each test installs a fresh pair and the destructor takes
        // them out again; otherwise keys stored by one test would be found by the next.
        sec::Keychain::setShared(std::make_shared<sec::InMemoryKeychain>());
        sec::CredentialStateProvider::setShared(std::make_shared<sec::ScriptedCredentialStateProvider>());
    }
    ~ManagerTestBase() override {
        // Callbacks still queued on the main loop run here, while the fixture's members and the
        // shared keychain exist. Clearing the shared objects first would let a late callback find
        // them gone.
        dispatch::drainMain();
        sec::Keychain::setShared(nullptr);
        sec::CredentialStateProvider::setShared(nullptr);
    }

    // The plugin and the error type are each listed twice on purpose of the counts checked later:
    // a list that keeps repeats and one that merges them give different sizes.
    brivant::AppConfigurationDependencies dependencies() const {
        return {"app.test",
                {plugin, plugin},
                fnd::FileManager::defaultManager(),
                tokens,
                events,
                {},
                nullptr,
                {brivant::ResponseErrorType::of<brivant::SimpleResponseError>(),
                 brivant::ResponseErrorType::of<brivant::SimpleResponseError>()}};
    }

    // Builds a manager from explicit parts instead of a dependency bundle. Managers made with the
    // same key label can open each other's cache, and one with another label cannot. The default
    // file manager is looked up at each call, so it is the one in force once the container exists.
    std::shared_ptr<AppConfigurationManager>
    manager(std::optional<std::string> keyLabel = "Tests",
            std::shared_ptr<fnd::FileManager> files = fnd::FileManager::defaultManager()) const {
        AppConfigurationManager::Parts parts;
        parts.session = testsupport::makeSession(std::move(files));
        parts.credentialStore = tokens;
        parts.eventService = events;
        parts.plugins = {plugin};
        // The download service reads the same token store as the manager, so the token a request
        // carries is the one the fixture holds. The image side reuses this service.
        parts.configLoadingNetworkService =
            AppConfigurationManager::makeNetworkService(parts.plugins, tokens, net::URLSession::create());
        parts.imageNetworkService = parts.configLoadingNetworkService;
        parts.responseErrorTypes = {};
        parts.outputDirectory = container.manager()->temporaryDirectory().string();
        parts.imageLoadingService = std::make_shared<brivant::testing::FakeImageLoadingService>();
        parts.keyLabel = std::move(keyLabel);
        return AppConfigurationManager::create(std::move(parts));
    }

    // The completion owns a share of the vector, so an answer that comes late still has somewhere
    // to go. Nothing guards the vector, which relies on the answers coming through the main loop
    // that waitFor runs on the test's thread.
    static brivant::AppConfigurationManager::Completion recorder(const std::shared_ptr<std::vector<Answer>>& answers) {
        return [answers](Answer answer) { answers->push_back(std::move(answer)); };
    }

    // The count is the total in the vector, not the number of new answers: after one earlier
    // answer, a second load is awaited with 2. It returns false after 20 seconds. As it stops once
    // enough have come, a surplus answer shows only after a further drain.
    static bool waitFor(const std::shared_ptr<std::vector<Answer>>& answers, std::size_t count = 1) {
        return dispatch::runMainUntil([&] { return answers->size() >= count; }, dispatch::Seconds(20));
    }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. A file of the same name is replaced.
    std::filesystem::path writeFile(const std::string& name, const std::string& text) const {
        auto path = container.root() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The name must match the one HeldCacheWrites holds back and the one the sealing test loads
    // from the cache storage.
    std::filesystem::path cacheFile() const { return container.manager()->documentsDirectory() / ".env"; }
};

using ConfigurationManager = ManagerTestBase;
using ConfigurationLoading = ManagerTestBase;

TEST_F(ConfigurationManager, TheDefaultBundleHoldsTheSignInServiceOneErrorTypeAndTheProvidersQueue) {
    // With neither a delegator nor a queue provider the bundle still makes its own credential
    // store and event service; only the queue stays null.
    auto plain = brivant::AppConfigurationDependencies::makeDefault("app.test", {plugin}, nullptr, nullptr);
    EXPECT_EQ(plain.appId, "app.test");
    EXPECT_EQ(plain.plugins, (std::vector<std::shared_ptr<const brivant::Plugin>>{plugin}));
    ASSERT_EQ(plain.asyncServices.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::AuthenticationService>(plain.asyncServices[0]), nullptr);
    EXPECT_EQ(plain.responseErrorTypes.size(), 1u);
    EXPECT_NE(plain.credentialStore, nullptr);
    EXPECT_NE(plain.eventService, nullptr);
    EXPECT_EQ(plain.queueController, nullptr);

    // Passed as the provider alone, and with no queue yet: its event delegate stays unset, and the
    // bundle takes over the null queue.
    auto delegate = std::make_shared<AppDelegateStandIn>();
    auto none = brivant::AppConfigurationDependencies::makeDefault("app.test", {}, nullptr, delegate);
    EXPECT_EQ(delegate->delegate, nullptr);
    EXPECT_EQ(none.queueController, nullptr);

    // Now in both roles: the bundle's event service becomes its delegate, and its queue becomes
    // the bundle's.
    delegate->queue = brivant::QueueControllerNetworkAsyncTaskService::create();
    auto full = brivant::AppConfigurationDependencies::makeDefault("app.test", {}, delegate, delegate);
    EXPECT_EQ(delegate->delegate, full.eventService);
    EXPECT_EQ(full.queueController, delegate->queue);
}

TEST_F(ConfigurationManager, ServicesInterceptorsFactoriesAndCachesFromTheBundle) {
    plugin->interceptor = std::make_shared<brivant::AsyncTaskInterceptor>();
    auto given = dependencies();
    // With no store given, create has to make one, which the bearer interceptor must then share.
    given.credentialStore = nullptr;
    auto made = AppConfigurationManager::create(given, net::URLSession::create(), net::URLSession::create());

    ASSERT_NE(made->credentialStore(), nullptr);
    EXPECT_NE(made->credentialStore(), tokens);
    auto downloads =
        std::dynamic_pointer_cast<brivant::InterceptedNetworkAsyncTaskService>(made->configLoadingNetworkService());
    ASSERT_NE(downloads, nullptr);
    // Three interceptors are there without plugins, as the last check of this test shows, and each
    // of the two entries of the same plugin adds one: 3 + 2 = 5. The plugin's therefore start at
    // index 3.
    ASSERT_EQ(downloads->interceptors().size(), 5u);
    auto bearer = std::dynamic_pointer_cast<brivant::AuthenticationTaskInterceptor>(downloads->interceptors()[0]);
    ASSERT_NE(bearer, nullptr);
    // If the interceptor held another store than the manager, a token saved after signing in would
    // not reach the downloads.
    EXPECT_EQ(bearer->credentialStore(), made->credentialStore());
    EXPECT_EQ(downloads->interceptors()[3], plugin->interceptor);
    // The type given twice counts once in the download service, while the manager's own list keeps
    // both entries.
    EXPECT_EQ(downloads->responseErrorsTypes().size(), 1u);
    EXPECT_EQ(made->responseErrorTypes().size(), 2u);

    ASSERT_EQ(made->factories().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<const brivant::BVStepFactory>(made->factories()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<const brivant::PollarisStepFactory>(made->factories()[1]), nullptr);

    auto images = std::dynamic_pointer_cast<brivant::CachedImageLoadingService>(made->imageLoadingService());
    ASSERT_NE(images, nullptr);
    // The two caches lie in different directories, definitions in documents and images in caches,
    // but their cryptors carry the same label.
    EXPECT_EQ(made->cacheStorage().path(), made->session()->fileManager()->documentsDirectory());
    EXPECT_EQ(images->cache().path(), made->session()->fileManager()->cachesDirectory());
    EXPECT_EQ(images->cache().cryptor().label(), made->cacheStorage().cryptor().label());
    // Creating a manager also makes its session's file manager the process-wide shared one.
    EXPECT_EQ(fnd::FileManager::shared(), made->session()->fileManager());
    EXPECT_EQ(made->session()->environment(), std::nullopt);
    EXPECT_EQ(made->session()->preferredLanguage(), std::nullopt);

    // Parts without a key label fall back to "AppCryptor".
    AppConfigurationManager::Parts parts;
    parts.session = made->session();
    parts.configLoadingNetworkService = made->configLoadingNetworkService();
    parts.bundle = fnd::Bundle::create(container.root());
    EXPECT_EQ(AppConfigurationManager::create(parts)->cacheStorage().cryptor().label(), "AppCryptor");

    plugin->interceptor = nullptr;
    EXPECT_EQ(AppConfigurationManager::makeNetworkService({}, tokens, net::URLSession::create())->interceptors().size(),
              3u);
}

TEST_F(ConfigurationLoading, AFileLoadSealsTheCacheAndACacheLoadBuildsTheSameAppUncommitted) {
    auto loader = manager();
    auto answers = std::make_shared<std::vector<Answer>>();
    loader->loadFromFile(writeFile("app.json", managerDefinition(server.url("/"))).string(), 1, dispatch::Queue::main(),
                         recorder(answers));
    ASSERT_TRUE(waitFor(answers));
    ASSERT_TRUE(answers->at(0).has_value()) << answers->at(0).error().localizedDescription();
    // An answer is only a built configuration; the session still has no environment until the
    // commit at the end of this test.
    EXPECT_FALSE(answers->at(0)->isCommitted());
    EXPECT_EQ(loader->session()->environment(), std::nullopt);

    // The answer comes before the cache is on disk, so looking for the file without this wait
    // would be a race.
    AppConfigurationManager::awaitCacheWrites();
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));
    // The mask keeps all nine permission bits, so the comparison demands exactly 0600: any access
    // for the group or others fails it.
    EXPECT_EQ(std::filesystem::status(cacheFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto sealed = container.manager()->contents(cacheFile());
    // The size of the sealed file is checked against a fresh encoding of what it decodes to, so
    // encoding the loaded definition must give the same length as the bytes that were sealed.
    auto plain = fnd::JSONEncoder().encode(loader->cacheStorage().load<brivant::AppData>(".env").value());
    ASSERT_TRUE(sealed && plain);
    // Sealing adds 12 + 16 = 28 bytes: a definition of 300 encoded bytes takes 328 on disk.
    EXPECT_EQ(sealed->size(), 12 + plain->size() + 16);

    // With the source file gone, the second answer can come only from the cache.
    std::filesystem::remove(container.root() / "app.json");
    loader->loadFromCache(dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers, 2));
    ASSERT_TRUE(answers->at(1).has_value());
    EXPECT_EQ(answers->at(1)->name, "Harbour");
    EXPECT_EQ(answers->at(1)->workflows.size(), 1u);
    EXPECT_EQ(answers->at(1)->workflows[0]->dependencies().services->networkService() != nullptr, true);
    // The commit is what makes the definition's server the session's environment.
    answers->at(1)->commit();
    EXPECT_EQ(loader->session()->environment(), testsupport::server(server.url("/")));
}

// The cache is written beside the build and the first screen: a file load answers without waiting for the disk, a
// cache load waits for the writes before it, and a download (whose write may fail it) answers once its write is done.
TEST_F(ConfigurationLoading, FileLoadsAnswerBeforeTheirCacheWriteThatCacheLoadsAndDownloadsWaitFor) {
    auto files = std::make_shared<HeldCacheWrites>(fnd::FileManager::containerRoot());
    auto loader = manager("Tests", files);
    auto answers = std::make_shared<std::vector<Answer>>();
    auto cacheWasWritten = std::make_shared<std::vector<bool>>();
    // Notes whether the cache file exists at the moment of each answer. The note is pushed before
    // the answer, so once waitFor sees an answer its note is there too.
    auto noting = [answers, cacheWasWritten, file = cacheFile()](Answer answer) {
        cacheWasWritten->push_back(std::filesystem::exists(file));
        answers->push_back(std::move(answer));
    };
    server.route("GET", "/app.json", testsupport::LoopbackResponse{200, {}, managerDefinition(server.url("/"))});

    loader->loadFromFile(writeFile("app.json", managerDefinition(server.url("/"))).string(), 1, dispatch::Queue::main(),
                         noting);
    ASSERT_TRUE(waitFor(answers));
    ASSERT_TRUE(answers->at(0).has_value()) << answers->at(0).error().localizedDescription();
    // The answer alone does not show that the write has begun. Waiting for it to enter createFile
    // makes sure that the cache load below comes behind a write under way.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return files->entered == 1; }, dispatch::Seconds(20)));

    // Another manager's cache load reads only behind the held write.
    auto reader = manager("Tests");
    // It has the writer's key label, so it can open the cache, but an ordinary file manager, so
    // nothing in it is held: only the order of writes and reads can delay it.
    reader->loadFromCache(dispatch::Queue::main(), noting);
    // No second answer within half a second counts as waiting.
    EXPECT_FALSE(dispatch::runMainUntil([&] { return answers->size() > 1; }, dispatch::Seconds(0.5)));
    files->release.set_value();
    ASSERT_TRUE(waitFor(answers, 2));
    ASSERT_TRUE(answers->at(1).has_value()) << answers->at(1).error().localizedDescription();
    EXPECT_EQ(answers->at(1)->name, "Harbour");

    // Removing the first load's cache means that the download's note can be true only through its
    // own write, which the earlier release lets through at once.
    std::filesystem::remove(cacheFile());
    loader->loadFromServer(server.url("/app.json"), 1, noting);
    ASSERT_TRUE(waitFor(answers, 3));
    ASSERT_TRUE(answers->at(2).has_value()) << answers->at(2).error().localizedDescription();
    // In order: the file load answered with no cache written, the cache load after the held write,
    // and the download after its own.
    EXPECT_EQ(*cacheWasWritten, (std::vector<bool>{false, true, true}));
}

TEST_F(ConfigurationLoading, UnreadableSourcesFailWithTheirErrors) {
    auto loader = manager();
    auto answers = std::make_shared<std::vector<Answer>>();
    // Valid JSON whose top level is an array, not an object, is refused as a bad server response
    // even though it comes from a file.
    loader->loadFromFile(writeFile("array.json", "[1, 2]").string(), 1, dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers));
    ASSERT_FALSE(answers->at(0).has_value());
    EXPECT_EQ(answers->at(0).error(), fnd::URLError::make(fnd::URLError::badServerResponse));

    loader->loadFromFile((container.root() / "missing.json").string(), 1, dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers, 2));
    EXPECT_EQ(answers->at(1).error(), brivant::toError(ConfigurationLoaderError::fileDataNotAvailable));
    EXPECT_EQ(answers->at(1).error().code(), 1);

    // Neither failed load has left a cache behind, so there is nothing to read.
    loader->loadFromCache(dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers, 3));
    EXPECT_EQ(answers->at(2).error(), brivant::toError(ConfigurationLoaderError::localDataNotAvailable));
}

TEST_F(ConfigurationLoading, ACacheSealedUnderAnotherLabelOrTruncatedIsRemoved) {
    auto answers = std::make_shared<std::vector<Answer>>();
    auto loader = manager("First");
    loader->loadFromFile(writeFile("app.json", managerDefinition(server.url("/"))).string(), 1, dispatch::Queue::main(),
                         recorder(answers));
    ASSERT_TRUE(waitFor(answers));
    AppConfigurationManager::awaitCacheWrites();
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));
    // Copied now, because the failed load below deletes the file.
    auto sealed = container.manager()->contents(cacheFile()).value();

    // A different label means a different key, so the cache cannot be opened. That is reported
    // like a missing cache, and the file is deleted.
    auto other = manager("Second");
    other->loadFromCache(dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers, 2));
    EXPECT_EQ(answers->at(1).error(), brivant::toError(ConfigurationLoaderError::localDataNotAvailable));
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));

    // The first 20 bytes are fewer than the 28 that sealing alone adds, so no definition can be in
    // them. The manager with the right label reads them this time, which leaves the length as the
    // cause of failure.
    ASSERT_TRUE(container.manager()->createFile(cacheFile(), fnd::Data(sealed.begin(), sealed.begin() + 20)));
    loader->loadFromCache(dispatch::Queue::main(), recorder(answers));
    ASSERT_TRUE(waitFor(answers, 3));
    EXPECT_EQ(answers->at(2).error(), brivant::toError(ConfigurationLoaderError::localDataNotAvailable));
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
}

TEST_F(ConfigurationLoading, ALaterLoadDropsTheFileDeliveryInFlight) {
    auto loader = manager();
    auto first = std::make_shared<std::vector<Answer>>();
    auto second = std::make_shared<std::vector<Answer>>();
    auto path = writeFile("app.json", managerDefinition(server.url("/"))).string();
    loader->loadFromFile(path, 1, dispatch::Queue::main(), recorder(first));
    // Started before the main loop has run, so the first load cannot have delivered yet; it is
    // then dropped without an answer, not even a cancellation.
    loader->loadFromFile(path, 1, dispatch::Queue::main(), recorder(second));
    ASSERT_TRUE(waitFor(second));
    // Gives a delivery still queued for the first load its chance to run; without this the vector
    // could be empty merely because it was checked too early.
    dispatch::drainMain();
    EXPECT_TRUE(first->empty());

    server.route("GET", "/app.json", testsupport::LoopbackResponse{200, {}, managerDefinition(server.url("/"))});
    auto remote = std::make_shared<std::vector<Answer>>();
    loader->loadFromFile(path, 1, dispatch::Queue::main(), recorder(first));
    // A server load drops a pending file delivery just as another file load does. The vector is
    // still empty from the first half, so it can be used again.
    loader->loadFromServer(server.url("/app.json"), 1, recorder(remote));
    ASSERT_TRUE(waitFor(remote));
    ASSERT_TRUE(remote->at(0).has_value()) << remote->at(0).error().localizedDescription();
    dispatch::drainMain();
    EXPECT_TRUE(first->empty());
}

TEST_F(ConfigurationLoading, DownloadsOfOneURLKeepTheLastOthersAllAnswer) {
    auto loader = manager();
    // The delay keeps this download in flight while the other starts, and both must still answer:
    // replacement goes by URL.
    server.route("GET", "/a.json",
                 testsupport::LoopbackResponse{
                     200, {}, managerDefinition(server.url("/"), "A"), std::chrono::milliseconds(200)});
    server.route("GET", "/b.json", testsupport::LoopbackResponse{200, {}, managerDefinition(server.url("/"), "B")});
    auto a = std::make_shared<std::vector<Answer>>();
    auto b = std::make_shared<std::vector<Answer>>();
    loader->loadFromServer(server.url("/a.json"), 1, recorder(a));
    loader->loadFromServer(server.url("/b.json"), 1, recorder(b));
    ASSERT_TRUE(waitFor(a) && waitFor(b));
    EXPECT_EQ(a->at(0)->name, "A");
    EXPECT_EQ(b->at(0)->name, "B");

    // The server holds the downloads of one URL, and the second starts once the first is live there: the first is
    // then replaced however busy the machine is.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    // The handler has its own copy of the future and waits at most 20 seconds, so a test that
    // stops early does not block the server for longer.
    server.route("GET", "/a.json", [held, body = managerDefinition(server.url("/"), "A")](const auto&) {
        held.wait_for(std::chrono::seconds(20));
        return testsupport::LoopbackResponse{200, {}, body};
    });
    auto again = std::make_shared<std::vector<Answer>>();
    // Taken before the load, so a higher count means that this very request has reached the
    // server.
    auto seen = server.requestCount();
    loader->loadFromServer(server.url("/a.json"), 1, recorder(a));
    bool live = dispatch::runMainUntil([&] { return server.requestCount() > seen; }, dispatch::Seconds(20));
    loader->loadFromServer(server.url("/a.json"), 1, recorder(again));
    // Judged while the server still withholds both bodies, so the answer awaited is the replaced
    // download's cancellation. The result is kept and asserted after the release; if the request
    // never got live, the second wait is skipped.
    bool replacedAnswered = live && waitFor(a, 2);
    release.set_value();
    ASSERT_TRUE(replacedAnswered);
    ASSERT_FALSE(a->at(1).has_value());
    EXPECT_EQ(a->at(1).error().code(), fnd::URLError::cancelled);
    ASSERT_TRUE(waitFor(again));
    EXPECT_EQ(again->at(0)->name, "A");
    dispatch::drainMain();
    // One answer from the first half and one cancellation: the replaced download does not answer
    // again after the release.
    EXPECT_EQ(a->size(), 2u);
}

TEST_F(ConfigurationLoading, RemoteFailuresBadTemplatesRefusalsAndAnUnwritableCache) {
    auto loader = manager();
    auto answers = std::make_shared<std::vector<Answer>>();
    // A placeholder with no value leaves no usable URL, and the completion is called before
    // loadFromServer returns, so no wait is needed.
    loader->loadFromServer("{nothing.here}", 1, recorder(answers));
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_EQ(answers->at(0).error(), fnd::URLError::make(fnd::URLError::badURL));

    // The manager was given no error types of its own, yet the body is read as a
    // SimpleResponseError whose message becomes the description.
    server.route("GET", "/refused.json", testsupport::LoopbackResponse{403, {}, R"({"message": "No such app"})"});
    loader->loadFromServer(server.url("/refused.json"), 1, recorder(answers));
    ASSERT_TRUE(waitFor(answers, 2));
    ASSERT_FALSE(answers->at(1).has_value());
    EXPECT_NE(answers->at(1).error().domain().find("SimpleResponseError"), std::string::npos);
    EXPECT_EQ(answers->at(1).error().localizedDescription(), "No such app");

    server.route("GET", "/app.json", testsupport::LoopbackResponse{200, {}, managerDefinition(server.url("/"))});
    // A file where the documents directory should be: nothing can be written under it, whoever runs the test.
    auto documents = container.manager()->documentsDirectory();
    std::filesystem::remove_all(documents);
    std::ofstream(documents) << "not a directory";
    // The definition arrives, but the cache cannot be written, and for a download that is a
    // failure.
    loader->loadFromServer(server.url("/app.json"), 1, recorder(answers));
    ASSERT_TRUE(waitFor(answers, 3));
    EXPECT_FALSE(answers->at(2).has_value());
    // The same failing write does not spoil a file load, which has its answer before the write.
    loader->loadFromFile(writeFile("app.json", managerDefinition(server.url("/"))).string(), 1, dispatch::Queue::main(),
                         recorder(answers));
    ASSERT_TRUE(waitFor(answers, 4));
    EXPECT_TRUE(answers->at(3).has_value());
    std::filesystem::remove(documents);
}

TEST_F(ConfigurationLoading, TheStoredTokenGoesOnlyToTheActiveServer) {
    testsupport::LoopbackServer other;
    auto loader = manager();
    // Set directly, as no configuration has been committed that would name the active server.
    loader->session()->setEnvironment(testsupport::server(server.url("/")));
    for (auto* host : {&server, &other}) {
        // Both hosts serve the same definition, naming the first server, so the requests differ
        // only in the host they go to.
        host->route("GET", "/app.json", testsupport::LoopbackResponse{200, {}, managerDefinition(server.url("/"))});
    }
    auto answers = std::make_shared<std::vector<Answer>>();
    loader->loadFromServer(server.url("/app.json"), 1, recorder(answers));
    loader->loadFromServer(other.url("/app.json"), 1, recorder(answers));
    ASSERT_TRUE(waitFor(answers, 2));
    // Asserted rather than expected, because the checks below index the first request of each
    // server.
    ASSERT_EQ(server.requestCount(), 1u);
    ASSERT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"),
              "Bearer " + uploadqueue::subjectToken(uploadqueue::adaClaims, "first"));
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
}

} // namespace
