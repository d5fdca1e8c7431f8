#pragma once

#include "Network/AsyncTaskService.h"

#include <filesystem>
#include <functional>
#include <string>

namespace example {

// What a phone offers for a PDF beside the app's own screen: the Files app. A document handed to it is copied into
// the container's "Files" folder, and the hand-off is told to the note ("opened in Files").
class DocumentAppsService final : public brivant::AsyncTaskService {
public:
    using Note = std::function<void(const std::string& line)>;

    DocumentAppsService(std::filesystem::path folder, Note note);

    // The PDF app list and the PDF viewer task.
    bool canPerform(const brivant::AsyncTask& task) const override;
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session> session,
                         dispatch::Queue respondOn, brivant::AnyTaskCompletion completion) override;

private:
    std::filesystem::path folder_;
    Note note_;
};

} // namespace example
