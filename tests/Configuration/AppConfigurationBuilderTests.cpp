/*
 * Builds whole app configurations from JSON and checks what a build does at once and what waits
 * for the commit. A definition is parsed into app data, which builds against a root session and a
 * set of dependencies; its workflows are checked with real steps on a child session. Until
 * commit() the root session, upload queue, task services and location uploads must stay as they
 * were, so that a failed load leaves no trace. The recording types note what the build handed
 * them, and tests compare those objects by identity. The fixture also brings the loopback server,
 * token store and stored queue items that the upload tests share.
 */
#include "Shell/AppConfiguration.h"

#include "FakeImageLoadingService.h"
#include "Network/AuthenticationTaskInterceptor.h"
#include "Network/InterceptorConfigurator.h"
#include "Network/PDFAsyncTaskService.h"
#include "Network/ResponseError.h"
#include "Network/UploadQueue/UploadQueueFixture.h"
#include "Shell/EventService.h"
#include "Shell/LocationUploadService.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "Workflow/StepServices.h"
#include "foundation/PreferredLanguages.h"
#include "geo/LocationScript.h"
#include "support/TestPlugin.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::AppConfiguration;
using brivant::AppData;
using fnd::Json;

namespace {

// Must match the server URL in definition(), as the tests compare the session's new environment
// with it.
constexpr const char* builderServerURL = "https://api.harbour.example/v2/";

// Keeps (weakly, as they hold it) the step services it is handed.
class BuilderRecordingTaskService final : public brivant::AsyncTaskService {
public:
    // One entry per configure call, in order. A strong pointer here would form a cycle, because
    // the step services hold this service in their list.
    std::vector<std::weak_ptr<brivant::StepServices>> configured;

    // Turns down every task, which is why the perform method below can be empty and leave its
    // completion uncalled.
    bool canPerform(const brivant::AsyncTask&) const override { return false; }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask>, std::shared_ptr<brivant::Session>, dispatch::Queue,
                         brivant::AnyTaskCompletion) override {}
    void configure(const std::shared_ptr<brivant::StepServices>& stepServices) override {
        configured.push_back(stepServices);
    }
};

// A step that keeps the session it was built on and the interceptors it was handed.
class BuilderProbeStep final : public brivant::BVStep, public brivant::InterceptorConfigurator {
public:
    using BVStep::BVStep;
    // Left empty until the step is configured, so a test can tell "not handed any" from "handed an
    // empty list".
    std::optional<std::vector<std::shared_ptr<brivant::AsyncTaskInterceptor>>> interceptors;
    void configureInterceptors(const std::vector<std::shared_ptr<brivant::AsyncTaskInterceptor>>& given) override {
        interceptors = given;
    }
};

// The test plugin with one more step type, "probe", whose steps it keeps.
class BuilderProbePlugin final : public testsupport::TestPlugin {
public:
    // Pairs each built step with the session it was built on, which shows whether a check ran on
    // the root or on a child.
    struct Built {
        std::shared_ptr<BuilderProbeStep> step;
        std::shared_ptr<brivant::Session> session;
    };
    // Shared with the build closures: allStepsTypes() is const and its closures may outlive the
    // call, so they hold the list itself and not the plugin.
    std::shared_ptr<std::vector<Built>> built = std::make_shared<std::vector<Built>>();

    // Adds to the base plugin's types instead of replacing them, so its own step types stay
    // available next to "probe".
    std::vector<std::shared_ptr<const brivant::StepType>> allStepsTypes() const override {
        auto types = TestPlugin::allStepsTypes();
        types.push_back(std::make_shared<testsupport::TestStepType>(
            "probe", brivant::BuildableStep{[built = built](const brivant::StepInfo& info,
                                                            const std::shared_ptr<brivant::StepServices>&) {
                auto step = std::make_shared<BuilderProbeStep>(info.data.identifier, std::nullopt, std::nullopt,
                                                               std::nullopt, info.context.theme);
                built->push_back({step, info.session});
                // Wrapped in the expected type explicitly because the closure returns a step of
                // the base type while the variable has the derived one.
                return std::expected<std::shared_ptr<brivant::Step>, fnd::Error>(step);
            }}));
        return types;
    }
};

// Joins the upload queue fixture with what a build needs: an image service, an event service, a
// root session, a recording task service and the probe plugin.
class AppConfigurationBuilder : public ::testing::Test, public uploadqueue::QueueTest {
protected:
    std::shared_ptr<brivant::testing::FakeImageLoadingService> images =
        std::make_shared<brivant::testing::FakeImageLoadingService>();
    std::shared_ptr<brivant::EventServiceImplementation> events = std::make_shared<brivant::EventServiceImplementation>(
        fnd::NotificationCenter::create(),
        std::make_shared<brivant::ApplicationAPNSRegister>(ui::Application::shared()));
    // The root starts on an address that no definition uses, so a change of environment before the
    // commit cannot go unnoticed.
    std::shared_ptr<brivant::Session> root =
        testsupport::makeSession(fnd::FileManager::shared(), testsupport::server("https://old.example/"));
    std::shared_ptr<BuilderRecordingTaskService> appTasks = std::make_shared<BuilderRecordingTaskService>();
    std::shared_ptr<BuilderProbePlugin> plugin = std::make_shared<BuilderProbePlugin>();

    AppConfigurationBuilder() {
        geo::LocationScript::reset();
        // Fixes the languages so the results do not depend on the machine; the region in "en-GB"
        // matters to the test that matches it with a plain "en" locale.
        fnd::setPreferredLanguagesOverride(std::vector<std::string>{"en-GB", "de"});
    }
    ~AppConfigurationBuilder() override {
        // Runs blocks still waiting on the main queue while the fixture's members and the language
        // override exist; only then are the global settings put back.
        dispatch::drainMain();
        fnd::setPreferredLanguagesOverride(std::nullopt);
        geo::LocationScript::reset();
    }

    // Two workflows of one "note" step each, the first with id 7, the second with id 8.
    static Json definition(const Json& changes = Json::object()) {
        // The first id is a number and the second a text, so lookups by "7" or by 8 have to work
        // across both forms.
        auto json = Json::parse(R"({
            "id": 12, "name": "Harbour", "navigationStyle": "list",
            "servers": [{"id": 1, "url": "https://api.harbour.example/v2/"}],
            "workflows": [
                {"id": 7, "identifier": "rounds", "name": "Rounds",
                 "steps": [{"type": "note", "identifier": "a", "text": "Start"}]},
                {"id": "8", "identifier": "visits", "name": "Visits",
                 "steps": [{"type": "note", "identifier": "b", "text": "Go"}]}
            ]
        })");
        // A top-level key in the changes takes the place of the default value, so passing
        // "workflows" would replace both workflows. Tests that only add a step edit the result
        // instead.
        json.update(changes);
        return json;
    }

    static Json namedService(const std::string& type, const Json& properties = Json::object()) {
        return {{"networkService", {{"type", type}, {"properties", properties}}}};
    }

    // Every step gets the uuid the reader requires.
    AppData appData(Json json) {
        // Works on its own copy of the JSON, so the caller can change and build the same
        // definition again. The uuid follows the identifier: "a" gets "u-a", and two steps with
        // the same identifier share one.
        for (auto& workflow : json["workflows"]) {
            for (auto& step : workflow["steps"]) {
                step["uuid"] = "u-" + step.value("identifier", "");
            }
        }
        auto parsed = AppData::parse(json, 1, *images, root);
        // A parse failure is recorded with its description, but the test goes on with empty app
        // data, so later checks may fail as a consequence.
        EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().description());
        return parsed.value_or(AppData{});
    }

    brivant::AppConfigurationBuildDependencies
    dependencies(std::vector<std::shared_ptr<const brivant::Plugin>> plugins) const {
        // The copy has to be made before the plugin list is moved from below. The probe plugin
        // joins only the list for the step factory, so probe steps can be built even when a test
        // passes no plugins.
        auto stepPlugins = plugins;
        stepPlugins.push_back(plugin);
        // The values go by position. The null is the queue controller, which tests set afterwards
        // when they need one; the two response error types at the end are what later checks count
        // as 2.
        return {
            images,
            tokens,
            std::move(plugins),
            events,
            {appTasks},
            {std::make_shared<brivant::BVStepFactory>(stepPlugins), std::make_shared<brivant::PollarisStepFactory>()},
            nullptr,
            {brivant::ResponseErrorType::of<brivant::SimpleResponseError>(),
             brivant::ResponseErrorType::of<brivant::SimpleResponseError>()}};
    }
    brivant::AppConfigurationBuildDependencies dependencies() const { return dependencies({plugin}); }

    AppConfiguration build(const Json& json, const brivant::AppConfigurationBuildDependencies& given) {
        auto built = appData(json).makeAppConfiguration(root, given);
        // As with parsing, a failed build is reported here and an empty configuration is returned.
        EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().localizedDescription());
        return built.value_or(AppConfiguration{});
    }
    AppConfiguration build(const Json& json) { return build(json, dependencies()); }

    // Uses the first workflow; at() throws for the empty configuration of a failed build, so a
    // test stops there instead of reading past the end.
    static const std::shared_ptr<brivant::StepServices>& servicesOf(const AppConfiguration& configuration) {
        return configuration.workflows.at(0)->dependencies().services;
    }

    static std::shared_ptr<testsupport::TestPlugin> servicePlugin(std::shared_ptr<testsupport::TestServiceType> type) {
        auto made = std::make_shared<testsupport::TestPlugin>();
        // The plugin offers the given service type and gets an interceptor of its own, so a test
        // can tell two plugins' interceptors apart by identity.
        made->serviceType = std::move(type);
        made->interceptor = std::make_shared<brivant::AsyncTaskInterceptor>();
        return made;
    }

    // The root session as a load leaves it when nothing is committed.
    void expectRootUntouched() const {
        // A build that failed, or that is not committed yet, must leave the old environment, the
        // old language and no trusted origins.
        EXPECT_EQ(root->environment(), testsupport::server("https://old.example/"));
        EXPECT_EQ(root->preferredLanguage(), "de");
        EXPECT_TRUE(root->trustedOrigins().empty());
    }
};

TEST_F(AppConfigurationBuilder, WithoutAServiceThatAPluginBuildsStepsSendThroughThePlainService) {
    auto acme = std::make_shared<testsupport::TestServiceType>(
        "acme.rest", std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()));
    struct Row {
        const char* name;
        Json changes;
        bool withPlugin;
        int asked;
    };
    // The last column is how often the plugin's service type is asked to build. No service named
    // means no question, an unknown name is asked once and declined, and without plugins there is
    // nobody to ask.
    const Row rows[] = {
        {"no service named", Json::object(), true, 0},
        {"named, no plugin builds it", namedService("other.rest"), true, 1},
        {"named, no plugins", namedService("acme.rest"), false, 0},
    };
    for (const auto& row : rows) {
        // The service type is shared by the rows, so its counter has to start from zero in each.
        acme->asked = 0;
        auto given = row.withPlugin ? dependencies({servicePlugin(acme)}) : dependencies({});
        auto configuration = build(definition(row.changes), given);
        auto plain =
            std::dynamic_pointer_cast<brivant::NetworkAsyncTaskService>(servicesOf(configuration)->networkService());
        ASSERT_NE(plain, nullptr) << row.name;
        // The two types from the dependencies must reach the plain service too, not just one built
        // by a plugin.
        EXPECT_EQ(plain->responseErrorsTypes().size(), 2u) << row.name;
        EXPECT_EQ(acme->asked, row.asked) << row.name;
        // The definition holds no probe step, so the checks of its workflows add nothing to the
        // plugin's list.
        ASSERT_EQ(plugin->built->size(), 0u);
    }
}

TEST_F(AppConfigurationBuilder, TwoPluginsBuildingTheServiceTheFirstIsWrappedWithEveryPluginsInterceptors) {
    auto first = std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());
    auto second = std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create());
    // Both types answer to the same name but return different services, so the one that was chosen
    // can be recognised.
    auto firstType = std::make_shared<testsupport::TestServiceType>("acme.rest", first);
    auto secondType = std::make_shared<testsupport::TestServiceType>("acme.rest", second);
    auto firstPlugin = servicePlugin(firstType);
    auto secondPlugin = servicePlugin(secondType);

    auto json = definition(namedService("acme.rest"));
    // The probe step sits in the second workflow; the build's check creates it once and the
    // explicit build further down creates it again.
    json["workflows"][1]["steps"].push_back({{"type", "probe"}, {"identifier", "p"}});
    auto configuration = build(json, dependencies({firstPlugin, secondPlugin}));

    auto intercepted = std::dynamic_pointer_cast<brivant::InterceptedNetworkAsyncTaskService>(
        servicesOf(configuration)->networkService());
    ASSERT_NE(intercepted, nullptr);
    // The first plugin's service is used, yet the counters below show that the second plugin was
    // asked as well.
    EXPECT_EQ(intercepted->networkService(), first);
    EXPECT_EQ(firstType->asked, 1);
    EXPECT_EQ(secondType->asked, 1);
    const auto& interceptors = intercepted->interceptors();
    // The plugins' two interceptors come last, in plugin order, at 3 and 4. The three before them
    // come from the build itself, with authentication in front.
    ASSERT_EQ(interceptors.size(), 5u);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::AuthenticationTaskInterceptor>(interceptors[0]), nullptr);
    EXPECT_EQ(interceptors[3], firstPlugin->interceptor);
    EXPECT_EQ(interceptors[4], secondPlugin->interceptor);
    EXPECT_EQ(first->responseErrorsTypes().size(), 2u);
    // The second service was built but is not used, so the response error types are set on the
    // first one alone.
    EXPECT_TRUE(second->responseErrorsTypes().empty());

    // The checked step, and the step of every later build that the user runs, hold the plugins' own interceptors.
    ASSERT_TRUE(configuration.workflows.at(1)->build(root).has_value());
    // One step comes from the check during the build and one from the build just above.
    ASSERT_EQ(plugin->built->size(), 2u);
    for (const auto& built : *plugin->built) {
        // The steps receive only the two plugin interceptors, not the three that the network
        // service has in addition.
        ASSERT_TRUE(built.step->interceptors.has_value());
        EXPECT_EQ(*built.step->interceptors, (std::vector<std::shared_ptr<brivant::AsyncTaskInterceptor>>{
                                                 firstPlugin->interceptor, secondPlugin->interceptor}));
    }
}

TEST_F(AppConfigurationBuilder, APluginThatFailsToBuildItsServiceFailsTheBuild) {
    auto builds = servicePlugin(std::make_shared<testsupport::TestServiceType>(
        "acme.rest", std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create())));
    auto fails = servicePlugin(
        std::make_shared<testsupport::TestServiceType>("acme.rest", fnd::Error::described("Acme", 3, "bad setup")));
    // The failing plugin comes second, after one that already delivered a service: its error still
    // ends the build instead of being passed over.
    auto built =
        appData(definition(namedService("acme.rest"))).makeAppConfiguration(root, dependencies({builds, fails}));
    ASSERT_FALSE(built.has_value());
    // The expected error has no text, so the comparison rests on domain and code.
    EXPECT_EQ(built.error(), fnd::Error("Acme", 3));
    expectRootUntouched();
}

TEST_F(AppConfigurationBuilder, TheUploadQueueChangesOnlyWithTheCommitAndThenSendsItsStoredItems) {
    server.route("POST", "/upload", testsupport::LoopbackResponse{200, {}, "{}"});
    {
        // Two uploads are stored without being sent; the service then goes out of scope, so the
        // queue made below finds them as left over from an earlier run.
        auto offline = makeService(false);
        for (const char* id : {"1", "2"}) {
            offline->perform(upload(), session(id), dispatch::Queue::main(), [](brivant::TaskResult<fnd::Data>) {});
        }
    }
    ASSERT_EQ(storedItems().size(), 2u);
    auto queue = makeService(true, false);
    // A store different from the fixture's tokens, so the change of store at the commit can be
    // seen by identity.
    auto ownStore = std::make_shared<uploadqueue::TokenStore>();
    queue->updateCredentialStore(ownStore);

    auto given = dependencies({servicePlugin(std::make_shared<testsupport::TestServiceType>(
        "acme.rest", std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create())))});
    given.queueController = queue;
    auto configuration = build(definition(namedService("acme.rest", {{"badgeAppIconWithQueueCount", true}})), given);
    // With a queue in place the steps send through the queue itself; the service built from the
    // plugin becomes its shadow at the commit.
    EXPECT_EQ(servicesOf(configuration)->networkService(), queue);

    // Runs whatever the build may have posted to the main queue, so the checks below would also
    // catch a change that was merely delayed.
    dispatch::drainMain();
    EXPECT_EQ(queue->shadowNetworkService(), nullptr);
    EXPECT_EQ(queue->credentialStore(), ownStore);
    EXPECT_FALSE(queue->configuration().showQueueOnBadge());
    EXPECT_EQ(server.requestCount(), 0u);

    configuration.commit();
    // The commit installs three things in the queue: the wrapped service as shadow, the token
    // store and the configuration from the JSON.
    EXPECT_NE(std::dynamic_pointer_cast<brivant::InterceptedNetworkAsyncTaskService>(queue->shadowNetworkService()),
              nullptr);
    EXPECT_EQ(queue->credentialStore(), tokens);
    EXPECT_TRUE(queue->configuration().showQueueOnBadge());
    // Sending is asynchronous, so the test waits for both requests and for the store to become
    // empty; an item has to leave the store once it is sent.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2 && storedItems().empty(); }));
}

TEST_F(AppConfigurationBuilder, WithoutANamedServiceTheQueueKeepsItsConfigurationButGetsStoreAndShadow) {
    auto queue = makeService(true, false);
    queue->updateCredentialStore(std::make_shared<uploadqueue::TokenStore>());
    // Gives the queue a configuration of its own with the badge on. The definition names no
    // service, so a commit that loaded an empty configuration would switch the badge off.
    queue->loadConfiguration(brivant::ServiceConfiguration{"own", {{"badgeAppIconWithQueueCount", true}}});
    auto given = dependencies();
    given.queueController = queue;
    auto configuration = build(definition(), given);
    configuration.commit();
    EXPECT_TRUE(queue->configuration().showQueueOnBadge());
    EXPECT_EQ(queue->credentialStore(), tokens);
    // The shadow is set even though no service is named: the plain service takes the role.
    EXPECT_NE(std::dynamic_pointer_cast<brivant::NetworkAsyncTaskService>(queue->shadowNetworkService()), nullptr);
}

TEST_F(AppConfigurationBuilder, TaskServicesEndWithOnePDFServiceAndAreConfiguredOnceByTheCommit) {
    auto pluginTasks = std::make_shared<BuilderRecordingTaskService>();
    plugin->taskServices = {pluginTasks};
    auto configuration = build(definition());
    const auto& services = servicesOf(configuration);
    // Both workflows hold the same step services object, so configuring it once is enough for all
    // their steps.
    EXPECT_EQ(servicesOf(configuration), configuration.workflows.at(1)->dependencies().services);
    const auto& list = services->asyncServices();
    // The order is fixed: the app's services first, then those of the plugins, and the PDF service
    // at the end.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], appTasks);
    EXPECT_EQ(list[1], pluginTasks);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::PDFAsyncTaskService>(list[2]), nullptr);

    // Building only collects the task services; they are handed the step services by the commit.
    EXPECT_TRUE(appTasks->configured.empty());
    EXPECT_FALSE(configuration.isCommitted());
    configuration.commit();
    // The copy shares the committed state, so its commit changes nothing and each service below
    // still has exactly one entry.
    auto copy = configuration;
    copy.commit();
    EXPECT_TRUE(copy.isCommitted());
    for (const auto& service : {appTasks, pluginTasks}) {
        ASSERT_EQ(service->configured.size(), 1u);
        // The weak pointer still resolves because the configuration keeps the step services alive.
        EXPECT_EQ(service->configured[0].lock(), services);
    }
}

TEST_F(AppConfigurationBuilder, AFailingSecondWorkflowLeavesTheSessionQueueAndTaskServicesAsTheyWere) {
    auto queue = makeService(true, false);
    auto ownStore = std::make_shared<uploadqueue::TokenStore>();
    queue->updateCredentialStore(ownStore);
    auto given = dependencies();
    given.queueController = queue;
    auto json = definition();
    // The second workflow already has a step "b", so this repeats an identifier within one
    // workflow. The first workflow stays valid, which puts the failure late in the build.
    json["workflows"][1]["steps"].push_back({{"type", "note"}, {"identifier", "b"}, {"text", "Again"}});

    auto built = appData(json).makeAppConfiguration(root, given);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error(), brivant::ParseError::invalidStepData("").toError());
    // The comparison above does not look at the text, so the name of the offending step is checked
    // here.
    EXPECT_NE(built.error().localizedDescription().find("'b'"), std::string::npos);
    expectRootUntouched();
    // A change posted to the main queue by the failed build would run now and show in the checks
    // below.
    dispatch::drainMain();
    EXPECT_EQ(queue->shadowNetworkService(), nullptr);
    EXPECT_EQ(queue->credentialStore(), ownStore);
    EXPECT_TRUE(appTasks->configured.empty());
}

TEST_F(AppConfigurationBuilder, ChecksRunOnAChildThatAlreadyHasTheNewEnvironmentLanguageAndOrigins) {
    // No plugin builds this service, yet the origin of its token URL must be trusted, port
    // included.
    auto json = definition(namedService("other.rest", {{"tokenURL", "https://auth.harbour.example:8443/token"}}));
    json["locales"] = Json::parse(R"([{"language_id": "en", "translations": []}])");
    // Of the three links only the first names a fixed host: its template is in the path. The
    // second has a template as its host, and the third joins two alternatives with "||", so
    // neither of them counts as an origin.
    json["workflows"][0]["steps"].push_back({{"type", "probe"},
                                             {"identifier", "p"},
                                             {"links",
                                              {{"cdn", "HTTPS://Cdn.Harbour.example/img/{p.id}"},
                                               {"templated", "https://{tenant.host}/x"},
                                               {"alternative", "https://a.example||https://b.example/"}}}});
    auto configuration = build(json);

    ASSERT_EQ(plugin->built->size(), 1u);
    const auto& checked = plugin->built->at(0).session;
    EXPECT_NE(checked, root);
    EXPECT_EQ(checked->environment(), testsupport::server(builderServerURL));
    // The "en" locale matches the preferred "en-GB", and the session keeps the full preferred tag,
    // not the locale's shorter one.
    EXPECT_EQ(checked->preferredLanguage(), "en-GB");
    auto trusts = [](const brivant::Session& session, const char* url) {
        return session.trustsOrigin(*fnd::URL::parse(url));
    };
    EXPECT_TRUE(trusts(*checked, "https://api.harbour.example/other"));
    EXPECT_TRUE(trusts(*checked, "https://cdn.harbour.example/a"));
    EXPECT_TRUE(trusts(*checked, "https://auth.harbour.example:8443/"));
    // Without a port the URL means 443, which is a different origin from the trusted 8443.
    EXPECT_FALSE(trusts(*checked, "https://auth.harbour.example/"));
    EXPECT_FALSE(trusts(*checked, "https://a.example/"));
    EXPECT_FALSE(trusts(*checked, "https://b.example/"));
    // The child has the new values while the root still has the old ones; the commit below is what
    // carries them over.
    expectRootUntouched();

    configuration.commit();
    EXPECT_EQ(root->environment(), testsupport::server(builderServerURL));
    EXPECT_EQ(root->preferredLanguage(), "en-GB");
    EXPECT_TRUE(trusts(*root, "https://cdn.harbour.example/a"));
}

TEST_F(AppConfigurationBuilder, APollarisStepItsOwnChecksRefuseFailsTheLoadNamingTheStep) {
    struct Row {
        const char* step;
        const char* reason;
    };
    // Each row has valid JSON that the step's own checks refuse: two form items with the
    // identifier "age", and a choice question with an empty list of choices.
    const Row rows[] = {
        {R"({"type": "form", "identifier": "survey", "formItems": [
              {"_class": "PLQFormItem", "identifier": "age", "text": "Age"},
              {"_class": "PLQFormItem", "identifier": "age", "text": "Age again"}]})",
         "Each form item should have a unique identifier"},
        {R"({"type": "question", "identifier": "survey",
             "answerFormat": {"_class": "PLQTextChoiceAnswerFormat", "style": 0, "textChoices": []}})",
         "The number of choices cannot be less than 1."},
    };
    for (const auto& row : rows) {
        auto json = definition();
        json["workflows"][1]["steps"].push_back(Json::parse(row.step));
        auto built = appData(json).makeAppConfiguration(root, dependencies());
        ASSERT_FALSE(built.has_value()) << row.reason;
        EXPECT_EQ(built.error(), brivant::ParseError::invalidStepData("").toError());
        auto description = built.error().localizedDescription();
        // The load error has to name the step and repeat the step's own reason, so that a faulty
        // definition can be traced to one step.
        EXPECT_NE(description.find("'survey'"), std::string::npos) << description;
        EXPECT_NE(description.find(row.reason), std::string::npos) << description;
    }
    expectRootUntouched();
}

TEST_F(AppConfigurationBuilder, PrimaryAndOnboardingWorkflowsAnalyticsAndTitle) {
    // The ids are given in the other form than in the workflows, "7" for the number 7 and 8 for
    // the text "8", and must still match.
    auto json = definition(Json::parse(R"({
        "navigationStyle": "primary_workflow", "navigationWorkflow1Id": "7", "onboardingWorkflowId": 8,
        "gatherAnalytics": false, "analyticsURL": "https://stats.example/", "analyticsApiKey": "k-1",
        "locales": [{"language_id": "en", "translations": [{"id": 1, "from": "Harbour", "to": "Hafen", "locale_id": 1}]}]
    })"));
    // Repeats the id 7 in a third workflow; the lookup of the primary workflow must take the first
    // match, as checked below.
    json["workflows"].push_back(
        {{"id", "7"}, {"identifier", "again"}, {"steps", {{{"type", "note"}, {"identifier", "c"}, {"text", "x"}}}}});
    auto configuration = build(json);
    ASSERT_EQ(configuration.workflows.size(), 3u);
    EXPECT_EQ(configuration.id, 12);
    EXPECT_EQ(configuration.name, "Harbour");
    // Only the title is translated; the name keeps the text from the definition.
    EXPECT_EQ(configuration.title, "Hafen");
    EXPECT_EQ(configuration.session, root);
    EXPECT_EQ(configuration.navigationStyle, brivant::AppNavigationStyle::primaryWorkflow);
    EXPECT_EQ(configuration.primaryWorkflow, configuration.workflows[0]);
    EXPECT_EQ(configuration.onboardingWorkflow, configuration.workflows[1]);
    // Both values are present in the JSON, but gatherAnalytics is false, so neither reaches the
    // configuration.
    EXPECT_EQ(configuration.analyticsURL, std::nullopt);
    EXPECT_EQ(configuration.analyticsApiKey, std::nullopt);
    ASSERT_NE(configuration.theme, nullptr);
    // The app and each of the two workflows hold theme objects of their own, so the pointers must
    // differ.
    EXPECT_NE(configuration.theme, configuration.workflows[0]->dependencies().stepContext.theme);
    EXPECT_NE(configuration.workflows[0]->dependencies().stepContext.theme,
              configuration.workflows[1]->dependencies().stepContext.theme);

    // Covers the fallbacks: an onboarding id that no workflow has gives null instead of an error,
    // and an empty translation leaves the title as "Harbour". With analytics on, the URL and key
    // now come through.
    json.update(Json::parse(R"({"onboardingWorkflowId": "99", "gatherAnalytics": true,
        "locales": [{"language_id": "en", "translations": [{"id": 1, "from": "Harbour", "to": "", "locale_id": 1}]}]})"));
    auto other = build(json);
    EXPECT_EQ(other.onboardingWorkflow, nullptr);
    EXPECT_EQ(other.analyticsURL, fnd::URL::parse("https://stats.example/"));
    EXPECT_EQ(other.analyticsApiKey, "k-1");
    EXPECT_EQ(other.title, "Harbour");
}

TEST_F(AppConfigurationBuilder, TheModalLookupOpensTheLinkedWorkflowOnAChildHoldingTheLinksValues) {
    auto configuration = build(definition());
    using Context = brivant::AppConfigurationContext;
    auto cached = [](std::optional<brivant::WorkflowInfo> info) { return Context{Context::Cached{std::move(info)}}; };

    // No link, an unknown workflow id and a link without an id all give no presentation.
    EXPECT_EQ(configuration.modalWorkflowPresentation(cached(std::nullopt)), std::nullopt);
    EXPECT_EQ(configuration.modalWorkflowPresentation(cached(brivant::WorkflowInfo{"99", std::nullopt})), std::nullopt);
    EXPECT_EQ(configuration.modalWorkflowPresentation(cached(brivant::WorkflowInfo{std::nullopt, {}})), std::nullopt);

    std::vector<brivant::WorkflowFinishReason> reasons;
    // The link "8" finds the second workflow, and its values travel with the presentation.
    auto presentation = configuration.modalWorkflowPresentation(
        Context{Context::File{"app.json", 1, std::nullopt, brivant::WorkflowInfo{"8", fnd::Any::Map{{"ref", "A-17"}}}}},
        [&](const brivant::WorkflowFinishReason& reason) { reasons.push_back(reason); });
    ASSERT_TRUE(presentation.has_value());
    EXPECT_EQ(presentation->workflow, configuration.workflows[1]);
    ASSERT_NE(presentation->session, root);
    // The link's value is placed in the child session; the root must not get it, or it would stay
    // after the modal workflow has closed.
    EXPECT_EQ(presentation->session->fetchValue("ref").stringValue(), "A-17");
    EXPECT_EQ(root->fetchValue("ref").stringValue(), std::nullopt);
    EXPECT_TRUE(presentation->animated);
    EXPECT_TRUE(presentation->isDiscardable);
    EXPECT_TRUE(presentation->shouldDismiss);
    EXPECT_EQ(presentation->transitionStyle, ui::ModalTransitionStyle::coverVertical);
    EXPECT_FALSE(presentation->willDismiss);
    ASSERT_TRUE(presentation->didDismiss);
    // The finish reason goes through didDismiss to the callback passed above; willDismiss stays
    // empty.
    presentation->didDismiss(brivant::WorkflowFinishReason::completed());
    EXPECT_EQ(reasons, std::vector<brivant::WorkflowFinishReason>{brivant::WorkflowFinishReason::completed()});

    auto silent = configuration.modalWorkflowPresentation(cached(brivant::WorkflowInfo{"7", std::nullopt}));
    ASSERT_TRUE(silent.has_value());
    // No callback was passed for this presentation, and calling didDismiss must still work.
    silent->didDismiss(brivant::WorkflowFinishReason::discarded());
}

TEST_F(AppConfigurationBuilder, LocationUploadsStartListeningWithTheCommitOnlyOnce) {
    auto configuration = build(definition(Json::parse(R"({"backgroundLocationService":
        {"pluginId": "geo", "properties": {"url": "/locations", "method": "POST"}}})")));
    const auto& locations = servicesOf(configuration)->locationUploadService();
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->config().url, "/locations");
    // The service exists after the build but has no subscription to location updates before the
    // commit.
    EXPECT_FALSE(locations->locationUpdatesCancellable().has_value());

    configuration.commit();
    EXPECT_TRUE(locations->locationUpdatesCancellable().has_value());
    // Clearing the subscription by hand makes a repeated start visible: if the second commit
    // subscribed again, the value would be set once more.
    locations->setLocationUpdatesCancellable(std::nullopt);
    configuration.commit();
    EXPECT_FALSE(locations->locationUpdatesCancellable().has_value());

    // Without a backgroundLocationService entry no upload service is made, so users of the step
    // services have to expect null.
    EXPECT_EQ(servicesOf(build(definition()))->locationUploadService(), nullptr);
}

} // namespace
