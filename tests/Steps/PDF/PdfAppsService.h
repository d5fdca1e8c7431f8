/*
 * A task service for the PDF tests that answers at once and keeps a record. Tests set apps before
 * a run and read opened and listed after it.
 */
#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/PDFTasks.h"
#include "Session/Session.h"
#include "dispatch/Queue.h"
#include "foundation/Error.h"

#include <any>
#include <expected>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace stepstest {

// Offers the apps it is given (or fails the list) and records the files it is asked to open.
class PdfAppsService final : public brivant::AsyncTaskService {
public:
    // nullopt fails the list; an empty vector is a list without apps.
    std::optional<std::vector<brivant::PDFAppOption>> apps;
    std::vector<brivant::PDFViewInput> opened;
    int listed = 0;

    bool canPerform(const brivant::AsyncTask& task) const override {
        return dynamic_cast<const brivant::PDFListAppsTask*>(&task) ||
               dynamic_cast<const brivant::PDFViewerTask*>(&task);
    }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session>,
                         dispatch::Queue respondOn, brivant::AnyTaskCompletion completion) override {
        // canPerform admits two kinds of task, so one that is not a viewer task is taken for a
        // list request. Opening a file succeeds in every case, with an empty result.
        if (auto viewer = std::dynamic_pointer_cast<const brivant::PDFViewerTask>(task)) {
            opened.push_back(viewer->input());
            notify(std::any(std::monostate{}), respondOn, std::move(completion));
            return;
        }
        ++listed;
        notify(apps ? brivant::AnyTaskResult(std::any(*apps)) : std::unexpected(fnd::Error("PdfApps", 1)), respondOn,
               std::move(completion));
    }
};

} // namespace stepstest
