/*
 * Passes an event's name and parameters to the workers, and derives both for the app's own events
 * from their kind.
 */
#include "Workflow/Analytics.h"

namespace brivant {

// Name and parameters are read once, before the loop, so the workers all receive the same values.
void Analytics::logEvent(const AnalyticsEvent& event) const {
    auto name = event.name();
    auto parameters = event.parameters();
    for (const auto& worker : workers) {
        worker->logEvent(name, parameters);
    }
}

std::string AppEvent::name() const {
    switch (kind_) {
    case Kind::workflowOpened:
        return "workflow_opened";
    case Kind::workflowCancelled:
        return "workflow_cancelled";
    case Kind::workflowCompleted:
        return "workflow_completed";
    case Kind::stepOpened:
        return "step_opened";
    case Kind::appOpened:
        return "app_opened";
    }
    return {};
}

// The indices follow the order in which the factory functions fill the payload: for an opened step
// 0 is the workflow, 1 the UUID and 2 the identifier. Change both together.
std::optional<fnd::Any::Map> AppEvent::parameters() const {
    switch (kind_) {
    case Kind::workflowOpened:
    case Kind::workflowCancelled:
    case Kind::workflowCompleted:
        return fnd::Any::Map{{"workflow_id", fnd::Any(payload_[0])}};
    case Kind::stepOpened:
        return fnd::Any::Map{{"workflow_id", fnd::Any(payload_[0])},
                             {"step_uuid", fnd::Any(payload_[1])},
                             {"step_identifier", fnd::Any(payload_[2])}};
    case Kind::appOpened:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace brivant
