/*
 * Recognises a single task type and answers it through notify with a fixed list of one entry,
 * whatever the task or session holds.
 */
#include "Network/PDFAsyncTaskService.h"

#include "Network/PDFTasks.h"

namespace brivant {

bool PDFAsyncTaskService::canPerform(const AsyncTask& task) const {
    return dynamic_cast<const PDFListAppsTask*>(&task) != nullptr;
}

void PDFAsyncTaskService::performErasedOn(std::shared_ptr<const AsyncTask>, std::shared_ptr<Session>,
                                          dispatch::Queue respondOn, AnyTaskCompletion completion) {
    notify(AnyTaskResult(PDFListAppsTask::Response{PDFInApp{}}), respondOn, std::move(completion));
}

} // namespace brivant
