#pragma once

#include "Network/AsyncTaskInterceptor.h"

namespace brivant {

// Tells servers the session's preferred language as "Accept-Language", the text as the session holds it (an empty
// one too); without a preferred language the task passes unchanged.
class LanguageTaskInterceptor : public AsyncTaskInterceptor {
public:
    using AsyncTaskInterceptor::intercept;
    URLTask intercept(URLTask task, const std::shared_ptr<Session>& session) override;
};

} // namespace brivant
