#pragma once

#include "Network/AsyncTaskService.h"

namespace brivant {

// Answers the list of PDF apps with the step's own screen alone, without any I/O; opens nothing itself.
class PDFAsyncTaskService : public AsyncTaskService {
public:
    // Only a PDFListAppsTask.
    bool canPerform(const AsyncTask& task) const override;
    // Success with [PDFInApp], on `respondOn`, after this call has returned; the session is not read.
    void performErasedOn(std::shared_ptr<const AsyncTask> task, std::shared_ptr<Session> session,
                         dispatch::Queue respondOn, AnyTaskCompletion completion) override;
};

} // namespace brivant
