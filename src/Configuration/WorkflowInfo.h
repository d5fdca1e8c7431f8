#pragma once

#include "foundation/Any.h"
#include "foundation/URL.h"

#include <optional>
#include <string>

namespace brivant {

struct WorkflowInfo;

// Something that can say which workflow to open, with which session values.
class WorkflowInfoConvertible {
public:
    virtual ~WorkflowInfoConvertible() = default;
    virtual std::optional<WorkflowInfo> convert() const = 0;
};

// A request to open a workflow, with values to put in the session before it runs.
struct WorkflowInfo : WorkflowInfoConvertible {
    std::optional<std::string> workflowId;
    // Texts, lists and maps of those.
    std::optional<fnd::Any::Map> initialSessionValues;

    WorkflowInfo() = default;
    WorkflowInfo(std::optional<std::string> workflowId, std::optional<fnd::Any::Map> initialSessionValues)
        : workflowId(std::move(workflowId)), initialSessionValues(std::move(initialSessionValues)) {}

    std::optional<WorkflowInfo> convert() const override { return *this; }

    bool operator==(const WorkflowInfo& other) const {
        return workflowId == other.workflowId && initialSessionValues == other.initialSessionValues;
    }
};

// The workflow request of a link, read once when the converter is made.
struct URLModalWorkflowInfoConverter : WorkflowInfoConvertible {
    std::optional<WorkflowInfo> workflowInfo;

    URLModalWorkflowInfoConverter(const fnd::URL& url, bool useLegacyImplementation);

    std::optional<WorkflowInfo> convert() const override { return workflowInfo; }

    // The current form: "uuid" names the workflow and "sessionValues" holds the values, both under query names
    // that nest as a[b][c] (a[] makes a list). Values are always present, empty when not given as a map.
    static std::optional<WorkflowInfo> parseWorkflowInfo(const fnd::URL& url);
    // The legacy form: "workflow_id" names the workflow; with a "deeplink_id", every other query item becomes a
    // value of a map stored under that id. Names are taken as they stand.
    static std::optional<WorkflowInfo> parseLegacyWorkflowInfo(const fnd::URL& url);
};

} // namespace brivant
