#pragma once

#include "Network/AsyncTaskInterceptor.h"

#include <string>
#include <string_view>

namespace brivant {

// Mock servers match recorded examples by request headers only when asked to: requests to a host that contains the
// mock-server host suffix (letter case counts) carry "x-mock-match-request-headers: authorization".
class PostmanTaskInterceptor : public AsyncTaskInterceptor {
public:
    // The domain under which the mock-server service names its mock servers.
    static constexpr std::string_view defaultMockServerHostSuffix = ".mock.pstmn.io";

    explicit PostmanTaskInterceptor(std::string mockServerHostSuffix = std::string(defaultMockServerHostSuffix))
        : mockServerHostSuffix_(std::move(mockServerHostSuffix)) {}

    const std::string& mockServerHostSuffix() const { return mockServerHostSuffix_; }

    using AsyncTaskInterceptor::intercept;
    URLTask intercept(URLTask task, const std::shared_ptr<Session>& session) override;

private:
    std::string mockServerHostSuffix_;
};

} // namespace brivant
