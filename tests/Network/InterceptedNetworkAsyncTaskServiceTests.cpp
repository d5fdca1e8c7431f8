#include "Network/InterceptedNetworkAsyncTaskService.h"

#include "Network/CredentialStore.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/ResponseError.h"
#include "Network/ResultsUploadTask.h"
#include "Network/SecurityStore.h"
#include "Network/TaskAnswers.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Session/Session.h"
#include "Session/SessionFakes.h"
#include "dispatch/MainLoop.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;
using brivant::AnyTaskCompletion;
using brivant::AsyncTask;
using brivant::AsyncTaskInterceptor;
using brivant::Credential;
using brivant::CredentialType;
using brivant::HTTPMethod;
using brivant::InterceptedNetworkAsyncTaskService;
using brivant::NetworkAsyncTaskService;
using brivant::ResultsUploadTask;
using brivant::Session;
using brivant::TaskResult;
using brivant::URLAsyncTask;
using testsupport::Answers;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::rawTask;
using testsupport::text;

namespace {

constexpr auto interceptedPatience = 10s;
using URLTask = AsyncTaskInterceptor::URLTask;

LoopbackResponse reply(int status, std::string body) {
    return LoopbackResponse{.status = status, .headers = {}, .body = std::move(body)};
}

// A plugin's interceptor: appends its name to "X-Trail", notes what it saw, and marks intercepted responses.
// With a queue, it hands the task on later from that queue.
class TrailInterceptor : public AsyncTaskInterceptor {
public:
    explicit TrailInterceptor(std::string name, std::optional<dispatch::Queue> deliverOn = std::nullopt)
        : name_(std::move(name)), deliverOn_(std::move(deliverOn)) {}

    void intercept(URLTask task, const std::shared_ptr<Session>&, const std::shared_ptr<brivant::AsyncTaskService>&,
                   const TaskDelivery& completion) override {
        auto headers = task->input().headers;
        {
            std::lock_guard lock(mutex_);
            seen_ = headers;
            label_ = dispatch::currentQueueLabel();
        }
        auto trail = headers.contains("X-Trail") ? headers["X-Trail"] + "," + name_ : name_;
        auto changed = task->addingHeaders({{"X-Trail", trail}});
        if (deliverOn_) {
            deliverOn_->async([completion, changed] { completion(changed); });
        } else {
            completion(changed);
        }
    }
    std::any interceptResponse(std::any response, const std::shared_ptr<Session>&) override {
        auto bytes = std::any_cast<fnd::Data>(response);
        return fnd::dataFromString(fnd::stringFromData(bytes) + "|" + name_);
    }

    brivant::TaskHeaders seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::string label() const {
        std::lock_guard lock(mutex_);
        return label_;
    }

private:
    std::string name_;
    std::optional<dispatch::Queue> deliverOn_;
    mutable std::mutex mutex_;
    brivant::TaskHeaders seen_;
    std::string label_;
};

// A wrapped service that passes tasks to another and notes each one with the thread it was handed on.
class RecordingService : public brivant::AsyncTaskService, public brivant::CustomisableErrorTypes {
public:
    explicit RecordingService(std::shared_ptr<brivant::AsyncTaskService> inner = nullptr) : inner_(std::move(inner)) {}

    bool canPerform(const AsyncTask& task) const override { return inner_ ? inner_->canPerform(task) : accepts; }
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(task);
            labels_.push_back(dispatch::currentQueueLabel());
        }
        if (inner_) {
            inner_->performErasedOn(std::move(task), std::move(session), std::move(respondOn), std::move(completion));
        } else {
            notify(std::any(7), respondOn, std::move(completion));
        }
    }
    void addResponseErrorsTypes(const std::vector<brivant::ResponseErrorType>& types) override {
        types_.insert(types_.end(), types.begin(), types.end());
    }
    std::vector<brivant::ResponseErrorType> responseErrorsTypes() const override { return types_; }

    std::vector<std::shared_ptr<const AsyncTask>> tasks() const {
        std::lock_guard lock(mutex_);
        return tasks_;
    }
    std::vector<std::string> labels() const {
        std::lock_guard lock(mutex_);
        return labels_;
    }

    bool accepts = false;

private:
    std::shared_ptr<brivant::AsyncTaskService> inner_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const AsyncTask>> tasks_;
    std::vector<std::string> labels_;
    std::vector<brivant::ResponseErrorType> types_;
};

class InterceptedServiceTest : public ::testing::Test {
protected:
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    // Reached as "localhost": the session's server, and a mock-server host for the suffix below.
    LoopbackServer server;
    // Not trusted, and not a mock-server host.
    LoopbackServer elsewhere;
    std::shared_ptr<Session> session = testsupport::makeSession(files, testsupport::server(local("/")));
    std::shared_ptr<brivant::CredentialStore> store = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()),
        std::make_shared<sec::ScriptedCredentialStateProvider>(sec::CredentialState::authorized));
    std::shared_ptr<NetworkAsyncTaskService> network =
        std::make_shared<NetworkAsyncTaskService>(net::URLSession::create());

    std::string local(std::string_view path) const {
        return "http://localhost:" + std::to_string(server.port()) + std::string(path);
    }

    std::shared_ptr<InterceptedNetworkAsyncTaskService>
    makeService(const InterceptedNetworkAsyncTaskService::Interceptors& plugins = {},
                std::shared_ptr<brivant::AsyncTaskService> wrapped = nullptr) {
        return InterceptedNetworkAsyncTaskService::create(wrapped ? wrapped : network, plugins, store, "localhost");
    }

    template <class T>
    TaskResult<typename T::Response> performAndWait(InterceptedNetworkAsyncTaskService& service, const T& task) {
        Answers<typename T::Response> answers;
        service.perform(task, session, dispatch::Queue::main(), answers.collector());
        EXPECT_TRUE(answers.waitFor(1));
        EXPECT_EQ(answers.labels().at(0), dispatch::Queue::main().label());
        return answers.results().at(0);
    }

    void storeToken(const std::string& value) {
        ASSERT_TRUE(store->updateCredential(Credential(CredentialType::token, value, fnd::Date(0))));
    }
};

TEST_F(InterceptedServiceTest, AResultsUploadCarriesTheStandardHeadersWhereTheyBelong) {
    storeToken("stored-token");
    session->appendSessionValues({{"form", fnd::Any::Map{{"name", "Ada"}}}});
    server.route("POST", "/upload", reply(200, R"({"response": {}})"));
    elsewhere.route("GET", "/ping", reply(200, "pong"));
    auto service = makeService();

    // The builder's own credential loses to the stored token.
    auto uploaded =
        performAndWait(*service, ResultsUploadTask(local("/upload"), {"form"},
                                                   Credential(CredentialType::token, "builder", {}), false));
    EXPECT_EQ(text(uploaded), R"({"response": {}})");
    ASSERT_EQ(server.requestCount(), 1u);
    LoopbackRequest upload = server.requests()[0];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(fnd::stringFromData(upload.body), R"({"payload": {"form": {"name":"Ada"}}})");
    EXPECT_EQ(upload.header("Content-Type"), "application/json");
    EXPECT_EQ(upload.header("Authorization"), "Bearer stored-token");
    EXPECT_EQ(upload.header("Accept-Language"), "de");
    EXPECT_EQ(upload.header("x-mock-match-request-headers"), "authorization");

    // Another port is another origin, and not a mock-server host.
    EXPECT_EQ(text(performAndWait(*service, rawTask(elsewhere.url("/ping")))), "pong");
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    LoopbackRequest ping = elsewhere.requests()[0];
    EXPECT_FALSE(ping.hasHeader("Authorization"));
    EXPECT_EQ(ping.header("Accept-Language"), "de");
    EXPECT_FALSE(ping.hasHeader("x-mock-match-request-headers"));
}

TEST_F(InterceptedServiceTest, InterceptorsSeeTheSessionAsItWasWhenTheTaskWasGiven) {
    server.route("GET", "/language", reply(200, "ok"));
    auto service = makeService();
    Answers<fnd::Data> answers;
    for (int i = 0; i < 20; ++i) {
        session->setPreferredLanguage("de");
        service->perform(rawTask(local("/language?i=" + std::to_string(i))), session, dispatch::Queue::main(),
                         answers.collector());
        // The caller's thread goes on with its session while the chain runs elsewhere.
        session->setPreferredLanguage("fr");
    }
    ASSERT_TRUE(answers.waitFor(20));
    ASSERT_EQ(server.requestCount(), 20u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Accept-Language"), "de");
    }
}

TEST_F(InterceptedServiceTest, PluginInterceptorsRunAfterTheStandardOnesInTheirOrder) {
    storeToken("t");
    server.route("GET", "/echo", reply(200, "ok"));
    dispatch::Queue elsewhere("Trail.Elsewhere");
    auto first = std::make_shared<TrailInterceptor>("a");
    auto second = std::make_shared<TrailInterceptor>("b", elsewhere);
    auto recording = std::make_shared<RecordingService>(network);
    auto service = makeService({first, second}, recording);

    for (bool intercepts : {true, false}) {
        auto before = server.requestCount();
        auto answer = performAndWait(*service, rawTask(local("/echo"), HTTPMethod::GET, {}, intercepts));
        EXPECT_EQ(text(answer), intercepts ? "ok|a|b" : "ok") << "responses pass back in list order";

        EXPECT_EQ(first->seen().at("Authorization"), "Bearer t");
        EXPECT_EQ(first->seen().at("Accept-Language"), "de");
        EXPECT_EQ(first->seen().at("x-mock-match-request-headers"), "authorization");
        EXPECT_EQ(second->seen().at("X-Trail"), "a");
        EXPECT_EQ(server.requests().at(before).header("X-Trail"), "a,b");
        // The chain starts on the interceptor queue; the request starts where the last interceptor delivered.
        EXPECT_EQ(first->label(), service->interceptorQueue().label());
        EXPECT_EQ(recording->labels().back(), "Trail.Elsewhere");
    }
}

// Refreshes the session token once after a 401 and offers the failed task again; the refresh goes through the
// network service it is given.
class RefreshingInterceptor : public AsyncTaskInterceptor {
public:
    RefreshingInterceptor(std::shared_ptr<brivant::CredentialStoreProtocol> store, std::string refreshURL)
        : store_(std::move(store)), refreshURL_(std::move(refreshURL)) {}

    void intercept(URLTask task, const std::shared_ptr<Session>& session,
                   const std::shared_ptr<brivant::AsyncTaskService>& networkService,
                   const TaskDelivery& completion) override {
        if (!refreshPending_.exchange(false)) {
            completion(std::move(task));
            return;
        }
        auto refreshToken = store_->retrieveCredential(CredentialType::refreshToken, true);
        auto refresh = rawTask(refreshURL_, HTTPMethod::POST).adding({{"X-Refresh-Token", (*refreshToken)->value}});
        networkService->perform(refresh, session, dispatch::Queue::global(),
                                [store = store_, task, completion](const TaskResult<fnd::Data>& answer) {
                                    std::string token;
                                    if (answer) {
                                        token = fnd::stringFromData(*answer);
                                    }
                                    (void)store->updateCredential(Credential(CredentialType::token, token, {}));
                                    // The token interceptor ran before the refresh: this request takes it here.
                                    completion(task->addingHeaders({{"Authorization", "Bearer " + token}}));
                                });
    }
    URLTask interceptErrorWithRetryTask(const URLTask& task, const fnd::Error& error,
                                        const std::shared_ptr<Session>&) override {
        if (error != fnd::URLError::make(401) || retries_++ > 0) {
            return nullptr;
        }
        refreshPending_ = true;
        return task;
    }

private:
    std::shared_ptr<brivant::CredentialStoreProtocol> store_;
    std::string refreshURL_;
    std::atomic<bool> refreshPending_{false};
    std::atomic<int> retries_{0};
};

TEST_F(InterceptedServiceTest, A401IsRetriedWithARefreshedToken) {
    storeToken("stale");
    ASSERT_TRUE(store->updateCredential(Credential(CredentialType::refreshToken, "r1", {})));
    server.route("POST", "/upload", [](const LoopbackRequest& request) {
        return request.header("Authorization") == "Bearer fresh" ? reply(200, "stored") : reply(401, "");
    });
    server.route("POST", "/refresh", [](const LoopbackRequest& request) {
        return request.header("X-Refresh-Token") == "r1" ? reply(200, "fresh") : reply(403, "");
    });
    auto service = makeService({std::make_shared<RefreshingInterceptor>(store, local("/refresh"))});

    EXPECT_EQ(text(performAndWait(*service, ResultsUploadTask(local("/upload"), {}, std::nullopt, false))), "stored");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path + " " + requests[0].header("Authorization"), "/upload Bearer stale");
    EXPECT_EQ(requests[1].path + " " + requests[1].header("Accept-Language"), "/refresh de")
        << "the refresh passes the chain too";
    EXPECT_EQ(requests[2].path + " " + requests[2].header("Authorization"), "/upload Bearer fresh");
    EXPECT_EQ(requests[2].header("Accept-Language"), "de");

    // The next request takes the refreshed token from the store; a second 401 is not retried again.
    server.route("POST", "/upload", reply(401, ""));
    EXPECT_EQ(text(performAndWait(*service, ResultsUploadTask(local("/upload"), {}, std::nullopt, false))),
              "<failed 401>");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer fresh");
    EXPECT_EQ(server.requestCount(), 4u);
}

// Offers a task to another path once, after noting that it was asked.
class OfferingInterceptor : public AsyncTaskInterceptor {
public:
    explicit OfferingInterceptor(std::optional<std::string> url) : url_(std::move(url)) {}
    URLTask interceptErrorWithRetryTask(const URLTask&, const fnd::Error&, const std::shared_ptr<Session>&) override {
        ++asked;
        if (!url_ || asked > 1) {
            return nullptr;
        }
        return std::make_shared<const URLAsyncTask<fnd::Data>>(rawTask(*url_));
    }
    std::atomic<int> asked{0};

private:
    std::optional<std::string> url_;
};

TEST_F(InterceptedServiceTest, EveryInterceptorIsAskedForARetryAndTheFirstOfferWins) {
    server.route("GET", "/fails", reply(500, ""));
    server.route("GET", "/second", reply(200, "second"));
    server.route("GET", "/third", reply(200, "third"));

    EXPECT_EQ(text(performAndWait(*makeService(), rawTask(local("/fails")))), "<failed 500>")
        << "the standard interceptors offer no retry";
    EXPECT_EQ(server.requestCount(), 1u);

    auto none = std::make_shared<OfferingInterceptor>(std::nullopt);
    auto second = std::make_shared<OfferingInterceptor>(local("/second"));
    auto third = std::make_shared<OfferingInterceptor>(local("/third"));
    EXPECT_EQ(text(performAndWait(*makeService({none, second, third}), rawTask(local("/fails")))), "second");
    EXPECT_EQ(none->asked + second->asked + third->asked, 3);
    auto retried = server.requests().back();
    EXPECT_EQ(retried.path, "/second");
    EXPECT_EQ(retried.header("Accept-Language"), "de") << "a retry passes the chain again";
}

struct PlainTask : AsyncTask {
    using Response = int;
    using Input = int;
    int input_ = 0;
    const Input& input() const { return input_; }
};

class ConvertibleTask : public AsyncTask, public brivant::URLAsyncTaskConvertible {
public:
    using Response = fnd::Data;
    using Input = std::string;
    explicit ConvertibleTask(std::string url) : url_(std::move(url)) {}
    const Input& input() const { return url_; }
    URLTask convertToURLAsyncTask(const std::shared_ptr<Session>&) const override {
        return url_.empty() ? nullptr : std::make_shared<const URLAsyncTask<fnd::Data>>(rawTask(url_));
    }

private:
    std::string url_;
};

TEST_F(InterceptedServiceTest, TasksThatStandForNoURLTaskGoToTheWrappedServiceAsTheyAre) {
    auto recording = std::make_shared<RecordingService>();
    auto trail = std::make_shared<TrailInterceptor>("a");
    auto service = makeService({trail}, recording);

    const std::vector<std::shared_ptr<const AsyncTask>> tasks{
        std::make_shared<const PlainTask>(), std::make_shared<const ConvertibleTask>(""),
        std::make_shared<const brivant::MultipleFileUploadTask>(std::vector<brivant::NetworkStepBinaryResponse>{},
                                                                false)};
    recording->accepts = false;
    EXPECT_FALSE(service->canPerform(*tasks[0]));
    EXPECT_FALSE(service->canPerform(*tasks[2]));
    EXPECT_TRUE(service->canPerform(*tasks[1]));
    EXPECT_TRUE(service->canPerform(ResultsUploadTask()));
    recording->accepts = true;
    EXPECT_TRUE(service->canPerform(*tasks[0]));

    for (std::size_t i = 0; i < tasks.size(); ++i) {
        Answers<std::any> answers;
        service->performErasedOn(tasks[i], session, dispatch::Queue::main(),
                                 [&](brivant::AnyTaskResult result) { answers.collector()(std::move(result)); });
        // At once, on the caller's thread, the very same task.
        ASSERT_EQ(recording->tasks().size(), i + 1);
        EXPECT_EQ(recording->tasks()[i], tasks[i]);
        EXPECT_EQ(recording->labels()[i], dispatch::Queue::main().label());
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_EQ(std::any_cast<int>(*answers.results()[0]), 7);
    }
    EXPECT_TRUE(trail->label().empty()) << "no interceptor saw any of them";

    // A convertible task that converts is intercepted.
    server.route("GET", "/list", reply(200, "[]"));
    auto converting = makeService({trail});
    EXPECT_EQ(text(performAndWait(*converting, ConvertibleTask(local("/list")))), "[]");
    EXPECT_EQ(server.requests().back().header("X-Trail"), "a");
}

TEST_F(InterceptedServiceTest, ResponseErrorTypesBelongToTheWrappedService) {
    auto service = makeService();
    service->addResponseErrorsTypes({brivant::ResponseErrorType::of<brivant::SimpleResponseError>()});
    EXPECT_EQ(network->responseErrorsTypes().size(), 1u);
    EXPECT_EQ(service->responseErrorsTypes().size(), 1u);

    // A wrapped service that takes no error types.
    class Bare : public brivant::AsyncTaskService {
        bool canPerform(const AsyncTask&) const override { return false; }
        void performErasedOn(std::shared_ptr<const AsyncTask>, std::shared_ptr<Session>, dispatch::Queue,
                             AnyTaskCompletion) override {}
    };
    auto bare = makeService({}, std::make_shared<Bare>());
    bare->addResponseErrorsTypes({brivant::ResponseErrorType::of<brivant::SimpleResponseError>()});
    EXPECT_TRUE(bare->responseErrorsTypes().empty());
}

// Holds the task until the test lets it go.
class GateInterceptor : public AsyncTaskInterceptor {
public:
    void intercept(URLTask task, const std::shared_ptr<Session>&, const std::shared_ptr<brivant::AsyncTaskService>&,
                   const TaskDelivery& completion) override {
        std::lock_guard lock(mutex_);
        held_ = [task, completion] { completion(task); };
    }
    bool holding() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(held_);
    }
    void release() {
        std::function<void()> held;
        {
            std::lock_guard lock(mutex_);
            held = std::move(held_);
        }
        held();
    }

private:
    mutable std::mutex mutex_;
    std::function<void()> held_;
};

TEST_F(InterceptedServiceTest, ReleasingTheServiceAnswersItsRequestsCancelledOnce) {
    // On the test clock, so that whatever is left to answer late can be run out below without waiting.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    server.route("GET", "/hang", LoopbackResponse{.status = 200, .headers = {}, .body = "", .delay = 2s});
    const auto cancelled = fnd::URLError::make(fnd::URLError::cancelled);

    // While its task is held inside the chain.
    auto gate = std::make_shared<GateInterceptor>();
    auto held = makeService({gate}, std::make_shared<NetworkAsyncTaskService>(net::URLSession::create()));
    Answers<fnd::Data> heldAnswers;
    held->perform(rawTask(local("/hang")), session, dispatch::Queue::main(), heldAnswers.collector());
    ASSERT_TRUE(dispatch::runMainUntil([&] { return gate->holding(); }, interceptedPatience));
    held.reset();
    gate->release();

    // While its request is in flight.
    auto flying = makeService({}, std::make_shared<NetworkAsyncTaskService>(net::URLSession::create()));
    Answers<fnd::Data> flyingAnswers;
    flying->perform(rawTask(local("/hang")), session, dispatch::Queue::main(), flyingAnswers.collector());
    ASSERT_TRUE(dispatch::runMainUntil([&] { return server.requestCount() == 1; }, interceptedPatience));
    flying.reset();

    for (auto* answers : {&heldAnswers, &flyingAnswers}) {
        ASSERT_TRUE(answers->waitFor(1));
        ASSERT_FALSE(answers->results()[0].has_value());
        EXPECT_EQ(answers->results()[0].error(), cancelled);
    }
    // Everything still due (delayed work, then what the main queue holds) runs before counting again.
    clock.advance(60s);
    while (dispatch::drainMain() > 0) {
    }
    EXPECT_EQ(heldAnswers.results().size() + flyingAnswers.results().size(), 2u) << "exactly one answer each";
}

} // namespace
