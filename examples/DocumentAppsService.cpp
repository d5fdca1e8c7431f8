/*
 * Answers two PDF tasks on the device: listing the apps that can take a document, and handing a
 * document to one of them by copying it into a folder. canPerform decides which tasks are taken,
 * and performErasedOn relies on that check. Success and failure alike are delivered through notify
 * on the caller's queue.
 */
#include "DocumentAppsService.h"

#include "Network/PDFTasks.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <any>
#include <variant>

namespace example {

namespace {

// Sent out in the app list and compared in canPerform, so a viewer task that carries the listed id
// comes back here.
constexpr const char* filesAppId = "files";
constexpr const char* filesAppName = "Files";

} // namespace

DocumentAppsService::DocumentAppsService(std::filesystem::path folder, Note note)
    : folder_(std::move(folder)), note_(std::move(note)) {}

bool DocumentAppsService::canPerform(const brivant::AsyncTask& task) const {
    if (dynamic_cast<const brivant::PDFListAppsTask*>(&task)) {
        return true;
    }
    const auto* viewer = dynamic_cast<const brivant::PDFViewerTask*>(&task);
    return viewer && viewer->input().appId == filesAppId;
}

void DocumentAppsService::performErasedOn(std::shared_ptr<const brivant::AsyncTask> task,
                                          std::shared_ptr<brivant::Session>, dispatch::Queue respondOn,
                                          brivant::AnyTaskCompletion completion) {
    auto viewer = std::dynamic_pointer_cast<const brivant::PDFViewerTask>(task);
    // Whatever is not a viewer task is answered as the list request, and the app id is not checked
    // again: canPerform must have accepted the task first.
    if (!viewer) {
        notify(brivant::AnyTaskResult(brivant::PDFListAppsTask::Response{
                   brivant::PDFInApp{}, brivant::PDFExternalApp{filesAppId, filesAppName}}),
               respondOn, std::move(completion));
        return;
    }
    // The file is the screen's temporary copy: its name is already one path component.
    const std::filesystem::path source = viewer->input().filePath;
    auto files = fnd::FileManager::defaultManager();
    auto data = files->contents(source);
    if (!data) {
        notify(std::unexpected(fnd::Error::described("DocumentAppsService", 1, "The document could not be read.")),
               respondOn, std::move(completion));
        return;
    }
    auto written = files->createDirectory(folder_, true, fnd::FileProtection::complete);
    // The copy is tried only once the folder exists. Both steps share one result, so the check
    // below reports whichever failed.
    if (written) {
        written = files->createFile(folder_ / source.filename(), *data, fnd::FileProtection::complete);
    }
    if (!written) {
        notify(std::unexpected(written.error()), respondOn, std::move(completion));
        return;
    }
    // An empty std::function throws when called, hence the test. The note comes after the copy, so
    // a failed hand-off is not announced.
    if (note_) {
        note_(std::string("opened in ") + filesAppName);
    }
    // The viewer task has no value to return, so success carries an empty monostate.
    notify(brivant::AnyTaskResult(std::any(std::monostate{})), respondOn, std::move(completion));
}

} // namespace example
