/*
 * Adds one header to tasks whose URL host contains the configured suffix and returns others,
 * including those without a host, unchanged.
 */
#include "Network/PostmanTaskInterceptor.h"

namespace brivant {

AsyncTaskInterceptor::URLTask PostmanTaskInterceptor::intercept(URLTask task, const std::shared_ptr<Session>& session) {
    (void)session;
    auto host = task->input().url.host();
    if (!host || host->find(mockServerHostSuffix_) == std::string::npos) {
        return task;
    }
    return task->addingHeaders({{"x-mock-match-request-headers", "authorization"}});
}

} // namespace brivant
