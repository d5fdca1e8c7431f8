#pragma once

// Helpers for the built-in steps' tests: a fresh session, step services with a translation table, a step built
// from its definition as the step factory builds it, and an app definition of tests/Steps/fixtures run in the
// workflow harness as the app runs it.

#include "Configuration/AppData.h"
#include "Configuration/FakeImageLoadingService.h"
#include "Configuration/StepData.h"
#include "Network/CacheStorage.h"
#include "Network/CachedImageLoadingService.h"
#include "Network/CredentialStore.h"
#include "Network/CryptoManager.h"
#include "Network/ResponseError.h"
#include "Network/SecurityStore.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Network/UploadQueue/Reachability.h"
#include "Session/Session.h"
#include "Shell/AppConfiguration.h"
#include "Shell/AppConfigurationManager.h"
#include "Steps/CoreStepClasses.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Steps/Shared/BVVideoConverter.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "Workflow/StepServices.h"
#include "dispatch/MainLoop.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "net/ReachabilitySource.h"
#include "net/ScriptedReachabilitySource.h"
#include "net/URLSession.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/SourceTree.h"
#include "support/TemporaryContainer.h"
#include "support/WorkflowHarness.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/SearchBar.h"
#include "ui/SearchTextField.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace stepstest {

inline std::shared_ptr<brivant::Session> freshSession() {
    return std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(),
                                              brivant::ValueFormatter(), brivant::URLFormatter(), std::nullopt,
                                              std::nullopt, std::make_shared<brivant::BVVideoConverter>());
}

inline std::shared_ptr<brivant::StepServices>
servicesWith(brivant::TranslationTable translations,
             std::shared_ptr<brivant::ImageLoadingService> imageLoadingService = nullptr) {
    return std::make_shared<brivant::StepServices>(nullptr, nullptr, std::move(imageLoadingService),
                                                   brivant::LocalizationService{std::move(translations)}, nullptr,
                                                   nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
}

// The built-in class of the type builds the definition; none (with a failure) when it does not, or builds no T.
template <class T>
std::shared_ptr<T> buildCoreStep(brivant::CoreStepType type, const std::string& json,
                                 const std::shared_ptr<brivant::StepServices>& services,
                                 const std::shared_ptr<brivant::Session>& session) {
    brivant::testing::FakeImageLoadingService images;
    auto data = brivant::StepData::parse(fnd::Json::parse(json), images, session);
    auto stepClass = brivant::coreStepClass(type);
    if (!data) {
        ADD_FAILURE() << "the definition does not read: " << json;
        return nullptr;
    }
    brivant::StepInfo info{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                           session};
    auto built = stepClass.build(info, services);
    if (!built) {
        ADD_FAILURE() << "the step does not build: " << built.error().localizedDescription();
        return nullptr;
    }
    auto step = std::dynamic_pointer_cast<T>(*built);
    EXPECT_NE(step, nullptr) << "the step is of another class";
    return step;
}

// A width x height PNG in two bands, sky over water, that shows whether a picture is cropped or stretched.
inline std::string twoBandPng(int width, int height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            bool sky = y < height / 2;
            p[0] = sky ? 135 : 20, p[1] = sky ? 190 : 60, p[2] = sky ? 235 : 120, p[3] = 255;
        }
    }
    auto png = ui::Image::create(*ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4))->pngData();
    return png ? fnd::stringFromData(*png) : std::string();
}

// Hands every task to the step network service and counts the answers its callers have finished handling, so that
// a test knows when an answer has reached a screen.
class AnswerCountingService final : public brivant::AsyncTaskService {
public:
    // Set once the configuration exists.
    std::shared_ptr<brivant::AsyncTaskService> inner;
    // Shared with the answers in flight, which may come after the service is gone.
    std::shared_ptr<std::atomic<int>> answered = std::make_shared<std::atomic<int>>(0);

    bool canPerform(const brivant::AsyncTask& task) const override { return inner && inner->canPerform(task); }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session> session,
                         dispatch::Queue respondOn, brivant::AnyTaskCompletion completion) override {
        inner->performErasedOn(
            std::move(task), std::move(session), std::move(respondOn),
            [answered = answered, completion = std::move(completion)](brivant::AnyTaskResult result) {
                completion(std::move(result));
                ++*answered;
            });
    }
};

// An app definition of tests/Steps/fixtures run as the app runs it, in a fresh app container: every server entry
// points at the harness's loopback server (so the fixture's step URLs are relative), the configuration builder makes
// it with real services (pictures through the network, a credential store over an in-memory keychain) and it is
// committed as the root coordinator commits it, so the session has its active server and trusted origins.
class FixtureApp {
public:
    testsupport::TemporaryContainer container;
    // The app's root session; workflows run on children of it.
    std::shared_ptr<brivant::Session> root = freshSession();
    testsupport::WorkflowHarness harness;
    std::shared_ptr<brivant::CredentialStore> credentials = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()),
        std::make_shared<sec::ScriptedCredentialStateProvider>(sec::CredentialState::authorized));
    std::shared_ptr<brivant::CachedImageLoadingService> images = brivant::CachedImageLoadingService::create(
        brivant::CacheStorage(container.manager()->cachesDirectory(), container.manager(),
                              brivant::CryptoManager("AppCryptor", std::make_shared<sec::InMemoryKeychain>())),
        brivant::AppConfigurationManager::makeNetworkService({}, credentials, net::URLSession::create()));
    // Tried before the step network service, to which it hands everything.
    std::shared_ptr<AnswerCountingService> answers = std::make_shared<AnswerCountingService>();
    // The host app's offline upload queue and the reachability it watches, when the setup asks for them.
    std::shared_ptr<net::ScriptedReachabilitySource> reachability;
    std::shared_ptr<brivant::QueueControllerNetworkAsyncTaskService> uploadQueue;
    // Empty (with the failure reported) when the fixture does not load or build.
    std::optional<brivant::AppConfiguration> configuration;

    struct Setup {
        testsupport::WorkflowHarness::Options harness;
        // With the host app's upload queue, online or offline from the start.
        std::optional<bool> uploadQueueOnline;
        // The host app's own task services, tried first.
        std::vector<std::shared_ptr<brivant::AsyncTaskService>> asyncServices;
        // Routes what the configuration fetches while it is built (templates of image capture steps).
        std::function<void(testsupport::LoopbackServer&)> beforeBuild;
    };

    // `fixture` names tests/Steps/fixtures/<fixture>.json; `serverPath` is the path of the servers' URL on the
    // loopback server, under which relative URLs go.
    explicit FixtureApp(const std::string& fixture, Setup setup = {}, const std::string& serverPath = "/")
        : harness(withRootAndServer(std::move(setup.harness), root)) {
        if (setup.uploadQueueOnline) {
            reachability = std::make_shared<net::ScriptedReachabilitySource>();
            reachability->setFlagsForAnyAddress(*setup.uploadQueueOnline ? net::ReachabilityFlag::reachable : 0);
            net::ReachabilitySource::setShared(reachability);
            uploadQueue = brivant::QueueControllerNetworkAsyncTaskService::create(
                "steps.queue", brivant::QueueControllerConfiguration(), credentials, nullptr,
                brivant::Reachability("probe.steps.test"));
        }
        std::ifstream file(testsupport::sourcePath("tests/Steps/fixtures") / (fixture + ".json"));
        auto json = fnd::Json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
        if (!json.is_object() || !json.contains("servers") || json["servers"].empty()) {
            ADD_FAILURE() << "the fixture " << fixture << " is missing or has no server";
            return;
        }
        for (auto& server : json["servers"]) {
            server["url"] = harness.server->url(serverPath);
        }
        auto appData = brivant::AppData::parse(json, json["servers"][0]["id"].get<std::int64_t>(), *images, root);
        if (!appData) {
            ADD_FAILURE() << "the fixture does not read: " << appData.error().description();
            return;
        }
        if (setup.beforeBuild) {
            setup.beforeBuild(*harness.server);
        }
        brivant::AppConfigurationBuildDependencies dependencies{
            images,
            credentials,
            {},
            nullptr,
            withAnswerCounting(setup.asyncServices),
            {std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{}),
             std::make_shared<brivant::PollarisStepFactory>()},
            uploadQueue,
            {brivant::ResponseErrorType::of<brivant::SimpleResponseError>()}};
        // Off the main thread, as the app builds it, so that images loaded while steps are built (templates) can
        // wait for their downloads, which answer on the main queue.
        std::optional<std::expected<brivant::AppConfiguration, fnd::Error>> built;
        std::atomic<bool> done{false};
        std::thread builder([&] {
            built = appData->makeAppConfiguration(root, dependencies);
            done = true;
        });
        dispatch::runMainUntil([&] { return done.load(); }, std::chrono::seconds(60));
        builder.join();
        if (!*built) {
            ADD_FAILURE() << "the fixture does not build: " << built->error().localizedDescription();
            return;
        }
        answers->inner = (*built)->workflows.front()->dependencies().services->networkService();
        (*built)->commit();
        configuration = std::move(**built);
    }
    ~FixtureApp() {
        if (reachability) {
            net::ReachabilitySource::setShared(nullptr);
        }
    }
    FixtureApp(const FixtureApp&) = delete;
    FixtureApp& operator=(const FixtureApp&) = delete;

    testsupport::LoopbackServer& server() { return *harness.server; }

    // The session token the credential store hands to requests from now on.
    void setToken(const std::string& token) {
        EXPECT_TRUE(credentials->updateCredential(
            brivant::Credential(brivant::CredentialType::token, token, fnd::Date::now().addingTimeInterval(3600))));
    }
    // Values in the root session, which the workflows started afterwards see.
    void seed(const fnd::Any::Map& values) { root->appendSessionValues(values); }

    // Runs the workflow with that identifier in the harness; false (with the failure reported) when there is none
    // or it does not build.
    bool run(const std::string& workflowIdentifier) {
        if (!configuration) {
            return false;
        }
        for (const auto& factory : configuration->workflows) {
            if (factory->data().identifier == workflowIdentifier) {
                auto workflow = factory->build(root);
                if (!workflow) {
                    ADD_FAILURE() << "the workflow does not build: " << workflow.error().description();
                    return false;
                }
                harness.start(*workflow);
                return true;
            }
        }
        ADD_FAILURE() << "the fixture has no workflow " << workflowIdentifier;
        return false;
    }

    // Serves the main queue (not the test clock) until the predicate holds; false when it still does not after a
    // generous while.
    bool pumpUntil(const std::function<bool()>& predicate) {
        return dispatch::runMainUntil(predicate, std::chrono::seconds(20));
    }
    bool pumpUntilRequests(std::size_t count) {
        return pumpUntil([&] { return harness.server->requestCount() >= count; });
    }
    // Until `count` answers of the step services have been handled by the screens that asked.
    bool pumpUntilAnswers(int count) {
        return pumpUntil([&] { return *answers->answered >= count; });
    }

private:
    std::vector<std::shared_ptr<brivant::AsyncTaskService>>
    withAnswerCounting(std::vector<std::shared_ptr<brivant::AsyncTaskService>> services) const {
        services.push_back(answers);
        return services;
    }

    static testsupport::WorkflowHarness::Options withRootAndServer(testsupport::WorkflowHarness::Options options,
                                                                   std::shared_ptr<brivant::Session> root) {
        options.session = std::move(root);
        options.withServer = true;
        return options;
    }
};

// The tour of fixtures/tour.json (instructions with a picture from the server, a simulated wait, completion), started
// for a visitor named Ada; the server serves a 60 x 40 picture.
inline bool startTour(FixtureApp& app) {
    app.server().route("GET", "/pictures/quay.png",
                       testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, twoBandPng(60, 40)});
    app.seed({{"visitor", fnd::Any::Map{{"name", std::string("Ada")}}}});
    return app.run("tour");
}

// Whether the tour's first screen shows the served picture rather than the placeholder.
inline bool showsServedPicture(const brivant::BVInstructionStepViewController& screen) {
    auto image = screen.imageView()->image();
    return image && image->size() == ui::Size{60, 40};
}

} // namespace stepstest
