/*
 * Checks how StepServices finds someone to perform a task and how the answer comes back. The
 * fixture joins a loopback HTTP server, a session and a real network service, and each test adds
 * its own list of async services. The first listed service that accepts a task gets it, and with
 * an empty list a URL task goes to the network service and so to the server. When nobody accepts,
 * the completion gets an error before the call returns. The server's request count and the
 * services' run counts show which path was taken.
 */
#include "Workflow/StepServices.h"

#include "Configuration/Localizations.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Network/URLAsyncTask.h"
#include "Workflow/WorkflowTestSupport.h"
#include "dispatch/MainLoop.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using brivant::AnyTaskCompletion;
using brivant::AnyTaskResult;
using brivant::AsyncTask;
using brivant::AsyncTaskService;
using brivant::StepServices;

namespace {

// A task no network service performs.
class LocalTask final : public AsyncTask {
public:
    using Response = std::string;
    using Input = std::string;
    const Input& input() const { return text_; }

private:
    std::string text_ = "local";
};

// Accepts the tasks the predicate accepts and answers with its own name.
class NamedService final : public AsyncTaskService {
public:
    NamedService(std::string name, std::function<bool(const AsyncTask&)> accepts)
        : name(std::move(name)), accepts(std::move(accepts)) {}

    bool canPerform(const AsyncTask& task) const override { return accepts(task); }
    void performErasedOn(std::shared_ptr<const AsyncTask>, std::shared_ptr<brivant::Session>, dispatch::Queue respondOn,
                         AnyTaskCompletion completion) override {
        ++runs;
        // The answer is a std::any that holds the name as a std::string, so a test must cast it
        // back to exactly that type.
        notify(AnyTaskResult(std::any(name)), respondOn, std::move(completion));
    }

    std::string name;
    std::function<bool(const AsyncTask&)> accepts;
    int runs = 0;
};

bool urlTasks(const AsyncTask& task) {
    return dynamic_cast<const brivant::AnyURLAsyncTask*>(&task) != nullptr;
}
bool nothing(const AsyncTask&) {
    return false;
}

class StepServicesPerform : public ::testing::Test {
protected:
    // Outlives the network service, whose requests it answers.
    testsupport::LoopbackServer server;
    std::shared_ptr<brivant::Session> session = workflowtest::makeSession();

    void SetUp() override { server.route("GET", "/ping", testsupport::LoopbackResponse{200, {}, "pong"}); }

    std::shared_ptr<StepServices> services(std::vector<std::shared_ptr<AsyncTaskService>> asyncServices) {
        return std::make_shared<StepServices>(
            std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()), nullptr, nullptr,
            brivant::LocalizationService{}, nullptr, nullptr, std::move(asyncServices));
    }

    std::shared_ptr<const AsyncTask> ping() const {
        // The transform returns the body unchanged, so the result is the raw fnd::Data and can be
        // compared with the served "pong".
        return std::make_shared<const brivant::URLAsyncTask<fnd::Data>>(brivant::URLAsyncTask<fnd::Data>::build(
            *fnd::URL::parse(server.url("/ping")), brivant::HTTPMethod::GET, std::nullopt, nullptr, std::nullopt, {},
            false, [](const fnd::Data& body) -> brivant::TaskResult<fnd::Data> { return body; }));
    }

    std::optional<AnyTaskResult> perform(StepServices& services, std::shared_ptr<const AsyncTask> task) {
        std::optional<AnyTaskResult> result;
        services.performErased(std::move(task), session, [&](AnyTaskResult answer) { result = std::move(answer); });
        // The completion writes into the local result, so the main loop has to run here until it
        // has done so. The 20 s limit turns an answer that never comes into an empty optional,
        // which the callers' first assertion catches, instead of a hang.
        dispatch::runMainUntil([&] { return result.has_value(); }, 20s);
        return result;
    }
};

TEST_F(StepServicesPerform, WithoutAsyncServicesTheNetworkServicePerforms) {
    auto all = services({});
    auto result = perform(*all, ping());
    // The outer optional says that an answer arrived, the inner result that it was a success.
    // Hence the double dereference before the any_cast.
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(fnd::stringFromData(std::any_cast<fnd::Data>(**result)), "pong");
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(StepServicesPerform, AsyncServicesComeFirstInTheirOrder) {
    auto declining = std::make_shared<NamedService>("declining", nothing);
    auto first = std::make_shared<NamedService>("first", urlTasks);
    auto second = std::make_shared<NamedService>("second", urlTasks);
    auto all = services({declining, first, second});
    auto result = perform(*all, ping());
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(std::any_cast<std::string>(**result), "first");
    // Neither counter can go below zero, so a sum of 0 means that both services were left unused.
    EXPECT_EQ(declining->runs + second->runs, 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StepServicesPerform, ATaskNobodyTakesFailsBeforePerformReturns) {
    auto all = services({std::make_shared<NamedService>("declining", nothing)});
    std::optional<AnyTaskResult> result;
    // Called without the perform() helper, so no main loop runs before the assertions. The result
    // can be set only if the completion ran inside this call.
    all->performErased(std::make_shared<const LocalTask>(), session,
                       [&](AnyTaskResult answer) { result = std::move(answer); });
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), brivant::toError(brivant::ServicesError::noServiceCanPerformTask));
    EXPECT_EQ(result->error().domain(), "BrivantCore.ServicesError");
    EXPECT_EQ(result->error().localizedDescription(), brivant::localizations::services::noServiceCanPerformTaskError());
    // A lookup that fell back to the key would satisfy the comparison above on both sides, so the
    // key itself is ruled out here.
    EXPECT_NE(result->error().localizedDescription(), "services.noServiceCanPerformTaskError");

    // The typed form answers the same way.
    std::optional<brivant::TaskResult<std::string>> typed;
    all->perform(LocalTask(), session, [&](brivant::TaskResult<std::string> answer) { typed = std::move(answer); });
    ASSERT_TRUE(typed.has_value());
    EXPECT_FALSE(typed->has_value());
}

} // namespace
