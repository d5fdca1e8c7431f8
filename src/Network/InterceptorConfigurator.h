#pragma once

#include "Network/AsyncTaskInterceptor.h"

#include <memory>
#include <vector>

namespace brivant {

// A step that wants the interceptors of the app's network service; the workflow factory hands them over each time
// it builds the workflow.
class InterceptorConfigurator {
public:
    virtual ~InterceptorConfigurator() = default;

    virtual void configureInterceptors(const std::vector<std::shared_ptr<AsyncTaskInterceptor>>& interceptors) = 0;
};

} // namespace brivant
