/*
 * Adds the session's language to an outgoing task; a null session counts as having no preference,
 * and the same task pointer is then returned.
 */
#include "Network/LanguageTaskInterceptor.h"

#include "Session/Session.h"

namespace brivant {

AsyncTaskInterceptor::URLTask LanguageTaskInterceptor::intercept(URLTask task,
                                                                 const std::shared_ptr<Session>& session) {
    auto language = session ? session->preferredLanguage() : std::nullopt;
    if (!language) {
        return task;
    }
    return task->addingHeaders({{"Accept-Language", *language}});
}

} // namespace brivant
