#pragma once

#include "foundation/Error.h"
#include "ui/ViewController.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The share sheet: items to share (texts, URLs, images …) handed to an activity the user picks. A popover on a pad.
class ActivityViewController : public fnd::Subclass<ActivityViewController, ViewController> {
public:
    static void describe(fnd::ClassBuilder<ActivityViewController>& builder) { builder.name("ActivityViewController"); }

    // The chosen activity (none when cancelled before choosing), whether it completed, what it returned, and
    // its error.
    using CompletionHandler =
        std::function<void(const std::optional<std::string>& activityType, bool completed,
                           const std::vector<std::any>& returnedItems, const std::optional<fnd::Error>& error)>;

    ActivityViewController() : ActivityViewController(std::vector<std::any>{}) {}
    explicit ActivityViewController(std::vector<std::any> activityItems);

    const std::vector<std::any>& activityItems() const { return items_; }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    const CompletionHandler& completionWithItemsHandler() const { return completion_; }
    void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = std::move(handler); }

    // The user finishing with the sheet: it is dismissed, then the handler hears the outcome.
    void simulateCompletion(std::optional<std::string> activityType, bool completed,
                            std::vector<std::any> returnedItems = {}, std::optional<fnd::Error> error = {});

private:
    std::vector<std::any> items_;
    std::vector<std::string> excluded_;
    CompletionHandler completion_;
};

} // namespace ui
