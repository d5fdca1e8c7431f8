/*
 * Tags a task with the stored token only when session, store, origin and token checks all pass;
 * otherwise the same task goes back.
 */
#include "Network/AuthenticationTaskInterceptor.h"

#include "Session/Session.h"

namespace brivant {

AsyncTaskInterceptor::URLTask AuthenticationTaskInterceptor::intercept(URLTask task,
                                                                       const std::shared_ptr<Session>& session) {
    // An untrusted origin returns before the store is read.
    if (!session || !credentialStore_ || !session->trustsOrigin(task->input().url)) {
        return task;
    }
    auto token = credentialStore_->retrieveCredential(CredentialType::token, false);
    if (!token || !*token) {
        return task;
    }
    return task->addingHeaders(addingBearerCredential({}, *token));
}

} // namespace brivant
