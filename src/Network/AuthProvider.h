#pragma once

#include "Network/AsyncTask.h"
#include "Network/Credential.h"
#include "foundation/Error.h"
#include "foundation/URL.h"

#include <expected>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace brivant {

// Continues a sign-in flow with the redirect URL that comes back into the app.
class AuthFlowResumer {
public:
    virtual ~AuthFlowResumer() = default;
    // True when the URL belongs to this flow and continues it.
    virtual bool resumeAuth(const fnd::URL& url) = 0;
};

// Knows one sign-in method.
class AuthProvider {
public:
    using Result = std::expected<std::vector<Credential>, fnd::Error>;
    using Completion = std::function<void(Result)>;

    virtual ~AuthProvider() = default;
    // Starts the sign-in and returns at once with the flow's resumer. The completion is kept and called exactly
    // once, when the flow ends, on any thread.
    virtual std::shared_ptr<AuthFlowResumer> authenticate(Completion completion) = 0;
};

// A provider made of the function that starts its flow.
class AuthProviderImplementation : public AuthProvider {
public:
    using Start = std::function<std::shared_ptr<AuthFlowResumer>(Completion)>;

    explicit AuthProviderImplementation(Start start) : start(std::move(start)) {}

    std::shared_ptr<AuthFlowResumer> authenticate(Completion completion) override {
        return start(std::move(completion));
    }

    Start start;
};

// A sign-in as a task: it succeeds with nothing once the received credentials are stored.
class AuthenticationTask : public AsyncTask {
public:
    using Input = std::shared_ptr<AuthProvider>;
    using Response = std::monostate;

    explicit AuthenticationTask(Input input) : input_(std::move(input)) {}
    const Input& input() const { return input_; }

private:
    Input input_;
};

} // namespace brivant
